#include "Settings.h"

#include "DataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace core {

namespace {
Settings &current()
{
    static Settings s = Settings::defaults();
    return s;
}
// The value of key in group as its line has it, for the values QSettings
// would split at their commas.
QString rawValue(const QString &iniPath, const QString &group, const QString &key)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (current == group && eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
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
    s.path = iniPath;
    if (!QFileInfo(iniPath).isReadable())
        return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return s;
    QString group = QStringLiteral("Zendra");
    auto read = [&ini, &iniPath, &group](const char *key, QString &target) {
        const QVariant v = ini.value(QLatin1String(key));
        // A text with a comma not in quotes reads as a list, its pieces
        // trimmed: the line as written instead.
        const QString text = v.typeId() == QMetaType::QStringList
                                 ? rawValue(iniPath, group, QLatin1String(key))
                                 : v.toString();
        if (!text.isEmpty())
            target = text;
    };
    ini.beginGroup(group);
    read("AuthorSignature", s.authorSignature);
    read("AuthorName", s.authorName);
    read("AuthorEmail", s.authorEmail);
    read("AuthorWebAddress", s.authorWebAddress);
    read("FirmName", s.firmName);
    read("FirmAddressLine", s.firmAddressLine);
    read("OperatorCodeHash", s.operatorCodeHash);
    ini.endGroup();
    // Several hosts are written with commas.
    group = QStringLiteral("Banco");
    ini.beginGroup(group);
    read("Servidor", s.server);
    s.server = s.server.trimmed();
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
