#pragma once

#include "store/SqlLink.h"

namespace store::pg {

// Statements over the shop's server database, on a connection of its own.
std::unique_ptr<SqlLink> openLink(const QString &server);

} // namespace store::pg
