#include "EngineFactory.h"

#include "pg/Engine.h"
#include "sqlite/Engine.h"

namespace store {

EnginePtr openEngine(const QString &directory, const QString &server)
{
    if (server.isEmpty())
        return sqlite::engineFor(directory);
    return std::make_shared<pg::Engine>(std::make_shared<pg::Connection>(server));
}

} // namespace store
