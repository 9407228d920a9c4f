/*
 * Puts the operator code's own names on the calls of secretHash and adds one step of its own,
 * writing an accepted hash to the settings file.
 */
#include "OperatorCode.h"

#include <QFileInfo>
#include <QSettings>

namespace core::operatorCode {

QString hash(const QString &code)
{
    return secretHash::hash(code);
}

secretHash::Check check(const QString &code, const QString &storedHash)
{
    return secretHash::check(code, storedHash);
}

bool matches(const QString &code, const QString &storedHash)
{
    return check(code, storedHash).matches;
}

bool isWellFormed(const QString &storedHash)
{
    return secretHash::isAccepted(storedHash);
}

bool store(const QString &iniPath, const QString &storedHash)
{
    if (!isWellFormed(storedHash))
        return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Zendra"));
    ini.setValue(QStringLiteral("OperatorCodeHash"), storedHash);
    ini.endGroup();
    ini.sync();
    // sync() does the writing, so the status is read after it; the file must also exist by then.
    return ini.status() == QSettings::NoError && QFileInfo(iniPath).isFile();
}

} // namespace core::operatorCode
