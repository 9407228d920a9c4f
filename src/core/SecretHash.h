#pragma once

#include <QString>

namespace core {

// Secrets typed at the counter (the operator's code, a manager's code) are
// kept only as Argon2id hashes in their standard encoded form,
// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>". Hashes of the older form
// "pbkdf2-sha256:<iterations>:<salt>:<key>" are still checked, within sane
// costs, and asked to be made again on their next success. Any other form
// or cost never matches: a damaged or hostile settings file can neither
// open the program nor freeze the check.
namespace secretHash {

// OWASP's Argon2id setting: 19 MiB, two passes, one lane.
constexpr unsigned memoryKiB = 19456;
constexpr unsigned passes = 2;
constexpr unsigned lanes = 1;
// The older form is checked only between these iteration counts.
constexpr int minimumPbkdf2Iterations = 100000;
constexpr int maximumPbkdf2Iterations = 1000000;

// A fresh hash of secret with a random salt; empty if it cannot be made.
QString hash(const QString &secret);

struct Check
{
    bool matches = false;
    bool needsRehash = false; // matched a hash of the older form
};
Check check(const QString &secret, const QString &storedHash);

// Whether storedHash is one check can match (tools and tests).
bool isAccepted(const QString &storedHash);

} // namespace secretHash
} // namespace core
