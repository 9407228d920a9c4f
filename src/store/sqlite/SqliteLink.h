#pragma once

#include "store/Schema.h"
#include "store/SqlLink.h"

namespace store::sqlite {

// Statements over the files of `tables` in directory, each attached under
// its table's name, on a connection of its own.
std::unique_ptr<SqlLink> openLink(const QString &directory,
                                  const std::vector<const TableDef *> &tables);

} // namespace store::sqlite
