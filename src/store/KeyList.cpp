#include "KeyList.h"

#include <algorithm>

namespace store {

namespace {
// A first page fills a grid's screen; later pages grow so that a walk to the
// end costs a handful of statements.
constexpr int firstPage = 128;
constexpr int largestPage = 131072;
} // namespace

void KeyList::reset(Backend *backend)
{
    m_backend = backend;
    m_keys.clear();
    m_complete = backend == nullptr;
    m_paged = backend && backend->keysAscending();
    m_sorted = true;
    m_last.reset();
    m_page = firstPage;
}

void KeyList::clear()
{
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_complete = true;
    m_sorted = true;
    m_last.reset();
}

void KeyList::readPage(int limit, Wait wait)
{
    if (!m_paged) {
        m_keys = m_backend->loadKeys(wait);
        m_sorted = std::is_sorted(m_keys.begin(), m_keys.end());
        m_complete = true;
        return;
    }
    std::vector<Key> page = m_backend->loadKeysAfter(m_last, limit, wait);
    if (limit < 0 || int(page.size()) < limit)
        m_complete = true;
    if (!page.empty()) {
        m_last = page.back();
        m_keys.insert(m_keys.end(), page.begin(), page.end());
    }
    if (m_complete && m_keys.capacity() > m_keys.size() + m_keys.size() / 4)
        m_keys.shrink_to_fit();
}

bool KeyList::readMore(Wait wait)
{
    if (m_complete)
        return false;
    const int before = size();
    readPage(m_page, wait);
    m_page = std::min(m_page * 4, largestPage);
    return size() > before;
}

bool KeyList::reach(int index, Wait wait)
{
    while (index >= size() && !m_complete)
        readMore(wait);
    return index >= 0 && index < size();
}

void KeyList::readAll(Wait wait)
{
    if (!m_complete)
        readPage(-1, wait);
}

void KeyList::reachKey(Key key, Wait wait)
{
    if (!m_sorted || !m_paged) {
        readAll(wait);
        return;
    }
    while (!m_complete && (!m_last || *m_last < key))
        readMore(wait);
}

int KeyList::find(Key key) const
{
    if (m_sorted) {
        const int at = lowerBound(key);
        return at < size() && m_keys[std::size_t(at)] == key ? at : -1;
    }
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

int KeyList::lowerBound(Key key) const
{
    return int(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin());
}

void KeyList::insert(int index, Key key)
{
    m_keys.insert(m_keys.begin() + index, key);
    if (m_sorted)
        m_sorted = (index == 0 || m_keys[std::size_t(index) - 1] <= key) &&
                   (index + 1 >= size() || key <= m_keys[std::size_t(index) + 1]);
}

void KeyList::erase(int index)
{
    m_keys.erase(m_keys.begin() + index);
}

} // namespace store
