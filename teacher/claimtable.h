#pragma once

#include <QHashSeed>
#include <QtGlobal>

#include <bit>
#include <vector>

namespace reading {

// The claims on journal lines by their lines' keys: a queue of claim nodes per key, found at
// every journal line and made at every record line. The keys are hashes already, so the table
// is one array probed in line from a key's place, with nothing to follow on the way; a general
// hash table's buckets cost the reader a tenth of its time.
class ClaimTable final
{
public:
    struct Queue
    {
        qint32 head = -1;
        qint32 tail = -1;
    };

    // seed: spreads the keys over the table; the process's hash seed, so that no file can be
    // made to put its keys in one place.
    explicit ClaimTable(size_t seed = QHashSeed::globalSeed()) : m_seed(seed) { resize(kMinimum); }

    qsizetype size() const { return m_size; }

    // The key's queue, or nothing; valid until the next insert or erase.
    Queue* find(quint64 key)
    {
        for (size_t i = home(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.free())
                return nullptr;
            if (slot.key == key)
                return &slot.queue;
        }
    }
    const Queue* find(quint64 key) const { return const_cast<ClaimTable*>(this)->find(key); }

    // Asks for the key's place to be brought near, for a find or insert soon: the table is larger
    // than a core's cache, and a find waits for the memory far more than it computes.
    void prefetch(quint64 key) const { __builtin_prefetch(&m_slots[home(key)]); }

    // The key's queue, an empty one made where it has none; valid until the next insert or erase.
    Queue& operator[](quint64 key)
    {
        if (Queue* found = find(key))
            return *found;
        if (2 * (m_size + 1) > qsizetype(m_slots.size()))
            resize(2 * m_slots.size());
        ++m_size;
        size_t i = home(key);
        while (!m_slots[i].free())
            i = (i + 1) & m_mask;
        m_slots[i] = {key, Queue{}};
        return m_slots[i].queue;
    }

    // Takes out the queue that find() or operator[] gave.
    void erase(Queue* queue)
    {
        size_t hole = static_cast<size_t>(slotOf(queue) - m_slots.data());
        // The keys after the hole up to the next free slot move back into it where their own
        // place is not between the two: probing from that place must still reach them.
        for (size_t next = (hole + 1) & m_mask; !m_slots[next].free(); next = (next + 1) & m_mask) {
            const size_t place = home(m_slots[next].key);
            const bool stays =
                hole < next ? (place > hole && place <= next) : (place > hole || place <= next);
            if (!stays) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
    }

private:
    static constexpr size_t kMinimum = 8;
    static constexpr qint32 kFree = -2; // a queue's head is a node or -1

    struct Slot
    {
        quint64 key = 0;
        Queue queue{kFree, kFree};
        bool free() const { return queue.head == kFree; }
    };

    static Slot* slotOf(Queue* queue)
    {
        return reinterpret_cast<Slot*>(reinterpret_cast<char*>(queue) - offsetof(Slot, queue));
    }

    size_t home(quint64 key) const
    {
        // Fibonacci hashing: the high bits of the product depend on every bit of the key.
        return static_cast<size_t>(((key ^ m_seed) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    void resize(size_t count)
    {
        std::vector<Slot> old(count);
        old.swap(m_slots);
        m_mask = count - 1;
        m_shift = 64 - std::countr_zero(count);
        for (const Slot& slot : old) {
            if (slot.free())
                continue;
            size_t i = home(slot.key);
            while (!m_slots[i].free())
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 0;
    qsizetype m_size = 0;
    quint64 m_seed = 0;
};

} // namespace reading
