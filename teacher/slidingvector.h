#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace reading {

// A list that items join at the back and leave from the front, by position from its front: one
// array used as a ring, so that finding an item costs an addition and a comparison, and its
// room, grown by half at a time, is at most half again what it holds at its fullest. A vector
// that moved its items down once the ones that left were half of it kept four times that room.
template <typename T> class SlidingVector final
{
public:
    template <typename List, typename Item> class Iterator final
    {
    public:
        Iterator(List* list, std::size_t i) : m_list(list), m_i(i) {}
        Item& operator*() const { return (*m_list)[m_i]; }
        Item* operator->() const { return &(*m_list)[m_i]; }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_i == other.m_i; }

    private:
        List* m_list;
        std::size_t m_i;
    };
    using iterator = Iterator<SlidingVector, T>;
    using const_iterator = Iterator<const SlidingVector, const T>;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_items[at(i)]; }
    const T& operator[](std::size_t i) const { return m_items[at(i)]; }
    T& front() { return m_items[m_head]; }

    // Invalidates every reference into the list, as growing a vector does.
    void push_back(T item) { emplace_back() = std::move(item); }
    // A new last item, as T() makes it, to be filled in place: a place not in use holds T(),
    // as pop_front() and grow() leave it.
    T& emplace_back()
    {
        if (m_size == m_capacity)
            grow();
        return m_items[at(m_size++)];
    }
    void pop_front()
    {
        m_items[m_head] = T();
        m_head = at(1);
        --m_size;
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    std::size_t at(std::size_t i) const
    {
        const std::size_t at = m_head + i;
        return at < m_capacity ? at : at - m_capacity;
    }

    void grow()
    {
        std::vector<T> items(m_items.size() < 16 ? 16 : m_items.size() + m_items.size() / 2);
        for (std::size_t i = 0; i < m_size; ++i)
            items[i] = std::move((*this)[i]);
        m_items = std::move(items);
        m_capacity = m_items.size();
        m_head = 0;
    }

    std::vector<T> m_items;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // m_items.size(), which a division would give
};

} // namespace reading
