/*
 * Wraps SQLite's C interface for the rest of the store: compiled statements, write transactions,
 * quoted names and typed reading of columns. Return codes that mean failure become exceptions with
 * a Portuguese message, BusyError when a file is locked and DataError otherwise. A Statement is
 * used in the order bind, step, read columns, reset, and column values belong to the row of the
 * last step that returned true.
 */
#include "Sqlite.h"

#include "store/DatasetError.h"

#include <optional>

namespace store::sqlite {

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString describe(int rc, const QString &engineText)
{
    QString text;
    // Extended codes keep the primary one in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Os arquivos de dados estão em uso por outro terminal ou programa. "
                              "Tente de novo em instantes");
        break;
    case SQLITE_FULL:
        text = QStringLiteral("O disco está cheio: não foi possível gravar");
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("Os arquivos de dados só podem ser lidos: não foi possível gravar");
        break;
    case SQLITE_NOTADB:
        text = QStringLiteral("O arquivo não é um banco de dados");
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("O arquivo de dados está danificado");
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("Não foi possível abrir o arquivo de dados");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("Erro de leitura ou gravação no disco");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        text = QStringLiteral("Acesso negado aos arquivos de dados");
        break;
    default:
        // A missing table or column has no code of its own, only the general SQLITE_ERROR, so the
        // start of the engine's text tells them apart.
        if (engineText.startsWith(QLatin1String("no such table")))
            text = QStringLiteral("Tabela não encontrada");
        else if (engineText.startsWith(QLatin1String("no such column")))
            text = QStringLiteral("Campo não encontrado");
        else
            text = QStringLiteral("Erro no banco de dados");
        break;
    }
    return engineText.isEmpty() ? text : text + QStringLiteral(" (") + engineText +
                                              QLatin1Char(')');
}

// Never returns. The engine's text is read first, as a later call on the same connection may
// replace it.
void fail(sqlite3 *db, int rc)
{
    const QString message = describe(rc, errorText(db));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw BusyError(message);
    throw DataError(message);
}

// SQLite does not nest BEGIN, so a second Transaction on a handle with one still open throws here.
// When the constructor throws, the destructor does not run and no ROLLBACK is sent.
Transaction::Transaction(sqlite3 *db) : m_db(db)
{
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
    m_open = true;
}

Transaction::~Transaction()
{
    // The result is ignored: a destructor must not throw, and after some errors SQLite has already
    // rolled back by itself.
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc); // still open: the destructor rolls it back
    m_open = false;
}

QString ident(const QString &name)
{
    QString quoted = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled, as the tail pointer is null. On error
    // SQLite sets m_st to null, so the throw leaks nothing.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_st, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

void Statement::reset()
{
    // sqlite3_reset repeats the error of the last step, which step() has already thrown, so it is
    // not looked at. Bindings outlive a reset; clearing them makes a parameter not bound again
    // NULL rather than the previous call's value.
    sqlite3_reset(m_st);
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
            // Stored as "2024-03-05", the form isoDate reads back, in which text order is also
            // date order.
            const QByteArray iso = value.toDate().toString(Qt::ISODate).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the buffer is gone at the end of
            // this block.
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
        fail(m_db, rc);
}

// True while there is a row to read, false at the end. A failure throws with the statement already
// reset.
bool Statement::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // reset() gives back the extended code; errmsg must be read before it.
    const QString engineText = errorText(m_db);
    const int code = sqlite3_reset(m_st);
    const QString message = describe(code == SQLITE_OK ? rc : code, engineText);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw BusyError(message);
    throw DataError(message);
}

void Statement::run()
{
    // Rows are passed over. The statement is not reset here, so a caller that binds it again must
    // call reset() first.
    while (step()) {
    }
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_st, column));
}

QString Statement::text(int column) const
{
    // The text is asked for before its size: this call may convert the value, and the size must be
    // that of the converted bytes.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, column)) : QString();
}

namespace {
// Stored dates are "yyyy-MM-dd": read straight from the bytes, without the
// general parser; anything else takes the general way.
std::optional<QDate> isoDate(const unsigned char *p, int size)
{
    // Only the first ten bytes count, so "2024-03-05 10:30" is read as its date.
    if (!p || size < 10 || p[4] != '-' || p[7] != '-')
        return std::nullopt;
    int part[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < lengths[i]; ++j) {
            const unsigned char c = p[starts[i] + j];
            if (c < '0' || c > '9')
                return std::nullopt;
            part[i] = part[i] * 10 + (c - '0');
        }
    // Digits in the right places can still be no date: "2024-02-30" gives an invalid QDate, not
    // nullopt, so callers check isValid().
    return QDate(part[0], part[1], part[2]);
}
} // namespace

namespace {
// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF),
// which Qt reads and writes back unchanged.
bool validUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        // 0xc0 and 0xc1 are left out because they could only begin overlong forms.
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            // The narrowed second byte does the finer checks: after e0, below a0 is overlong;
            // after ed, above 9f is a surrogate; after f0, below 90 is overlong; after f4, above
            // 8f is past U+10FFFF.
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        // The length is tested first, so p[1] is not read past the end: a three-byte form with two
        // bytes left gives 2 <= 2 and fails.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}
} // namespace

// Gives the column's display text without building a QString where it can. The view points into
// SQLite's memory or into scratch, so it must be used before the next step or reset and before
// scratch changes.
QByteArrayView Statement::displayUtf8(int column, FieldType type, QByteArray &scratch) const
{
    // The stored type is asked for before the text, as its answer is undefined once SQLite has
    // converted the value.
    const int kind = sqlite3_column_type(m_st, column);
    if (kind == SQLITE_NULL)
        return {};
    const auto *p = sqlite3_column_text(m_st, column);
    const int size = sqlite3_column_bytes(m_st, column);
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        // SQLite writes an integer in plain decimal, as QString::number does.
        if (kind == SQLITE_INTEGER)
            return QByteArrayView(p, size);
        break;
    case FieldType::Date:
        if (const std::optional<QDate> d = isoDate(p, size)) {
            scratch.resize(10);
            // An impossible date shows as nothing, in keeping with value(), which returns null for
            // it.
            if (!d->isValid())
                return {};
            if (dateText(d->year(), d->month(), d->day(), scratch.data()))
                return QByteArrayView(scratch.constData(), 10);
        }
        break;
    case FieldType::Text:
        if (p && validUtf8(p, p + size))
            return QByteArrayView(p, size);
        break;
    }
    // Whatever the quick ways did not take, such as text in an integer column or malformed UTF-8,
    // goes through value(), and scratch holds the bytes.
    scratch = Field::displayText(type, value(column, type)).toUtf8();
    return scratch;
}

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
            // SQLite columns can hold other types than declared: the text " 42 " gives 42, while
            // "4x" or the real 3.0, read as "3.0", gives null.
            bool ok = false;
            const qint64 n = text(column).trimmed().toLongLong(&ok);
            return ok ? QVariant::fromValue(n) : QVariant();
        }
    case FieldType::Date: {
        const std::optional<QDate> fast =
            isoDate(sqlite3_column_text(m_st, column), sqlite3_column_bytes(m_st, column));
        const QDate d = fast ? *fast : QDate::fromString(text(column).left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Text:
        break;
    }
    const QString t = text(column);
    // An empty text reads as null, so callers cannot tell it from NULL.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// For SQL without parameters; any rows are dropped. Names put into the text need ident().
void exec(sqlite3 *db, const QString &sql)
{
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

} // namespace store::sqlite
