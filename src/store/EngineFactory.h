#pragma once

#include "Engine.h"

namespace store {

// The shop's store as its settings name it: the server's database when
// `server` (a connection string) is set, otherwise the table files in
// directory (with its trailing separator). The one place that picks the engine.
// DataError when the connection string cannot be used.
EnginePtr openEngine(const QString &directory, const QString &server);

} // namespace store
