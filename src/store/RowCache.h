#pragma once

#include "Backend.h"

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace store {

// The rows of a data set that were read lately, most recent first, with a
// bounded size. When a row is asked for right after its neighbour (a walk, a
// grid scrolling) the next block of rows is read in one statement.
class RowCache
{
public:
    // The key shown at a visible position, or -1 for none (a row being inserted).
    using KeyAt = std::function<Key(int)>;

    explicit RowCache(std::size_t capacity = 256, int readAhead = 64);

    void setBackend(Backend *backend) { m_backend = backend; }
    int readAhead() const { return m_readAhead; } // rows read in one block
    void clear();
    void drop(Key key);
    void put(Key key, Row row);
    bool contains(Key key) const { return m_index.count(key) > 0; }
    std::size_t size() const { return m_rows.size(); }
    // A cached row or nullptr; never reads.
    const Row *peek(Key key) const;

    // The row of `key`, read from the backend when not cached; nullptr when the
    // backend has no such row. BusyError (with Wait::Never) when it cannot read.
    const Row *get(Key key, Wait wait = Wait::Bounded);
    // The row at visible position `row` of `count`. `keysAscending` tells that
    // positions and keys rise together, so a block is a range of keys.
    const Row *at(int row, int count, const KeyAt &keyAt, bool keysAscending,
                  Wait wait = Wait::Bounded);
    // Reads the rows at positions [first, last] that are not cached, in one
    // statement when keys rise with positions. How many rows it cached.
    int fill(int first, int last, const KeyAt &keyAt, bool keysAscending,
             Wait wait = Wait::Bounded);

    // Keys that exact searches for a text found lately, forgotten with any
    // row dropped or changed: a look-up list following a walk finds the rows
    // it searched for ahead without a search each.
    std::optional<Key> found(int column, const QString &text) const;
    void noteFound(int column, const QString &text, Key key);

private:
    using Entries = std::list<std::pair<Key, Row>>;
    std::size_t m_capacity;
    int m_readAhead;
    Backend *m_backend = nullptr;
    Entries m_rows;
    std::unordered_map<Key, Entries::iterator> m_index;
    // Searched in the order noted: a walk asks for them one after the other.
    int m_foundColumn = -1;
    std::vector<std::pair<QString, Key>> m_found; // in m_foundColumn
    mutable std::size_t m_nextFound = 0;
};

} // namespace store
