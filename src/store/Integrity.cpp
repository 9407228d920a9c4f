#include "Integrity.h"

#include "sqlite/TableFile.h"

#include <QFileInfo>

namespace store {

QString damageReport(const QString &path, const std::atomic<bool> &cancel)
{
    const QString name = QFileInfo(path).fileName();
    sqlite::TableFile file;
    std::optional<QStringList> problems;
    if (file.open(path))
        problems = file.check(false, &cancel, 3);
    // Cancelled or locked past the store's wait: not checked this time, and
    // nothing known to be wrong.
    if (cancel.load() || file.busy())
        return QString();
    if (!problems)
        return QStringLiteral("%1: %2").arg(name, file.problem());
    if (!problems->isEmpty())
        return QStringLiteral("O arquivo %1 está danificado (%2). Restaure uma cópia de segurança "
                              "antes de continuar a gravar")
            .arg(name, problems->join(QStringLiteral("; ")));
    return QString();
}

} // namespace store
