#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace store {

// The listeners of a data set or data source. One rule for changes made while
// a notification is running: a listener removed (by itself or by another)
// is not told again, not even in the round under way; a listener added is told
// from the next notification on. Notifications may nest.
template <typename Listener>
class ListenerList
{
public:
    void add(Listener *listener)
    {
        if (std::find(m_items.begin(), m_items.end(), listener) == m_items.end())
            m_items.push_back(listener);
    }

    void remove(Listener *listener)
    {
        auto it = std::find(m_items.begin(), m_items.end(), listener);
        if (it == m_items.end())
            return;
        if (m_depth > 0)
            *it = nullptr; // compacted when the outermost round ends
        else
            m_items.erase(it);
    }

    bool contains(const Listener *listener) const
    {
        return listener &&
               std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
    }
    bool empty() const
    {
        return std::none_of(m_items.begin(), m_items.end(), [](Listener *l) { return l; });
    }

    // Calls tell(listener) for each listener present when the round began and
    // still present when its turn comes.
    template <typename Tell>
    void forEach(Tell &&tell)
    {
        struct Round
        {
            ListenerList &list;
            explicit Round(ListenerList &l) : list(l) { ++list.m_depth; }
            ~Round()
            {
                if (--list.m_depth == 0)
                    list.m_items.erase(
                        std::remove(list.m_items.begin(), list.m_items.end(), nullptr),
                        list.m_items.end());
            }
        } round(*this);
        const std::size_t count = m_items.size();
        for (std::size_t i = 0; i < count; ++i)
            if (Listener *listener = m_items[i])
                tell(listener);
    }

private:
    std::vector<Listener *> m_items;
    int m_depth = 0;
};

} // namespace store
