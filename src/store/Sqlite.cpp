/*
 * Wraps SQLite's C calls so that their failures surface as DataError with SQLite's own message. A
 * Statement is prepared on construction, has its marks bound by index from 1, and is stepped row
 * by row; columns are read between steps. reset() readies it for another set of values, while
 * exec() serves SQL that has neither values nor rows to read.
 */
#include "Sqlite.h"

#include "DatasetError.h"

namespace store::sqlite {

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Doubling inner quotes keeps the name a single identifier: a"b becomes "a""b".
QString ident(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // On failure SQLite leaves m_st null, so throwing here, where the destructor will not run,
    // leaks no statement.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_st, nullptr) != SQLITE_OK)
        throw DataError(errorText(db));
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

void Statement::reset()
{
    sqlite3_reset(m_st);
    // sqlite3_reset keeps the old bindings; cleared, a mark not bound again reads as NULL.
    sqlite3_clear_bindings(m_st);
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_st, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_st, index, value.toLongLong());
            break;
        case QMetaType::QDate: {
            const QByteArray iso = value.toDate().toString(Qt::ISODate).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since iso is gone before the statement
            // is stepped.
            rc = sqlite3_bind_text(m_st, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_st, index, utf8.constData(), int(utf8.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DataError(errorText(m_db));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Read before the reset, another call on the connection that could replace the message.
    const QString message = errorText(m_db);
    sqlite3_reset(m_st);
    throw DataError(message);
}

void Statement::run()
{
    while (step()) {
    }
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_st, column));
}

QString Statement::text(int column) const
{
    // The text call comes first: it converts the column to UTF-8, whose length
    // sqlite3_column_bytes then gives.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, column)) : QString();
}

// Content that does not fit the type reads as null: text " 12 " in an Integer column gives 12,
// "abc" gives null. Dates use the first ten characters, so a time after them is ignored; empty
// text is null too.
QVariant Statement::value(int column, FieldType type) const
{
    const int kind = sqlite3_column_type(m_st, column);
    if (kind == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        if (kind == SQLITE_INTEGER)
            return QVariant::fromValue<qint64>(sqlite3_column_int64(m_st, column));
        {
            bool ok = false;
            const qint64 n = text(column).trimmed().toLongLong(&ok);
            return ok ? QVariant::fromValue(n) : QVariant();
        }
    case FieldType::Date: {
        const QDate d = QDate::fromString(text(column).left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Text:
        break;
    }
    const QString t = text(column);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

void exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : errorText(db);
        // SQLite allocated err, so it is copied and freed before the throw.
        sqlite3_free(err);
        throw DataError(message);
    }
}

} // namespace store::sqlite
