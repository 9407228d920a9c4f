#pragma once

#include "Field.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace store {

struct IndexDef
{
    const char *name;
    const char *column;
    bool required; // the table must carry it to open; otherwise made only with new files
};

struct TableDef
{
    const char *tableName; // also the SQLite schema and table name
    const char *fileName;  // file in the program's directory
    std::vector<FieldDef> fields;
    const char *orderField; // index order
    std::vector<IndexDef> indexes;
};

namespace schema {
const TableDef &socio();
const TableDef &filme();
const TableDef &alug();
const TableDef &alugFilme();
const std::vector<const TableDef *> &all();

// The rental query's SQL text and its result fields.
extern const char *const rentalQuerySql;
const std::vector<FieldDef> &rentalQueryFields();

// Creates the four empty table files in directory. Refuses (DataError) when
// any of them already exists, before writing anything.
void createTables(const QString &directory);
// Names of table files present in directory.
QStringList existingTableFiles(const QString &directory);
} // namespace schema

} // namespace store
