/*
 * Hashes secrets with Argon2id and checks typed ones against a stored hash. hash writes the new
 * form; check looks at the form of the stored text first and runs the costly function only when
 * the text keeps to the accepted shape and costs. A match on the older PBKDF2 form also asks for a
 * new hash, so that old entries can be replaced as they are used. isAccepted applies the same two
 * form tests without computing a hash.
 */
#include "SecretHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <argon2.h>

namespace core::secretHash {

namespace {

constexpr int saltLength = 16;
constexpr int keyLength = 32;
const QLatin1String pbkdf2Scheme("pbkdf2-sha256");

// PBKDF2-HMAC-SHA256 (RFC 8018), for the hashes of the old form. Written here
// rather than taken from Qt Network, which would load that module and the
// proxy and Kerberos libraries it brings at every start-up of the program.
QByteArray pbkdf2Sha256(const QByteArray &secret, const QByteArray &salt, int iterations,
                        int length)
{
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, secret);
    QByteArray key;
    // Block numbers start at 1 and go in big-endian. One SHA-256 block gives 32 bytes, so a
    // 32-byte key takes one round; a longer one takes more and is cut to length at the end.
    for (quint32 block = 1; key.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        // The HMAC above counts as the first iteration, hence the start at 1.
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(length);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length, so the time does not tell where the first
    // one lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The Argon2id hash with exactly our costs, salt and key of our lengths
// (unpadded base64, as the reference encoder writes them).
bool isOurArgon2(const QString &text)
{
    // The costs are part of the pattern: once memoryKiB, passes or lanes change, hashes made with
    // the former values match neither form and their secrets have to be set again.
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=%1,t=%2,p=%3\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)$")
            .arg(memoryKiB)
            .arg(passes)
            .arg(lanes));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // Unpadded base64 holds 3 bytes in 4 characters, rounded down: a 16-byte salt takes 22
    // characters (22 * 3 / 4 = 16) and the 32-byte key takes 43 (129 / 4 = 32).
    const auto decodedLength = [](qsizetype chars) { return chars * 3 / 4; };
    return decodedLength(m.capturedLength(1)) >= 8 && decodedLength(m.capturedLength(1)) <= 64 &&
           decodedLength(m.capturedLength(2)) == keyLength;
}

struct Pbkdf2
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parsePbkdf2(const QString &text, Pbkdf2 &out)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 4 || parts[0] != pbkdf2Scheme)
        return false;
    bool ok = false;
    const int count = parts[1].toInt(&ok);
    if (!ok || count < minimumPbkdf2Iterations || count > maximumPbkdf2Iterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.size() < 8 || key.decoded.size() != keyLength)
        return false;
    out = {count, salt.decoded, key.decoded};
    return true;
}

} // namespace

QString hash(const QString &secret)
{
    QByteArray salt(saltLength, Qt::Uninitialized);
    // Fills whole 32-bit words, 16 / 4 = 4 of them, so saltLength must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          saltLength / sizeof(quint32));
    const QByteArray utf8 = secret.toUtf8();
    QByteArray encoded(qsizetype(argon2_encodedlen(passes, memoryKiB, lanes, saltLength, keyLength,
                                                   Argon2_id)),
                       '\0');
    if (argon2id_hash_encoded(passes, memoryKiB, lanes, utf8.constData(), size_t(utf8.size()),
                              salt.constData(), size_t(salt.size()), keyLength, encoded.data(),
                              size_t(encoded.size())) != ARGON2_OK)
        return QString();
    return QString::fromLatin1(encoded.constData()); // up to its terminating NUL
}

Check check(const QString &secret, const QString &storedHash)
{
    const QString stored = storedHash.trimmed();
    const QByteArray utf8 = secret.toUtf8();
    if (isOurArgon2(stored)) {
        const QByteArray encoded = stored.toLatin1();
        // argon2id_verify takes its costs from the encoded text, which is why isOurArgon2 has to
        // pass first.
        return {argon2id_verify(encoded.constData(), utf8.constData(), size_t(utf8.size())) ==
                    ARGON2_OK,
                false};
    }
    Pbkdf2 old;
    if (!parsePbkdf2(stored, old))
        return {};
    const QByteArray key = pbkdf2Sha256(utf8, old.salt, old.iterations, keyLength);
    const bool matches = key.size() == keyLength && equalInConstantTime(key, old.key);
    // The second value is needsRehash: a wrong secret must not lead to a new hash.
    return {matches, matches};
}

bool isAccepted(const QString &storedHash)
{
    Pbkdf2 old;
    const QString stored = storedHash.trimmed();
    return isOurArgon2(stored) || parsePbkdf2(stored, old);
}

} // namespace core::secretHash
