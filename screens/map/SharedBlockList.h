#pragma once

#include "screens/common/IndexIterator.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace wl {

// A list read by index: the list's own elements and, standing at one place among them, a block
// shared with whoever made it (a file's tens of thousands of markers, made on the pool). The
// block is read where it is and never copied, however often the list around it is made anew.
template <typename T>
class SharedBlockList {
public:
    using Block = std::shared_ptr<const std::vector<T>>;

    SharedBlockList() = default;
    SharedBlockList(std::vector<T> own)
        : m_own(std::move(own))
    {
    }
    // `shared` (none for an empty block) stands before own[at]; `at` is at most own.size().
    SharedBlockList(std::initializer_list<T> own)
        : m_own(own)
    {
    }
    SharedBlockList(std::vector<T> own, Block shared, std::size_t at)
        : m_own(std::move(own))
        , m_shared(std::move(shared))
        , m_sharedAt(std::min(at, m_own.size()))
    {
    }

    std::size_t size() const { return m_own.size() + sharedCount(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const
    {
        if (i < m_sharedAt)
            return m_own[i];
        const std::size_t shared = sharedCount();
        if (i - m_sharedAt < shared)
            return (*m_shared)[i - m_sharedAt];
        return m_own[i - shared];
    }
    const T& front() const { return (*this)[0]; }

    using const_iterator = IndexIterator<SharedBlockList, T>;
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }
    // Where the shared block stands, and how many elements it holds.
    std::size_t sharedAt() const { return m_sharedAt; }
    std::size_t sharedCount() const { return m_shared ? m_shared->size() : 0; }

    // Removes own elements that `remove` holds true of; the block keeps its place among the rest.
    template <typename Predicate>
    void eraseOwnIf(Predicate remove)
    {
        const auto before = static_cast<std::ptrdiff_t>(m_sharedAt);
        m_sharedAt -= static_cast<std::size_t>(std::count_if(m_own.begin(), m_own.begin() + before, remove));
        std::erase_if(m_own, remove);
    }
    // Calls `change` on every own element.
    template <typename Change>
    void changeOwn(Change change)
    {
        for (T& element : m_own)
            change(element);
    }

private:
    std::vector<T> m_own;
    Block m_shared;
    std::size_t m_sharedAt = 0;
};

} // namespace wl
