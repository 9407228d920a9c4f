#pragma once

#include "store/Backend.h"
#include "PgConnection.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <memory>

namespace store::pg {

// Channel on which the tables' triggers announce each committed change; the
// payload is the table's name.
inline const char *const changeChannel = "zendra";

// The schema version on the server: 1 without TblVersao.
int serverVersion(Connection &connection);
// Runs the steps the server lacks in one transaction, the version raised in
// it; a server already at or past the program's version is left as it is.
upgrade::Outcome upgradeServer(Connection &connection);
// Whether the four tables are all on the server (an upgrade needs them).
bool hasFirstFour(Connection &connection);

// Names of the program's tables present on the server.
QStringList existingTables(Connection &connection);
// Creates the tables of the newest schema (with their indexes and change
// triggers) in one transaction. Refuses (DataError) when any of them exists,
// changing nothing.
void createTables(Connection &connection);
// Copies the table files of directory (the four, and the newer ones there)
// into an empty server in one
// transaction, keeping every code; each identity continues past the highest
// code the file ever handed out, so a deleted code is never given again.
void copyFromFiles(Connection &connection, const QString &directory);

// The engine side of the data sets on the server; DatasetError (with the
// data set's name) when the table or its index is not as the program needs.
std::unique_ptr<Backend> openTable(const ConnectionPtr &connection, const TableDef &def,
                                   const QString &dataSetName);
std::unique_ptr<Backend> openQuery(const ConnectionPtr &connection, const QString &sql,
                                   const std::vector<FieldDef> &fields, const QString &keyField,
                                   const QString &condition, const QVariantList &values,
                                   const QString &dataSetName);

} // namespace store::pg
