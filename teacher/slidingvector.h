#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace reading {

// A list that items join at the back and leave from the front, by position from its front: one
// array, so that finding an item costs an addition. The room of the items that left is given
// back once they are half of it, by moving the rest down; each item moves once on average.
template <typename T> class SlidingVector final
{
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    bool empty() const { return m_start == m_items.size(); }
    std::size_t size() const { return m_items.size() - m_start; }
    T& operator[](std::size_t i) { return m_items[m_start + i]; }
    const T& operator[](std::size_t i) const { return m_items[m_start + i]; }
    T& front() { return m_items[m_start]; }

    // Invalidates every reference into the list, as growing a vector does.
    void push_back(T item) { m_items.push_back(std::move(item)); }
    void pop_front()
    {
        m_items[m_start] = T();
        ++m_start;
        if (m_start >= kLeastMove && 2 * m_start >= m_items.size()) {
            m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_start));
            m_start = 0;
        }
    }

    iterator begin() { return m_items.begin() + static_cast<std::ptrdiff_t>(m_start); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.cbegin() + static_cast<std::ptrdiff_t>(m_start); }
    const_iterator end() const { return m_items.cend(); }

private:
    static constexpr std::size_t kLeastMove = 64;

    std::vector<T> m_items;
    std::size_t m_start = 0;
};

} // namespace reading
