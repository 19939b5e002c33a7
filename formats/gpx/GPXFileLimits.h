#pragma once

#include <QtGlobal>

namespace wl {

// Far beyond any route, track or waypoint file a rider or a navigator keeps: a larger GPX
// file is refused rather than read into memory whole.
inline constexpr qint64 maxGPXFileSize = qint64(1) << 30;

} // namespace wl
