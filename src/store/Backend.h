#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace store {

using Row = QVector<QVariant>;
using Key = qint64;

enum class MatchMode
{
    Exact,                // whole value equal
    PrefixNoCase,         // begins with, ignoring case
    PrefixNoCaseNoAccent, // begins with, ignoring case and accents
};

// How long a statement may wait for a lock held by another process.
enum class Wait
{
    Bounded, // a few seconds, then BusyError
    Never,   // BusyError at once (painting, background checks)
};

// What a write did. Every write is one transaction of its own.
struct WriteResult
{
    enum class Status
    {
        Written,  // the row was stored as asked
        Missing,  // no such row (deleted meanwhile), or the linked master row is gone
        Conflict, // another connection changed a column this one changed too
    };
    Status status = Status::Written;
    Key key = -1;               // insert: the new row's key
    std::vector<int> conflicts; // Conflict: the columns both sides changed
    Row stored;                 // Conflict: the row as it is stored now

    bool written() const { return status == Status::Written; }
};

// The narrow interface between a data set and the engine that stores it.
// A second engine implements exactly this; nothing above it knows which one
// is open. Columns are indexes into the data set's field definitions.
//
// Errors throw DataError with a Portuguese message (the engine's own text may
// follow it); a lock not obtained within the allowed wait throws BusyError.
// Nothing is ever stored half-way: a write that throws changed nothing.
class Backend
{
public:
    virtual ~Backend() = default;

    // ---- reading ----------------------------------------------------------
    // Keys identify rows; loadKeys returns them in the data set's order.
    virtual std::vector<Key> loadKeys(Wait wait = Wait::Bounded) = 0;
    // True when that order is the keys' ascending order, so that keys can be
    // read in parts: loadKeysAfter gives at most `limit` keys (every one when
    // negative) greater than `after` (from the first when none), in order.
    virtual bool keysAscending() const = 0;
    virtual std::vector<Key> loadKeysAfter(std::optional<Key> after, int limit,
                                           Wait wait = Wait::Bounded) = 0;
    virtual std::optional<Row> fetch(Key key, Wait wait = Wait::Bounded) = 0;
    // Rows whose keys lie in [first, last], for reading ahead when rows are
    // visited in order (one statement instead of one per row).
    virtual std::vector<std::pair<Key, Row>> fetchRange(Key first, Key last,
                                                        Wait wait = Wait::Bounded) = 0;
    // First key in order whose column matches; nullopt when none.
    virtual std::optional<Key> findFirst(int column, const QVariant &value, MatchMode mode) = 0;
    // findFirst(column, value, MatchMode::Exact) for each of values, in one
    // search where the engine can.
    virtual std::vector<std::optional<Key>> findEach(int column, const QVariantList &values)
    {
        std::vector<std::optional<Key>> keys;
        for (const QVariant &value : values)
            keys.push_back(findFirst(column, value, MatchMode::Exact));
        return keys;
    }
    // Every row in order, only `columns`, each as the UTF-8 of its display
    // text (Field::displayText of its value), for exports that want text
    // alone: one read, no value made per field. The texts last until the
    // sink returns. False when the engine has no such read (walk the rows
    // instead); how many rows were given in *rows.
    using TextRowSink = std::function<void(const std::vector<QByteArrayView> &texts)>;
    virtual bool readDisplayTexts(const std::vector<int> &columns, const TextRowSink &sink,
                                  int *rows, Wait wait = Wait::Bounded)
    {
        Q_UNUSED(columns);
        Q_UNUSED(sink);
        Q_UNUSED(rows);
        Q_UNUSED(wait);
        return false;
    }
    // True when some row's column equals value (a master row for a detail).
    virtual bool exists(int column, const QVariant &value) = 0;
    virtual bool readOnly() const = 0;
    // The key a fetched row carries (the auto-increment column), for placing posted rows.
    virtual Key keyOf(const Row &row) const = 0;

    // A number that changes whenever another connection or process commits a
    // change to the rows behind this backend (own commits need not change it).
    // Cheap, never waits: nullopt when it cannot be read at once.
    virtual std::optional<std::uint64_t> dataVersion() = 0;
    // Links to the store made so far (a server's connections; 0 for files):
    // a row read in an earlier one may have changed unannounced meanwhile.
    virtual std::uint64_t session() const { return 0; }
    // Where the news of other connections' commits stand now, for
    // changedSince: taken before the rows it covers are read.
    virtual std::uint64_t changeMark() { return 0; }
    // The keys of the rows other connections inserted, changed or deleted
    // since `mark`, when every such change is known by its keys (other
    // counters of this program tell them), `mark` then moved to where the
    // news stand now; nullopt when one is not, or when this backend's rows
    // are not simply all of its table's.
    virtual std::optional<std::vector<Key>> changedSince(std::uint64_t &mark)
    {
        Q_UNUSED(mark);
        return std::nullopt;
    }
    // Tells the operator what they must know though the operation goes on.
    virtual void report(const QString &text) { Q_UNUSED(text); }

    // ---- master link ------------------------------------------------------
    // Restricts the rows to column = value (a null value: no rows at all).
    // With a parent (the master's backend, on the same connection), insert
    // stores a row only while the parent holds a row whose parentColumn equals
    // value, checked inside the insert's transaction; otherwise Missing.
    virtual void setLink(int column, const QVariant &value, Backend *parent = nullptr,
                         int parentColumn = -1) = 0;

    // ---- checked writes ---------------------------------------------------
    // Stores a new row (the auto-increment column is not written); the result
    // carries its key. Missing when the linked parent row does not exist.
    virtual WriteResult insert(const Row &row) = 0;
    // Writes only `changed` columns of `row` into the stored row `key`.
    // `original` is the row as this data set read it. Inside one transaction:
    //  - no stored row: Missing, nothing written;
    //  - a changed column whose stored value differs both from `original` and
    //    from `row` (both sides changed it): Conflict, nothing written, with the
    //    stored row and the conflicting columns;
    //  - otherwise the changed columns are written; columns not in `changed`
    //    keep whatever is stored, including another connection's changes.
    // An empty `changed` still reports Missing for a vanished row.
    virtual WriteResult update(Key key, const Row &original, const Row &row,
                               const std::vector<int> &changed) = 0;
    // Missing when no row was deleted.
    virtual WriteResult remove(Key key) = 0;
};

} // namespace store
