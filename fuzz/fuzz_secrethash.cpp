// A settings file's stored hash is outside input: any text is either refused
// at once or one of the two forms with costs the check allows.
#include "core/SecretHash.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!core::secretHash::isAccepted(stored))
        return 0;
    // Only the two forms, with their own costs, may ever be run.
    const bool argon =
        stored.trimmed().startsWith(QLatin1String("$argon2id$v=19$m=19456,t=2,p=1$"));
    const bool pbkdf2 = stored.trimmed().startsWith(QLatin1String("pbkdf2-sha256:"));
    if (!argon && !pbkdf2)
        std::abort();
    return 0;
}
