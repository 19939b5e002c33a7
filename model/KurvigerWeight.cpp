/*
 * Works out a weighting for each routing mode by taking the stored choice first and the fixed
 * table second. storedWeight() gives nothing both for a missing text and for an unknown one, so
 * mapping() needs a single fallback per entry.
 */
#include "model/KurvigerWeight.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

namespace wl::KurvigerWeights {

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const QHash<GarminRoutingMode, KurvigerWeight>& defaultMapping()
{
    static const QHash<GarminRoutingMode, KurvigerWeight> table {
        { GarminRoutingMode::fasterTime, KurvigerWeight::fastest },
        { GarminRoutingMode::shorterDistance, KurvigerWeight::fastest },
        { GarminRoutingMode::direct, KurvigerWeight::beeline },
        { GarminRoutingMode::adventurousLevel1, KurvigerWeight::curvaturefastest },
        { GarminRoutingMode::adventurousLevel2, KurvigerWeight::curvature },
        { GarminRoutingMode::adventurousLevel3, KurvigerWeight::curvature },
        { GarminRoutingMode::adventurousLevel4, KurvigerWeight::curvaturebooster },
    };
    return table;
}

namespace {
std::optional<KurvigerWeight> storedWeight(const Settings& settings, const QString& key)
{
    const auto text = settings.string(key);
    return text ? fromRawValue<KurvigerWeight>(*text) : std::nullopt;
}
} // namespace

KurvigerWeightMapping mapping(const Settings& settings)
{
    KurvigerWeightMapping result;
    for (GarminRoutingMode mode : allCases<GarminRoutingMode>()) {
        const auto stored = storedWeight(settings, SettingsKeys::kurvigerWeight(rawValue(mode)));
        // For direct, a stored "fastest" wins over the table's beeline. A mode absent from the
        // table would get the enum's zero value, also beeline.
        result.weights.insert(mode, stored.value_or(defaultMapping().value(mode)));
    }
    result.defaultWeight
        = storedWeight(settings, SettingsKeys::kurvigerDefaultWeight).value_or(KurvigerWeight::curvature);
    return result;
}

} // namespace wl::KurvigerWeights
