#pragma once

#include "store/ReadLink.h"
#include "store/Schema.h"
#include "store/SqlLink.h"

namespace store::sqlite {

// Statements over the files of `tables` in directory, each attached under
// its table's name, on a connection of its own.
std::unique_ptr<SqlLink> openLink(const QString &directory,
                                  const std::vector<const TableDef *> &tables);

// Every table file of directory read only, each attached when a statement
// first names it, on a connection of its own.
std::unique_ptr<ReadLink> openReadLink(const QString &directory);

} // namespace store::sqlite
