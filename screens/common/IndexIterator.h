#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace wl {

// Walks a list read by index (operator[] and size()), from its first element to its last. It
// gives what the list's operator[] gives: a reference to an element the list holds, or an
// element made as it is read.
template <typename List, typename T>
class IndexIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = decltype(std::declval<const List&>()[std::size_t(0)]);
    using pointer = std::conditional_t<std::is_reference_v<reference>, const T*, void>;

    IndexIterator() = default;
    IndexIterator(const List* list, std::size_t at)
        : m_list(list)
        , m_at(at)
    {
    }
    reference operator*() const { return (*m_list)[m_at]; }
    pointer operator->() const
        requires std::is_reference_v<reference>
    {
        return &(*m_list)[m_at];
    }
    IndexIterator& operator++()
    {
        ++m_at;
        return *this;
    }
    IndexIterator operator++(int)
    {
        IndexIterator was = *this;
        ++m_at;
        return was;
    }
    friend bool operator==(const IndexIterator&, const IndexIterator&) = default;

private:
    const List* m_list = nullptr;
    std::size_t m_at = 0;
};

} // namespace wl
