#include "Settings.h"

#include "DataFolder.h"

#include <QFileInfo>
#include <QSettings>

namespace core {

namespace {
Settings &current()
{
    static Settings s = Settings::defaults();
    return s;
}
} // namespace

Settings Settings::defaults()
{
    Settings s;
    s.authorSignature = QStringLiteral("Equipe Zendra");
    s.authorName = QStringLiteral("Equipe de Desenvolvimento Zendra");
    s.authorEmail = QStringLiteral("contato@zendra.example");
    s.authorWebAddress = QStringLiteral("www.zendra.example");
    s.firmName = QStringLiteral("Zendra Sistemas");
    s.firmAddressLine = QStringLiteral("Rua das Locadoras, 100 - Centro - Fone (00) 0000-0000");
    // No built-in code: the shipped ZendraII.ini carries the hash of the
    // default code, and without a readable hash no code is accepted.
    s.operatorCodeHash = QString();
    return s;
}

Settings Settings::load(const QString &iniPath)
{
    Settings s = defaults();
    if (!QFileInfo(iniPath).isReadable())
        return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return s;
    auto read = [&ini](const char *key, QString &target) {
        const QVariant v = ini.value(QLatin1String(key));
        if (v.isValid() && !v.toString().isEmpty())
            target = v.toString();
    };
    ini.beginGroup(QStringLiteral("Zendra"));
    read("AuthorSignature", s.authorSignature);
    read("AuthorName", s.authorName);
    read("AuthorEmail", s.authorEmail);
    read("AuthorWebAddress", s.authorWebAddress);
    read("FirmName", s.firmName);
    read("FirmAddressLine", s.firmAddressLine);
    read("OperatorCodeHash", s.operatorCodeHash);
    ini.endGroup();
    return s;
}

QString Settings::defaultPath()
{
    return dataFolder().settingsFile;
}

const Settings &settings()
{
    return current();
}

void setSettings(const Settings &settings)
{
    current() = settings;
}

} // namespace core
