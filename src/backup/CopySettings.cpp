#include "CopySettings.h"

#include <QFileInfo>
#include <QSettings>

namespace backup {

CopySettings CopySettings::load(const QString &iniPath)
{
    CopySettings s;
    if (!QFileInfo(iniPath).isReadable())
        return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    auto read = [&ini](const char *key, int &target, int lowest) {
        bool ok = false;
        const int v = ini.value(QLatin1String(key)).toInt(&ok);
        if (ok && v >= lowest)
            target = v;
    };
    read("Copias/Intervalo", s.intervalDays, 0);
    read("Copias/Manter", s.keep, 1);
    return s;
}

} // namespace backup
