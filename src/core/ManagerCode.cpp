/*
 * Keeps the hash of the manager's code in the settings file and leaves hashing, comparing and the
 * check of its form to operatorCode. Each question opens the file anew, so no state is held
 * between calls.
 */
#include "ManagerCode.h"

#include "OperatorCode.h"

#include <QFileInfo>
#include <QSettings>

namespace core::managerCode {

namespace {
const QString key = QStringLiteral("Zendra/ManagerCodeHash");

QString storedHash(const QString &iniPath)
{
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isReadable())
        return QString();
    const QSettings ini(iniPath, QSettings::IniFormat);
    return ini.value(key).toString();
}
} // namespace

bool isSet(const QString &iniPath)
{
    return operatorCode::isWellFormed(storedHash(iniPath));
}

bool matches(const QString &code, const QString &iniPath)
{
    return operatorCode::matches(code, storedHash(iniPath));
}

bool store(const QString &iniPath, const QString &hash)
{
    // A malformed hash is turned away before the file is opened, so the code set earlier stays in
    // force.
    if (!operatorCode::isWellFormed(hash))
        return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(key, hash);
    // setValue only changes memory. sync writes the file, keeping its other keys, and must come
    // before status(), which shows a failed write only afterwards.
    ini.sync();
    return ini.status() == QSettings::NoError && QFileInfo(iniPath).isFile();
}

QString howToSet()
{
    return QStringLiteral("O código do gerente ainda não foi definido.\r"
                          "Para defini-lo, use no computador do balcão:\r"
                          "zendra-operator-code --gerente PASTA\r"
                          "(PASTA é a pasta do programa). Nada foi alterado.");
}

} // namespace core::managerCode
