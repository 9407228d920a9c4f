/*
 * Holds a data set's keys by position and fetches them from the backend on demand. KeyList decides
 * what to read: growing pages that continue after m_last when the backend's keys ascend, or
 * everything at once otherwise. CompactKeys stores the result as blocks, each either a run kept as
 * first and count or a list of single keys, with m_starts giving each block's first position.
 * Changes to blocks must bring m_starts back in step, since lookups by position rely on it.
 * m_sorted decides whether a key is found by binary search or by looking through the blocks.
 */
#include "KeyList.h"

#include <algorithm>

namespace store {

namespace {
// How far key lies past first, for key >= first: the difference of any two
// keys fits unsigned, even from the most negative key to INT64_MAX.
quint64 distance(Key first, Key key)
{
    return quint64(key) - quint64(first);
}
// Whether key is the one right after a run of count keys from first.
bool extendsRun(Key first, int count, Key key)
{
    // A run of 3 from 5 holds 5, 6 and 7, so 8, at distance 3, extends it. The first test is
    // needed because the unsigned distance wraps for a smaller key.
    return key > first && distance(first, key) == quint64(count);
}
} // namespace


namespace {
// A first page fills a grid's screen; later pages grow so that a walk to the
// end costs a handful of statements.
constexpr int firstPage = 128;
// Equals firstPage times 4 five times over, so pages go 128, 512, 2048, 8192, 32768, 131072 and
// then stay at that size.
constexpr int largestPage = 131072;
} // namespace

// ---- compact keys -------------------------------------------------------------

namespace {
constexpr int blockSize = 1024; // keys held one by one, per block
constexpr int shortRun = 16;    // a run this short is written out when broken
} // namespace

// Needs an index from 0 to size() - 1. The remembered block is only a guess, checked against its
// range first, so it may be out of date after an insert or erase. Otherwise, with starts 0, 5 and
// 9, index 5 finds 9 as the first greater start and steps back to block 1.
int CompactKeys::blockOf(int index) const
{
    if (m_lastBlock < m_blocks.size() && index >= m_starts[m_lastBlock] &&
        index < m_starts[m_lastBlock] + m_blocks[m_lastBlock].count)
        return int(m_lastBlock);
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    m_lastBlock = std::size_t(it - m_starts.begin()) - 1;
    return int(m_lastBlock);
}

Key CompactKeys::at(int index) const
{
    const int b = blockOf(index);
    return m_blocks[std::size_t(b)].at(index - m_starts[std::size_t(b)]);
}

void CompactKeys::spell(Block &block)
{
    if (!block.run())
        return;
    block.keys.resize(std::size_t(block.count));
    for (int i = 0; i < block.count; ++i)
        block.keys[std::size_t(i)] = block.first + i;
}

// Blocks before fromBlock must already have correct starts. The resize comes first to follow
// blocks added or removed; if the last block was just erased, it alone does the work and the loop
// has nothing to do.
void CompactKeys::renumber(std::size_t fromBlock)
{
    m_starts.resize(m_blocks.size());
    int start = fromBlock == 0 ? 0 : m_starts[fromBlock - 1] + m_blocks[fromBlock - 1].count;
    for (std::size_t b = fromBlock; b < m_blocks.size(); ++b) {
        m_starts[b] = start;
        start += m_blocks[b].count;
    }
}

void CompactKeys::push_back(Key key)
{
    if (!m_blocks.empty()) {
        Block &last = m_blocks.back();
        if (last.run() && extendsRun(last.first, last.count, key)) {
            ++last.count;
            ++m_size;
            return;
        }
        // A short run is turned into a list so that scattered keys share a block instead of taking
        // one each: 1, 2, 3 followed by 7 becomes the list 1, 2, 3, 7. A run of 16 or more stays,
        // and the new key opens a block.
        if (last.run() && last.count < shortRun)
            spell(last);
        if (!last.run() && last.count < blockSize) {
            last.keys.push_back(key);
            ++last.count;
            ++m_size;
            return;
        }
    }
    Block block;
    block.first = key;
    block.count = 1;
    m_blocks.push_back(std::move(block));
    m_starts.push_back(m_size);
    ++m_size;
}

void CompactKeys::insert(int index, Key key)
{
    if (index >= m_size) {
        push_back(key);
        return;
    }
    const std::size_t b = std::size_t(blockOf(index));
    Block &block = m_blocks[b];
    const int at = index - m_starts[b];
    auto runOf = [](Key first, int count) {
        Block run;
        run.first = first;
        run.count = count;
        return run;
    };
    // With runs 1..20 and 22..50, inserting 21 at index 20 lands at the start of the second run,
    // which becomes 21..50. The two runs are not joined; neighbouring blocks may be consecutive.
    if (block.run() && at == 0 && key < block.first && distance(key, block.first) == 1) {
        --block.first;
        ++block.count;
    } else if (block.run()) {
        // The run goes on on both sides of the new key.
        std::vector<Block> parts;
        // Inserting 99 at place 2 of the run 10..14 gives 10..11, 99 and 12..14. The parts are
        // built before the erase because `block` refers into m_blocks.
        if (at > 0)
            parts.push_back(runOf(block.first, at));
        parts.push_back(runOf(key, 1));
        parts.push_back(runOf(block.first + at, block.count - at));
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(b));
        m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(b), parts.begin(), parts.end());
    } else {
        block.keys.insert(block.keys.begin() + at, key);
        block.first = block.keys.front();
        block.count = int(block.keys.size());
        // A list splits when it reaches 2049 keys, into 1024 and 1025, which bounds the keys moved
        // by one insert. The tail goes in last, as growing m_blocks may invalidate `block`.
        if (block.count > 2 * blockSize) {
            Block tail;
            tail.keys.assign(block.keys.begin() + blockSize, block.keys.end());
            tail.count = int(tail.keys.size());
            tail.first = tail.keys.front();
            block.keys.resize(std::size_t(blockSize));
            block.count = blockSize;
            m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(b) + 1, std::move(tail));
        }
    }
    ++m_size;
    renumber(b);
}

void CompactKeys::erase(int index)
{
    const std::size_t b = std::size_t(blockOf(index));
    Block &block = m_blocks[b];
    const int at = index - m_starts[b];
    if (block.run() && at == 0) {
        ++block.first;
    } else if (block.run() && at < block.count - 1) {
        // A run broken in the middle: the keys after the gap go on as a run of their own.
        Block tail;
        tail.first = block.first + at + 1;
        tail.count = block.count - at - 1;
        // Still counts the erased key, because the shared decrement below takes it off. Erasing 12
        // from 10..14 leaves count 3 here, then 2 for 10..11, with 13..14 as the tail. Erasing a
        // run's last key needs that decrement alone.
        block.count = at + 1;
        m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(b) + 1, std::move(tail));
    } else if (!block.run()) {
        block.keys.erase(block.keys.begin() + at);
        if (!block.keys.empty())
            block.first = block.keys.front();
    }
    // Looked up again, since inserting the tail may have moved the blocks.
    Block &changed = m_blocks[b];
    --changed.count;
    --m_size;
    // An emptied block has to go: without keys it would read as a run, and back() needs at least
    // one key.
    if (changed.count == 0)
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(b));
    renumber(b);
}

void CompactKeys::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_starts.clear();
    m_starts.shrink_to_fit();
    m_size = 0;
    m_lastBlock = 0;
}

int CompactKeys::lowerBound(Key key) const
{
    // The first block whose last key is not less than key holds the place.
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                         [key](const Block &b) { return b.back() < key; });
    if (it == m_blocks.end())
        return m_size;
    const std::size_t b = std::size_t(it - m_blocks.begin());
    const Block &block = *it;
    int at = 0;
    // A run is answered by arithmetic: if 10..14 starts at position 100, key 12 gives 102 and key
    // 8 gives 100.
    if (block.run())
        at = key <= block.first ? 0
                                : int(std::min<quint64>(distance(block.first, key), quint64(block.count)));
    else
        at = int(std::lower_bound(block.keys.begin(), block.keys.end(), key) - block.keys.begin());
    return m_starts[b] + at;
}

int CompactKeys::findAnywhere(Key key) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        if (block.run()) {
            if (key >= block.first && distance(block.first, key) < quint64(block.count))
                return m_starts[b] + int(distance(block.first, key));
            continue;
        }
        const auto it = std::find(block.keys.begin(), block.keys.end(), key);
        if (it != block.keys.end())
            return m_starts[b] + int(it - block.keys.begin());
    }
    return -1;
}

// ---- reading --------------------------------------------------------------------

void KeyList::reset(Backend *backend)
{
    m_backend = backend;
    m_keys.clear();
    // Without a backend the list counts as complete, so the reading methods never reach the null
    // pointer.
    m_complete = backend == nullptr;
    m_paged = backend && backend->keysAscending();
    m_sorted = true;
    m_last.reset();
    m_page = firstPage;
}

void KeyList::clear()
{
    // The backend stays set, so reset() without an argument can start reading again.
    m_keys.clear();
    m_complete = true;
    m_sorted = true;
    m_last.reset();
}

void KeyList::readPage(int limit, Wait wait)
{
    if (!m_paged) {
        // Unpaged keys replace whatever was held, and limit plays no part. They are loaded before
        // the clear, so a load that throws leaves the old keys in place.
        const std::vector<Key> keys = m_backend->loadKeys(wait);
        m_keys.clear();
        for (Key key : keys)
            m_keys.push_back(key);
        m_sorted = std::is_sorted(keys.begin(), keys.end());
        m_complete = true;
        return;
    }
    const std::vector<Key> page = m_backend->loadKeysAfter(m_last, limit, wait);
    // A short page marks the end; a negative limit asks for all the rest. With exactly 128 rows
    // the first page is full, so a second, empty one is needed to find that out.
    if (limit < 0 || int(page.size()) < limit)
        m_complete = true;
    if (!page.empty())
        m_last = page.back();
    for (Key key : page)
        m_keys.push_back(key);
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
    // Ends because each round either adds keys or marks the list complete. A negative index reads
    // nothing and gives false.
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
    // Once the last key read is not below `key`, later pages can only hold greater ones, so a
    // lookup among the keys read is conclusive.
    while (!m_complete && (!m_last || *m_last < key))
        readMore(wait);
}

int KeyList::find(Key key) const
{
    if (m_sorted) {
        const int at = lowerBound(key);
        return at < size() && m_keys.at(at) == key ? at : -1;
    }
    return m_keys.findAnywhere(key);
}

int KeyList::lowerBound(Key key) const
{
    return m_keys.lowerBound(key);
}

void KeyList::insert(int index, Key key)
{
    m_keys.insert(index, key);
    // Only the two neighbours can be out of order with the new key, so a sorted list needs no full
    // check. Once false, the flag stays so until the keys are read anew or cleared.
    if (m_sorted)
        m_sorted = (index == 0 || m_keys.at(index - 1) <= key) &&
                   (index + 1 >= size() || key <= m_keys.at(index + 1));
}

void KeyList::place(Key key, bool stored)
{
    const int at = m_keys.lowerBound(key);
    const bool held = at < size() && m_keys.at(at) == key;
    // A stored key beyond m_last is left out while pages remain, as its page would bring it a
    // second time. With m_last at 500, key 320 goes in now and 900 waits.
    if (stored && !held && (m_complete || (m_last && key < *m_last)))
        m_keys.insert(at, key);
    else if (!stored && held)
        m_keys.erase(at);
}

void KeyList::erase(int index)
{
    // Removing a key cannot upset the order, and m_last stays where it was, so the next page
    // continues from the same place even if that key is gone.
    m_keys.erase(index);
}

} // namespace store
