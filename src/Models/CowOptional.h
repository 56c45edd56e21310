#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value held behind a shared pointer and copied only when one of
// the holders changes it. Reads like std::optional. Used for large optional
// members of records kept in long lists that are copied often (every undo
// step keeps a full copy of the segment list).
template <typename T>
class CowOptional
{
public:
    CowOptional() = default;
    CowOptional(std::nullopt_t) {}
    CowOptional(const T &value) : m_value(std::make_shared<T>(value)) {}
    CowOptional(T &&value) : m_value(std::make_shared<T>(std::move(value))) {}
    CowOptional(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_shared<T>(*value);
    }
    CowOptional(std::optional<T> &&value)
    {
        if (value)
            m_value = std::make_shared<T>(std::move(*value));
    }

    CowOptional &operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { m_value.reset(); }

    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    const T &value() const { return *m_value; }
    // Mutable access detaches from the other holders first.
    T &operator*() { return *detach(); }
    T *operator->() { return detach(); }

    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    std::optional<T> toOptional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }
    operator std::optional<T>() const { return toOptional(); }

    friend bool operator==(const CowOptional &a, const CowOptional &b)
    {
        if (a.m_value == b.m_value)
            return true;
        if (!a.m_value || !b.m_value)
            return false;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const CowOptional &a, const std::optional<T> &b)
    {
        if (!a.m_value || !b)
            return !a.m_value && !b;
        return *a.m_value == *b;
    }
    friend bool operator==(const CowOptional &a, std::nullopt_t) { return !a.m_value; }

private:
    T *detach()
    {
        if (m_value && m_value.use_count() > 1)
            m_value = std::make_shared<T>(*m_value);
        return m_value.get();
    }

    std::shared_ptr<T> m_value;
};
