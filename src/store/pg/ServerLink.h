#pragma once

#include "store/ReadLink.h"
#include "store/SqlLink.h"

namespace store::pg {

// Statements over the shop's server database, on a connection of its own.
std::unique_ptr<SqlLink> openLink(const QString &server);

// The whole database read only, on a connection of its own.
std::unique_ptr<ReadLink> openReadLink(const QString &server);

} // namespace store::pg
