#pragma once

#include "store/Ledger.h"

namespace store::sqlite {

// The money tables in the files of directory (trailing separator), on a
// connection of its own; readOnly for a store of a newer program.
std::unique_ptr<money::Ledger> openLedger(const QString &directory, bool readOnly = false);

} // namespace store::sqlite
