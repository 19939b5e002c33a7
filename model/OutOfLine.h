#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace wl {

// An optional value kept on the heap. A record that holds one pays a pointer for it, not
// the value's whole size, so a field that most records leave empty (a point's postal
// address, its contact details) costs little in a list of tens of thousands of them.
// Copies are deep; reading it looks like reading a std::optional.
template <typename T> class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(std::nullopt_t) { }
    OutOfLine(const T& value)
        : m_value(std::make_unique<T>(value))
    {
    }
    OutOfLine(T&& value)
        : m_value(std::make_unique<T>(std::move(value)))
    {
    }
    OutOfLine(const std::optional<T>& value)
        : m_value(value ? std::make_unique<T>(*value) : nullptr)
    {
    }
    OutOfLine(std::optional<T>&& value)
        : m_value(value ? std::make_unique<T>(std::move(*value)) : nullptr)
    {
    }
    OutOfLine(const OutOfLine& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    {
    }
    OutOfLine(OutOfLine&&) noexcept = default;
    ~OutOfLine() = default;

    OutOfLine& operator=(const OutOfLine& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T* operator->() { return m_value.get(); }

    const T& value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U> T value_or(U&& fallback) const { return m_value ? *m_value : T(std::forward<U>(fallback)); }
    std::optional<T> toOptional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    void reset() { m_value.reset(); }
    template <typename... Args> T& emplace(Args&&... args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }

    friend bool operator==(const OutOfLine& a, const OutOfLine& b) { return a ? b && *a == *b : !b; }
    friend bool operator==(const OutOfLine& a, const std::optional<T>& b) { return a ? b && *a == *b : !b; }
    friend bool operator==(const OutOfLine& a, const T& b) { return a && *a == b; }
    friend bool operator==(const OutOfLine& a, std::nullopt_t) { return !a; }

private:
    std::unique_ptr<T> m_value;
};

} // namespace wl
