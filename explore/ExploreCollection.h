#pragma once

#include <QHashFunctions>
#include <QString>

namespace wl {

// One collection of the navigator's Explore database.
struct ExploreCollection {
    qint64 id = 0;
    QString name;
    bool showOnMap = false;

    friend bool operator==(const ExploreCollection&, const ExploreCollection&) = default;
};

inline size_t qHash(const ExploreCollection& collection, size_t seed = 0)
{
    return qHashMulti(seed, collection.id, collection.name, collection.showOnMap);
}

} // namespace wl
