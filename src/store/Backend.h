#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <optional>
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

// The narrow interface between a data set and the engine that stores it.
// Keys identify rows; loadKeys returns them in the data set's order.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual std::vector<Key> loadKeys() = 0;
    virtual std::optional<Row> fetch(Key key) = 0;
    // Rows whose keys lie in [first, last], for reading ahead when rows are
    // visited in order (one statement instead of one per row).
    virtual std::vector<std::pair<Key, Row>> fetchRange(Key first, Key last) = 0;
    virtual Key insert(const Row &row) = 0; // returns the new row's key
    virtual void update(Key key, const Row &row) = 0;
    virtual void remove(Key key) = 0;
    // First key in order whose column matches; nullopt when none.
    virtual std::optional<Key> findFirst(int column, const QVariant &value, MatchMode mode) = 0;
    virtual bool readOnly() const = 0;
    // The key a fetched row carries (the auto-increment column), for placing posted rows.
    virtual Key keyOf(const Row &row) const = 0;
};

} // namespace store
