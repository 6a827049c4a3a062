#pragma once

#include <array>
#include <memory>

// N values, made on the first write to any of them and never grown. Only
// objects with a designed table hold a table design; a model of thousands
// of elements would otherwise carry thousands of empty ones (kilobytes
// each). Reading an array never written gives default values.
template <typename T, int N> class FixedArray
{
public:
    FixedArray() = default;
    // A copy is made only when the original was.
    FixedArray(const FixedArray &other)
        : m_values(other.m_values ? std::make_unique<std::array<T, N>>(*other.m_values) : nullptr)
    { }
    FixedArray &operator=(const FixedArray &other)
    {
        if (this != &other)
            m_values = other.m_values ? std::make_unique<std::array<T, N>>(*other.m_values) : nullptr;
        return *this;
    }
    FixedArray(FixedArray &&) = default;
    FixedArray &operator=(FixedArray &&) = default;

    T &operator[](int i) { return values()[i]; }
    const T &operator[](int i) const { return values()[i]; }

    // Every value set; an array never made stays unmade when set to defaults.
    void fill(const T &value)
    {
        if (m_values || !(value == T()))
            values().fill(value);
    }

    const T *begin() const { return values().data(); }
    const T *end() const { return values().data() + N; }

private:
    std::array<T, N> &values()
    {
        if (!m_values)
            m_values = std::make_unique<std::array<T, N>>();
        return *m_values;
    }
    const std::array<T, N> &values() const
    {
        static const std::array<T, N> none{};
        return m_values ? *m_values : none;
    }

    std::unique_ptr<std::array<T, N>> m_values;
};
