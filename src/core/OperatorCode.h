#pragma once

#include <QString>

namespace core {

// The operator code is kept only as a salted PBKDF2-SHA256 hash, written as
// "pbkdf2-sha256:<iterations>:<salt base64>:<key base64>".
namespace operatorCode {

constexpr int iterations = 100000;
// Longer codes are cut by the code box; the tool refuses them.
constexpr int maximumLength = 256;

// A fresh hash of code with a random salt.
QString hash(const QString &code);
// True only when code matches a well-formed hash; the keys are compared in
// constant time. A malformed or empty hash never matches.
bool matches(const QString &code, const QString &storedHash);
// Whether storedHash has the expected form (tests, the tool).
bool isWellFormed(const QString &storedHash);

// Writes the hash into the settings file (group [Zendra], key
// OperatorCodeHash), keeping the other settings. False when it cannot.
bool store(const QString &iniPath, const QString &storedHash);

} // namespace operatorCode

} // namespace core
