#pragma once

#include <QList>

#include <optional>
#include <utility>

namespace wl {

// The first and last position at which two lists of the same length differ; none when
// they are equal. A list model announces just that span after an edit.
template <typename T>
std::optional<std::pair<int, int>> changedRange(const QList<T>& before, const QList<T>& after)
{
    std::optional<std::pair<int, int>> range;
    for (qsizetype i = 0; i < after.size() && i < before.size(); ++i) {
        if (after.at(i) == before.at(i))
            continue;
        if (!range)
            range = std::pair { int(i), int(i) };
        range->second = int(i);
    }
    return range;
}

} // namespace wl
