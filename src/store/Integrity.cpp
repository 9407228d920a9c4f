#include "Integrity.h"

#include "sqlite/Sqlite.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace store {

namespace {
int stopWhenCancelled(void *cancel)
{
    return static_cast<const std::atomic<bool> *>(cancel)->load() ? 1 : 0;
}
} // namespace

QString damageReport(const QString &path, const std::atomic<bool> &cancel)
{
    const QString name = QFileInfo(path).fileName();
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_progress_handler(db, 1000, stopWhenCancelled,
                                 const_cast<std::atomic<bool> *>(&cancel));
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            const QString line = QString::fromUtf8(text ? text : "");
            if (line != QLatin1String("ok"))
                problems << line;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    QString report;
    if (cancel.load() || rc == SQLITE_INTERRUPT || (rc & 0xff) == SQLITE_BUSY) {
        report.clear(); // not checked this time; nothing known to be wrong
    } else if (rc != SQLITE_DONE) {
        report = QStringLiteral("%1: %2").arg(name, sqlite::describe(rc, sqlite::errorText(db)));
    } else if (!problems.isEmpty()) {
        report = QStringLiteral("O arquivo %1 está danificado (%2). Restaure uma cópia de segurança "
                                "antes de continuar a gravar")
                     .arg(name, problems.mid(0, 3).join(QStringLiteral("; ")));
    }
    sqlite3_close(db);
    return report;
}

} // namespace store
