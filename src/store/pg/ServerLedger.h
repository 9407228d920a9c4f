#pragma once

#include "PgConnection.h"
#include "store/Ledger.h"

namespace store::pg {

// The money tables of the shop's server database, on that connection.
std::unique_ptr<money::Ledger> openLedger(ConnectionPtr connection);

} // namespace store::pg
