/*
 * Computes the box around a model's corners in one pass over positions.
 */
#include "vehicles/usd/VehicleModel.h"

#include <algorithm>

namespace wl::usd {

VehicleModel::Bounds VehicleModel::bounds() const
{
    Bounds bounds;
    if (positions.size() < 3)
        return bounds;
    // Starting from the first corner rather than zero keeps the origin out of the box.
    float low[3] = { positions[0], positions[1], positions[2] };
    float high[3] = { positions[0], positions[1], positions[2] };
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], positions[i + size_t(axis)]);
            high[axis] = std::max(high[axis], positions[i + size_t(axis)]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Extents are full widths, not halves: -1 to 3 gives center 1 and extent 4.
        bounds.center[axis] = (low[axis] + high[axis]) * 0.5f;
        bounds.extents[axis] = high[axis] - low[axis];
    }
    return bounds;
}

} // namespace wl::usd
