#pragma once

#include <QString>

namespace core {

// The manager's code, asked before a price changes and before a payment is
// reversed. Kept beside the operator's code (ManagerCodeHash in [Zendra] of
// the settings file) and hashed exactly as the operator's code is.
namespace managerCode {

// Read afresh from the file each time, so a code just set by the tool counts.
bool isSet(const QString &iniPath);
bool matches(const QString &code, const QString &iniPath);
// Writes a hash made by operatorCode::hash, keeping the other settings.
bool store(const QString &iniPath, const QString &storedHash);

// How to set it, for the windows that need it.
QString howToSet();

} // namespace managerCode

} // namespace core
