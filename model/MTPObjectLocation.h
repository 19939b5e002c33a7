#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace wl {

// Where a file lives on a navigator reached over MTP. Each kind of file has its own
// type (a trip's location is not a theme's), all with the same three fields.
template <typename Tag>
struct MTPObjectLocation {
    quint32 objectId = 0;
    quint32 storageId = 0;
    quint32 parentId = 0;

    friend bool operator==(const MTPObjectLocation&, const MTPObjectLocation&) = default;
};

template <typename Tag>
size_t qHash(const MTPObjectLocation<Tag>& location, size_t seed = 0)
{
    return qHashMulti(seed, location.objectId, location.storageId, location.parentId);
}

using MTPTripMetadata = MTPObjectLocation<struct MTPTripTag>;
using MTPVehicleMetadata = MTPObjectLocation<struct MTPVehicleTag>;
using MTPThemeMetadata = MTPObjectLocation<struct MTPThemeTag>;
using MTPPOIMetadata = MTPObjectLocation<struct MTPPOITag>;

} // namespace wl
