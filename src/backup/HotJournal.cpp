#include "HotJournal.h"

#include "store/Schema.h"
#include "store/sqlite/TableFile.h"

#include <QDir>
#include <QFileInfo>

namespace backup {

QString rollBackHotJournals(const QString &dataDir)
{
    const QDir data(dataDir);
    for (const store::TableDef *def : store::schema::storeTables()) {
        const QString file = data.filePath(QString::fromLatin1(def->fileName));
        if (!QFileInfo::exists(file + QStringLiteral("-journal")) || !QFileInfo(file).isWritable())
            continue;
        store::sqlite::TableFileWriter writer;
        // The first read takes the shared lock, and with it the rollback.
        if (writer.open(file) && writer.run("SELECT count(*) FROM sqlite_master"))
            continue;
        // Locked: a change still in progress at another counter, not one cut short.
        if (writer.busy())
            return QStringLiteral("%1: %2").arg(QString::fromLatin1(def->fileName),
                                                writer.problem());
        return QStringLiteral("%1 tem uma alteração interrompida que não pôde ser desfeita (%2)")
            .arg(QString::fromLatin1(def->fileName), writer.problem());
    }
    return QString();
}

} // namespace backup
