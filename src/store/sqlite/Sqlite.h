#pragma once

#include "store/Field.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace store::sqlite {

// A prepared statement, finalized on destruction. Errors throw DataError
// with SQLite's own message.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void reset();
    void bind(int index, const QVariant &value); // 1-based
    bool step();                                 // true while a row is available
    void run();                                  // step to completion
    qint64 int64(int column) const { return sqlite3_column_int64(m_st, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }
    QVariant value(int column, FieldType type) const;
    int columnCount() const { return sqlite3_column_count(m_st); }
    QString columnName(int column) const;
    QString text(int column) const;
    // What Field::displayText shows of value(column, type), as UTF-8: the
    // engine's bytes themselves where they are that text already, else
    // written into scratch. Valid until the next step.
    QByteArrayView displayUtf8(int column, FieldType type, QByteArray &scratch) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

// Runs SQL without results; DataError on failure.
void exec(sqlite3 *db, const QString &sql);
QString errorText(sqlite3 *db);
// The engine's failure `rc` as the error the user sees: Portuguese wording,
// the engine's own text after it. BusyError for a lock not obtained.
[[noreturn]] void fail(sqlite3 *db, int rc);
QString describe(int rc, const QString &engineText);

// BEGIN IMMEDIATE ... COMMIT: takes the write lock first, so two writers
// never deadlock, and the lock wait is the connection's bounded one. Rolled
// back unless committed.
class Transaction
{
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    sqlite3 *m_db;
    bool m_open = false;
};
// Quoted SQL identifier (program constants only).
QString ident(const QString &name);

} // namespace store::sqlite
