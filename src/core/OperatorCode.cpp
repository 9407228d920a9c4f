#include "OperatorCode.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

namespace core::operatorCode {

namespace {

const QLatin1String scheme("pbkdf2-sha256");
constexpr int saltLength = 16;
constexpr int keyLength = 32;
// A stored count outside this range is treated as malformed, so a damaged
// file cannot make the check run for minutes.
constexpr int minimumIterations = 1000;
constexpr int maximumIterations = 10000000;

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString &text, Parsed &out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int count = parts[1].toInt(&ok);
    if (!ok || count < minimumIterations || count > maximumIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.size() < 8 || key.decoded.size() != keyLength)
        return false;
    out.iterations = count;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

QByteArray derive(const QString &code, const QByteArray &salt, int count)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              count, keyLength);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QString format(int count, const QByteArray &salt, const QByteArray &key)
{
    return scheme + QLatin1Char(':') + QString::number(count) + QLatin1Char(':') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(key.toBase64());
}

} // namespace

QString hash(const QString &code)
{
    QByteArray salt(saltLength, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          saltLength / sizeof(quint32));
    return format(iterations, salt, derive(code, salt, iterations));
}

bool matches(const QString &code, const QString &storedHash)
{
    Parsed parsed;
    if (!parse(storedHash, parsed))
        return false;
    const QByteArray key = derive(code, parsed.salt, parsed.iterations);
    return key.size() == keyLength && equalInConstantTime(key, parsed.key);
}

bool isWellFormed(const QString &storedHash)
{
    Parsed parsed;
    return parse(storedHash, parsed);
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
    return ini.status() == QSettings::NoError && QFileInfo(iniPath).isFile();
}

} // namespace core::operatorCode
