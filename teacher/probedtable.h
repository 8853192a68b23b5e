#pragma once

#include <QHashSeed>
#include <QtGlobal>

#include <bit>
#include <optional>
#include <type_traits>
#include <vector>

namespace reading {

// A key that is a hash already.
inline quint64 probeHash(quint64 key)
{
    return key;
}

// A table of small values by keys that are hashes already, or carry their own (probeHash()),
// looked up at every line of a long file: one array probed in line from a key's place, with
// nothing to follow on the way; a general hash table's buckets cost the reader a tenth of its
// time. Value::free() is a value that no value put in the table has; Value::isFree() tells it.
template <typename Key, typename Value> class ProbedTable final
{
public:
    // seed: spreads the keys over the table; the process's hash seed, so that no file can be
    // made to put its keys in one place.
    explicit ProbedTable(size_t seed = QHashSeed::globalSeed()) : m_seed(seed) { resize(kMinimum); }

    qsizetype size() const { return m_size; }

    // The key's value, or nothing; valid until the next insert or erase.
    Value* find(const Key& key)
    {
        for (size_t i = home(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.free())
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }
    const Value* find(const Key& key) const { return const_cast<ProbedTable*>(this)->find(key); }

    // Asks for the key's place to be brought near, for a find or insert soon: the table is larger
    // than a core's cache, and a find waits for the memory far more than it computes.
    // Inlined where it is asked for: a call of it, a function that changes nothing, is dropped
    // by the compiler as if it did nothing.
    Q_ALWAYS_INLINE void prefetch(const Key& key) const { __builtin_prefetch(&m_slots[home(key)]); }

    // The key's value, a default one made where it has none; valid until the next insert or
    // erase.
    Value& operator[](const Key& key)
    {
        if (Value* found = find(key))
            return *found;
        if (2 * (m_size + 1) > qsizetype(m_slots.size()))
            resize(2 * m_slots.size());
        ++m_size;
        size_t i = home(key);
        while (!m_slots[i].free())
            i = (i + 1) & m_mask;
        m_slots[i] = {key, Value{}};
        return m_slots[i].value;
    }

    // Takes out the value that find() or operator[] gave.
    void erase(Value* value)
    {
        size_t hole = static_cast<size_t>(slotOf(value) - m_slots.data());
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

    struct Slot
    {
        Key key{};
        Value value = Value::free();
        bool free() const { return value.isFree(); }
    };

    static Slot* slotOf(Value* value)
    {
        return reinterpret_cast<Slot*>(reinterpret_cast<char*>(value) - offsetof(Slot, value));
    }

    size_t home(const Key& key) const
    {
        // Fibonacci hashing: the high bits of the product depend on every bit of the key.
        return static_cast<size_t>(((probeHash(key) ^ m_seed) * 0x9E3779B97F4A7C15ULL) >> m_shift);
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

// The claims on journal lines by their lines' keys: a queue of claim nodes per key, found at
// every journal line and made at every record line.
struct ClaimQueue
{
    qint32 head = -1;
    qint32 tail = -1;
    static ClaimQueue free() { return {-2, -2}; } // a queue's head is a node or -1
    bool isFree() const { return head == -2; }
};
using ClaimTable = ProbedTable<quint64, ClaimQueue>;

// A run's id as the trainer writes it, 32 lower-case hex digits, as its 128 bits.
struct RunIdBits
{
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const RunIdBits&) const = default;
};

// The bits of an id of size characters (or bytes) at id; nothing for an id of any other form.
template <typename Char> std::optional<RunIdBits> runIdBitsOf(const Char* id, qsizetype size)
{
    if (size != 32)
        return std::nullopt;
    quint64 halves[2] = {0, 0};
    for (qsizetype i = 0; i < 32; ++i) {
        const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(id[i]));
        const int digit = c >= U'0' && c <= U'9'   ? int(c - U'0')
                          : c >= U'a' && c <= U'f' ? int(c - U'a') + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        halves[i / 16] = halves[i / 16] << 4 | quint64(digit);
    }
    return RunIdBits{halves[0], halves[1]};
}

inline quint64 probeHash(const RunIdBits& id)
{
    // Random bits already; the two halves mixed so that neither alone decides the place.
    return id.high ^ (id.low * 0xC2B2AE3D27D4EB4FULL);
}

// A run's index by its id.
struct RunSlot
{
    int run = -1;
    static RunSlot free() { return {-2}; }
    bool isFree() const { return run == -2; }
};
using RunIdTable = ProbedTable<RunIdBits, RunSlot>;

} // namespace reading
