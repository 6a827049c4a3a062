#pragma once

#include <QHashFunctions>
#include <QStringView>

#include <cstdint>
#include <vector>

// Texts to numbers, for the keyed reads of a large load. The texts stay
// where their owner keeps them; the index holds a text's hash beside its
// number, so that a look-up compares texts only when the hashes agree.
// On a model of a hundred thousand rows a QHash<QString, ...> compared a
// text (a cache miss each) at nearly every probe.
//
// A text that ends in a number (and one more character, the stored IDs'
// kind) is placed by the hash of the rest plus that number: the IDs of one
// level's elements of one kind lie side by side, and a load, which asks
// for them in turn, finds them in memory it has just read.
class TextIndex
{
public:
    // Room for count texts without growing.
    void reserve(qsizetype count)
    {
        size_t capacity = 16;
        while (capacity < 2 * size_t(count))
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // The number kept for key, or -1. textOf(number) gives the text a
    // number was kept for.
    template<typename TextOf>
    int find(QStringView key, const TextOf &textOf) const
    {
        if (m_slots.empty())
            return -1;
        return m_slots[slotOf(key, hashOf(key), textOf)].number;
    }

    // Keeps number for key unless key is kept already; answers the number
    // kept for it either way.
    template<typename TextOf>
    int insert(QStringView key, int number, const TextOf &textOf)
    {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
        const uint32_t hash = hashOf(key);
        Slot &slot = m_slots[slotOf(key, hash, textOf)];
        if (slot.number >= 0)
            return slot.number;
        slot = {hash, number};
        ++m_count;
        return number;
    }

private:
    struct Slot
    {
        uint32_t hash = 0;
        int number = -1;
    };

    static uint32_t hashOf(QStringView key)
    {
        const auto digit = [&](qsizetype at) { return key[at] >= u'0' && key[at] <= u'9'; };
        qsizetype end = key.size();
        char16_t kind = 0;
        if (end > 0 && !digit(end - 1))
            kind = key[--end].unicode();
        // Nine digits at most, so that the number stays within 32 bits.
        uint32_t number = 0;
        uint32_t weight = 1;
        qsizetype start = end;
        for (; start > 0 && end - start < 9 && digit(start - 1); --start, weight *= 10)
            number += uint32_t(key[start - 1].unicode() - u'0') * weight;
        const size_t h = qHash(key.first(start), kind);
        return uint32_t(h ^ (uint64_t(h) >> 32)) + number;
    }
    size_t mask() const { return m_slots.size() - 1; }

    // The slot that keeps key, or the free one where it would go.
    template<typename TextOf>
    size_t slotOf(QStringView key, uint32_t hash, const TextOf &textOf) const
    {
        size_t at = hash & mask();
        while (m_slots[at].number >= 0 && !(m_slots[at].hash == hash && textOf(m_slots[at].number) == key))
            at = (at + 1) & mask();
        return at;
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (slot.number < 0)
                continue;
            size_t at = slot.hash & mask();
            while (m_slots[at].number >= 0)
                at = (at + 1) & mask();
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
