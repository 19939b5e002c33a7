#pragma once

#include "model/NumericRawEnum.h"

#include <QStringView>

namespace wl {

// The transportation mode of a route, as Garmin's trip extension names it.
enum class GPXTransportationMode { automotive, motorcycling, offroad, unknown };

template <> struct RawEnumTraits<GPXTransportationMode> {
    static constexpr std::array<std::pair<GPXTransportationMode, quint8>, 4> cases { {
        { GPXTransportationMode::automotive, 1 },
        { GPXTransportationMode::motorcycling, 9 },
        { GPXTransportationMode::offroad, 10 },
        { GPXTransportationMode::unknown, 0 },
    } };
};

inline size_t qHash(GPXTransportationMode mode, size_t seed = 0)
{
    return ::qHash(int(mode), seed);
}

// The mode of a trp:TransportationMode element's text, in any letter case. Every other
// text is taken as motorcycling, the riders' own mode; `unknown` never comes from text.
GPXTransportationMode transportationModeFromGpxText(QStringView text);

} // namespace wl
