/*
 * Picks the engine from the two settings: an empty server string selects the table files.
 */
#include "EngineFactory.h"

#include "DatasetError.h"
#include "pg/Engine.h"
#include "sqlite/Engine.h"

namespace store {

EnginePtr openEngine(const QString &directory, const QString &server)
{
    if (server.isEmpty())
        return sqlite::engineFor(directory);
    // Checked before a Connection is made from the string; an empty answer means no problem.
    if (const QString problem = pg::Connection::checkConnInfo(server); !problem.isEmpty())
        throw DataError(problem);
    return std::make_shared<pg::Engine>(std::make_shared<pg::Connection>(server));
}

} // namespace store
