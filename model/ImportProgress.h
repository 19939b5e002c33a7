#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <optional>

namespace wl {

// How far a single-sheet import has come.
struct ImportProgress {
    // The step now running; its raw text is what the user sees.
    enum class Phase { validating, writingGPX, buildingTrip, uploadingTrip, writingTrack, complete, failed };

    Phase phase;
    double progress; // fraction of the whole import, 0 to 1
    std::optional<QString> detail;
};

// Three full stops, not an ellipsis character.
template <> struct RawEnumTraits<ImportProgress::Phase> {
    static constexpr std::array<std::pair<ImportProgress::Phase, const char16_t*>, 7> cases { {
        { ImportProgress::Phase::validating, u"Validating..." },
        { ImportProgress::Phase::writingGPX, u"Writing Current.gpx..." },
        { ImportProgress::Phase::buildingTrip, u"Building trip file..." },
        { ImportProgress::Phase::uploadingTrip, u"Uploading trip..." },
        { ImportProgress::Phase::writingTrack, u"Writing track..." },
        { ImportProgress::Phase::complete, u"Complete" },
        { ImportProgress::Phase::failed, u"Failed" },
    } };
};

inline size_t qHash(ImportProgress::Phase phase, size_t seed = 0)
{
    return rawValueHash(phase, seed);
}

} // namespace wl
