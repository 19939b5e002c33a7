#pragma once

#include "screens/map/MapCamera.h"

#include <QRectF>

#include <vector>

namespace wl {

// The room of a map view in which a fitted region is shown: the view less what lies over it
// (the controls, the panels of an area). Each covered rectangle is kept out of the room by
// moving one edge of the room past it; of all the ways to do that, the one that shows the
// region largest wins (a tie: the larger room). A covered rectangle that leaves no useful room
// (less than a quarter of the view's width or height) whichever edge moves is ignored, so a
// panel over nearly the whole map never squeezes the region to nothing.
QRectF fitRoom(const MapCamera& camera, const GeoRegion& region, const std::vector<QRectF>& covered);

} // namespace wl
