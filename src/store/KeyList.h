#pragma once

#include "Backend.h"

#include <optional>
#include <vector>

namespace store {

// Keys by position, held compactly: runs of consecutive keys (what an
// auto-increment column mostly gives) take a few bytes however long they
// are; other keys are held one by one, in blocks.
class CompactKeys
{
public:
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Key at(int index) const;
    void push_back(Key key);
    void insert(int index, Key key);
    void erase(int index);
    void clear();
    // For keys in ascending order: the first position whose key is not less than `key`.
    int lowerBound(Key key) const;
    // Any order: the first position of `key`, or -1.
    int findAnywhere(Key key) const;

private:
    struct Block
    {
        Key first = 0;
        int count = 0;         // keys held
        std::vector<Key> keys; // empty: the run first, first + 1, ...
        bool run() const { return keys.empty(); }
        Key at(int i) const { return run() ? first + i : keys[std::size_t(i)]; }
        Key back() const { return at(count - 1); }
    };
    int blockOf(int index) const; // the block holding position index
    void spell(Block &block);     // a run written out key by key
    void renumber(std::size_t fromBlock);

    std::vector<Block> m_blocks;
    std::vector<int> m_starts; // position of each block's first key
    int m_size = 0;
    mutable std::size_t m_lastBlock = 0; // walks ask for neighbours
};

// The ordered keys of a data set, read from its backend as they are needed.
// When the data set's order is its keys' own, they are read in pages that
// grow (keys after the last one read), so opening a million rows reads one
// small page; otherwise they are read whole on first use. Each page is one
// statement, finished before the next event-loop turn.
class KeyList
{
public:
    // Forgets every key; the next use reads from the start of the backend's rows.
    void reset(Backend *backend);
    void reset() { reset(m_backend); }
    // No keys and nothing more to read (a closed data set, or one whose keys
    // could not be read: the next look reads them).
    void clear();

    bool complete() const { return m_complete; }
    int size() const { return m_keys.size(); } // keys read so far
    bool sorted() const { return m_sorted; }
    Key at(int index) const { return m_keys.at(index); }

    // Reads until key `index` is there or none are left; true when it is.
    bool reach(int index, Wait wait);
    // Reads every key not read yet.
    void readAll(Wait wait);
    // Reads until `key` would be among the keys read (every key, unless sorted).
    void reachKey(Key key, Wait wait);
    // Reads one more page; false when nothing was left to read.
    bool readMore(Wait wait);

    // Among the keys read: the position of `key`, or -1.
    int find(Key key) const;
    // Sorted lists: the position `key` has or would take among the keys read.
    int lowerBound(Key key) const;
    // Own writes, placed among the keys read.
    void insert(int index, Key key);
    // Keys in ascending order: a row another connection stored or deleted,
    // taken into or out of the keys read (a key past them comes with its page).
    void place(Key key, bool stored);
    void erase(int index);

private:
    void readPage(int limit, Wait wait);

    Backend *m_backend = nullptr;
    CompactKeys m_keys;
    bool m_complete = true;
    bool m_paged = false;
    bool m_sorted = true;
    std::optional<Key> m_last; // the last key a page brought
    int m_page = 0;
};

} // namespace store
