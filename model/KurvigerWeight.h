#pragma once

#include "model/GarminRoutingMode.h"
#include "model/RawEnum.h"

#include <QHash>

namespace wl {

class Settings;

// A weighting of the Kurviger route planner; the raw text is what the planner link carries.
enum class KurvigerWeight { beeline, fastest, curvaturefastest, curvature, curvaturebooster };

template <> struct RawEnumTraits<KurvigerWeight> {
    static constexpr std::array<std::pair<KurvigerWeight, const char16_t*>, 5> cases { {
        { KurvigerWeight::beeline, u"beeline" },
        { KurvigerWeight::fastest, u"fastest" },
        { KurvigerWeight::curvaturefastest, u"curvaturefastest" },
        { KurvigerWeight::curvature, u"curvature" },
        { KurvigerWeight::curvaturebooster, u"curvaturebooster" },
    } };
};

inline size_t qHash(KurvigerWeight weight, size_t seed = 0)
{
    return rawValueHash(weight, seed);
}

// The user's weighting per routing mode, and the weighting for everything else.
struct KurvigerWeightMapping {
    QHash<GarminRoutingMode, KurvigerWeight> weights {};
    KurvigerWeight defaultWeight = KurvigerWeight::curvature;

    friend bool operator==(const KurvigerWeightMapping&, const KurvigerWeightMapping&) = default;
};

namespace KurvigerWeights {

// The fixed weighting of each routing mode, used where the user chose none.
const QHash<GarminRoutingMode, KurvigerWeight>& defaultMapping();

// The user's choices from the settings: a stored text that is not exactly a weighting's
// raw value counts as no choice. Reads only; never fails.
KurvigerWeightMapping mapping(const Settings& settings);

} // namespace KurvigerWeights

} // namespace wl
