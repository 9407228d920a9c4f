#pragma once

#include "SecretHash.h"

#include <QString>

namespace core {

// The operator code, kept only as a hash (SecretHash.h) in the settings file.
namespace operatorCode {

// Shorter codes are refused by the tool that sets them.
constexpr int minimumLength = 6;
// Longer codes are cut by the code box; the tool refuses them.
constexpr int maximumLength = 256;

// A fresh hash of code with a random salt.
QString hash(const QString &code);
// Whether code matches a well-formed hash, and whether that hash is of the
// older form, to be made again now that the code is known.
secretHash::Check check(const QString &code, const QString &storedHash);
// True only when code matches a well-formed hash. A malformed or empty
// hash never matches.
bool matches(const QString &code, const QString &storedHash);
// Whether storedHash has a form and costs check accepts (tests, the tool).
bool isWellFormed(const QString &storedHash);

// Writes the hash into the settings file (group [Zendra], key
// OperatorCodeHash), keeping the other settings. False when it cannot.
bool store(const QString &iniPath, const QString &storedHash);

} // namespace operatorCode

} // namespace core
