/*
 * Reads the copy interval and the number of copies to keep from the ini file, starting from the
 * defaults in the struct. A missing or unreadable file gives those defaults without an entry in
 * problems, as does a missing key.
 */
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
    // The range is checked on the 64-bit value, before it is narrowed to int. Intervalo=400
    // exceeds 365, so target keeps its default of 1, which the message then quotes.
    auto read = [&](const char *key, int &target, int lowest, int highest, const char *unit) {
        const QVariant value = ini.value(QStringLiteral("Copias/") + QLatin1String(key));
        if (!value.isValid())
            return;
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (ok && v >= lowest && v <= highest) {
            target = int(v);
            return;
        }
        s.problems << QStringLiteral("A configuração %1 de [Copias] em ZendraII.ini vale \"%2\", "
                                     "fora do intervalo de %3 a %4 %5; foi usado o valor "
                                     "padrão, %6.")
                          .arg(QLatin1String(key), text)
                          .arg(lowest)
                          .arg(highest)
                          .arg(QString::fromUtf8(unit))
                          .arg(target);
    };
    read("Intervalo", s.intervalDays, 0, maxIntervalDays, "dias");
    read("Manter", s.keep, minKeep, maxKeep, "cópias");
    return s;
}

} // namespace backup
