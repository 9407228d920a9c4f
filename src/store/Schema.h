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
    bool bytewise = false; // compared by character codes on every engine, whatever the locale
    bool unique = false;   // one row per value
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
// The four tables every store has had from the start, in their opening order.
const std::vector<const TableDef *> &all();
// The table of the store's schema version (one row, column Versao); a store
// without it is of version 1.
const TableDef &versao();
// Copies of each film the shop owns (CodFil, Copias; one when no row).
const TableDef &copias();
// A member's phone and e-mail (Codigo of the member, Telefone, Email).
const TableDef &contato();
// Folded search keys of the name searches (TblBusca): one row per searched
// row, `Linha` = the row's key * 2 + the search's tag, `Texto` the value it
// was folded from, `Chave` the tag's digit followed by the folded value.
const TableDef &busca();
// The rows each write of the program touched on the files (TblMudanca): the
// table, its file's change counter before the write's commit (`Antes`) and
// the key (`Chave`), one row per key. The server's counters tell the same
// through their notifications; its table stays empty.
const TableDef &mudanca();

// A "begins with" search answered from TblBusca.
struct FoldedSearch
{
    const TableDef *table;
    const char *column;  // the searched text column
    bool ignoreAccents;  // folding: case only, or case and accents
    int tag;             // 0 or 1: the parity of `Linha`
};
const std::vector<FoldedSearch> &foldedSearches();

// One upgrade step: a table added (its own file on SQLite) with its indexes,
// or a plain index added on a column of a table already there. Every step can
// run again: it only makes what is missing.
struct Step
{
    const TableDef *table = nullptr; // the table this step adds, or the index's table
    const IndexDef *index = nullptr; // when set, only this index on `table` is added
};
// Every step since version 1, oldest first. New steps are appended, never
// inserted or removed: step i makes version i + 2.
const std::vector<Step> &steps();
// The schema this program makes and expects: 1 + the number of steps.
int latestVersion();
// Every table file of a store, the four first, then those the steps added:
// what copies take and restore, what a new store is made of.
const std::vector<const TableDef *> &storeTables();
// The store's tables that sql names, as whole words in any case: what a
// statement over them reads.
std::vector<const TableDef *> tablesNamedIn(const QString &sql);
// True for the four tables (a store lacking one cannot open).
bool isFirstFour(const TableDef &def);

// The counter's money: prices per category, the charge kept for each
// rental-film row, the payments. Tables of their own, never the four above.
const TableDef &preco();
const TableDef &cobranca();
const TableDef &pagamento();
const std::vector<const TableDef *> &money();

// The rental query's SQL text and its result fields.
extern const char *const rentalQuerySql;
const std::vector<FieldDef> &rentalQueryFields();

// Creates the empty table files of the newest schema in directory. Refuses
// (DataError) when any of them already exists, before writing anything.
void createTables(const QString &directory);
// Names of the four table files present in directory.
QStringList existingTableFiles(const QString &directory);
// Names of every store table file present in directory.
QStringList existingStoreFiles(const QString &directory);
} // namespace schema

} // namespace store
