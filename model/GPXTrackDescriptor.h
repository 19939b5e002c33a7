#pragma once

#include <QString>

#include <optional>

namespace wl {

// What the analysis found about one track.
struct GPXTrackDescriptor {
    std::optional<QString> name {};
    qint64 segmentCount = 0;
    qint64 totalPointCount = 0;
    // The route whose road shapes this track can serve to generate.
    std::optional<QString> rpxSourceForRouteName {};
};

} // namespace wl
