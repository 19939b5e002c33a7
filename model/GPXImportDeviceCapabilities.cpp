/*
 * Looks up a model's fixed import capabilities. The braces fill the fields by position, so
 * reordering the struct's neighbouring bools would silently change meanings.
 */
#include "model/GPXImportDeviceCapabilities.h"

namespace wl {

GPXImportDeviceCapabilities GPXImportDeviceCapabilities::forDeviceType(GarminDeviceType type)
{
    switch (type) {
    case GarminDeviceType::zumoXT:
        return { false, false, AdventurousLevelSource::device, false, std::nullopt, false, TripFileVariant::xt };
    case GarminDeviceType::zumoXT2:
        return { true, true, AdventurousLevelSource::device, false, std::nullopt, false, TripFileVariant::xt2 };
    case GarminDeviceType::zumoXT3:
        return { true, true, AdventurousLevelSource::gpxFile, true, QStringLiteral(".System/SQLite/vehicle_profile.db"),
            false, TripFileVariant::xt3 };
    }
    // An unlisted value gets the member defaults, which equal the `zumoXT` row.
    return {};
}

} // namespace wl
