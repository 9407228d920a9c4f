/*
 * Keeps recently read rows in a list, newest first, with an index from key to list entry; the two
 * must change together. Reads that miss go to the backend, singly or as a range of keys, and pass
 * through put, which also evicts the oldest row. A separate list remembers keys found by text
 * searches and is emptied when a row changes.
 */
#include "RowCache.h"

#include <algorithm>

namespace store {

RowCache::RowCache(std::size_t capacity, int readAhead)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_readAhead(std::max(readAhead, 1))
{
}

void RowCache::clear()
{
    m_rows.clear();
    m_index.clear();
    m_found.clear();
}

void RowCache::drop(Key key)
{
    // Done even when the key is not cached, since a remembered search may still point to it.
    m_found.clear();
    auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    m_rows.erase(it->second);
    m_index.erase(it);
}

void RowCache::put(Key key, Row row)
{
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // Storing an identical row again keeps the remembered searches.
        if (it->second->second != row)
            m_found.clear();
        it->second->second = std::move(row);
        // Splicing moves the entry without invalidating its iterator, so the index needs no
        // update.
        m_rows.splice(m_rows.begin(), m_rows, it->second);
        return;
    }
    m_rows.emplace_front(key, std::move(row));
    m_index[key] = m_rows.begin();
    if (m_rows.size() > m_capacity) {
        m_index.erase(m_rows.back().first);
        m_rows.pop_back();
    }
}

const Row *RowCache::peek(Key key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &it->second->second;
}

const Row *RowCache::get(Key key, Wait wait)
{
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        m_rows.splice(m_rows.begin(), m_rows, it->second);
        return &it->second->second;
    }
    if (!m_backend)
        return nullptr;
    std::optional<Row> row = m_backend->fetch(key, wait);
    if (!row)
        return nullptr;
    put(key, std::move(*row));
    // The key was not cached, so put has just placed it at the front.
    return &m_rows.front().second;
}

const Row *RowCache::at(int row, int count, const KeyAt &keyAt, bool keysAscending, Wait wait)
{
    const Key key = keyAt(row);
    if (key < 0)
        return nullptr;
    if (m_backend && !contains(key) && keysAscending) {
        // A neighbour already read means the rows are being visited in order.
        const bool forward = row > 0 && contains(keyAt(row - 1));
        const bool backward = !forward && row + 1 < count && contains(keyAt(row + 1));
        if (forward || backward) {
            // With a read-ahead of 64, going forward from row 10 covers 10 to 73, and going
            // backward from row 100 covers 37 to 100.
            int lo = forward ? row : std::max(0, row - m_readAhead + 1);
            int hi = forward ? std::min(count - 1, row + m_readAhead - 1) : row;
            // The ends must carry real keys, as they become the bounds of the range; a row being
            // inserted has none.
            while (lo < hi && keyAt(lo) < 0)
                ++lo;
            while (hi > lo && keyAt(hi) < 0)
                --hi;
            // Never more rows than the cache holds, or the block evicts itself.
            const int room = int(std::min<std::size_t>(m_capacity, std::size_t(m_readAhead)));
            // The cut falls on the far end, so the requested row stays in the block.
            if (hi - lo + 1 > room) {
                if (forward)
                    hi = lo + room - 1;
                else
                    lo = hi - room + 1;
            }
            for (auto &[k, r] : m_backend->fetchRange(keyAt(lo), keyAt(hi), wait))
                put(k, std::move(r));
        }
    }
    // Also covers a row the block did not bring, with a fetch of its own.
    return get(key, wait);
}

int RowCache::fill(int first, int last, const KeyAt &keyAt, bool keysAscending, Wait wait)
{
    if (!m_backend)
        return 0;
    std::vector<Key> missing;
    for (int row = std::max(first, 0); row <= last; ++row) {
        const Key key = keyAt(row);
        if (key >= 0 && !contains(key))
            missing.push_back(key);
    }
    // Never more rows than the cache holds, or the rows evict each other.
    if (missing.size() > m_capacity)
        missing.resize(m_capacity);
    if (missing.empty())
        return 0;
    int added = 0;
    if (keysAscending) {
        // The range may span rows already cached; they are stored afresh but not counted.
        for (auto &[k, r] : m_backend->fetchRange(missing.front(), missing.back(), wait)) {
            added += contains(k) ? 0 : 1;
            put(k, std::move(r));
        }
    } else {
        for (Key key : missing)
            if (std::optional<Row> row = m_backend->fetch(key, wait)) {
                put(key, std::move(*row));
                ++added;
            }
    }
    return added;
}

std::optional<Key> RowCache::found(int column, const QString &text) const
{
    if (column != m_foundColumn)
        return std::nullopt;
    // The search starts just after the last hit and wraps round, so texts asked for in the order
    // noted match at the first comparison.
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        const std::size_t at = (m_nextFound + i) % m_found.size();
        if (m_found[at].first == text) {
            m_nextFound = at + 1;
            return m_found[at].second;
        }
    }
    return std::nullopt;
}

void RowCache::noteFound(int column, const QString &text, Key key)
{
    // A few blocks of reading ahead: a miss looks through them all.
    if (column != m_foundColumn || m_found.size() >= std::size_t(2 * m_readAhead)) {
        // Starting over on another column keeps the entries to one column; the size limit, 128
        // with a read-ahead of 64, bounds the cost of a miss.
        m_found.clear();
        m_nextFound = 0;
        m_foundColumn = column;
    }
    m_found.emplace_back(text, key);
}

} // namespace store
