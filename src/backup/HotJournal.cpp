#include "HotJournal.h"

#include "store/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace backup {

QString rollBackHotJournals(const QString &dataDir)
{
    const QDir data(dataDir);
    for (const store::TableDef *def : store::schema::storeTables()) {
        const QString file = data.filePath(QString::fromLatin1(def->fileName));
        if (!QFileInfo::exists(file + QStringLiteral("-journal")) || !QFileInfo(file).isWritable())
            continue;
        QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            // The first read takes the shared lock, and with it the rollback.
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            return QStringLiteral("%1 tem uma alteração interrompida que não pôde ser desfeita (%2)")
                .arg(QString::fromLatin1(def->fileName), message);
    }
    return QString();
}

} // namespace backup
