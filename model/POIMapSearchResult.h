#pragma once

#include "model/Coordinate.h"
#include "model/PointOfInterestCategory.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One place found by the map's place search; identity is `id`, new for each search.
struct POIMapSearchResult {
    QUuid id = QUuid::createUuid();
    QString name; // "Unknown" when the place has none
    std::optional<QString> subtitle; // the one-line postal address, or the place's title
    Coordinate coordinate;
    std::optional<PointOfInterestCategory> category;

    friend bool operator==(const POIMapSearchResult& a, const POIMapSearchResult& b) { return a.id == b.id; }
};

inline size_t qHash(const POIMapSearchResult& result, size_t seed = 0)
{
    return qHash(result.id, seed);
}

} // namespace wl
