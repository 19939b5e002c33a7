/*
 * Maps the picker rows to stored weighting texts and back. A read goes from the row to its key,
 * from the stored text to a weighting and from there to an index; a pick goes the other way and is
 * stored as raw text. Reading uses a weighting's integer value as its index while writing uses its
 * position in allCases, so the two must agree, and weightLabels must follow the same order.
 */
#include "screens/settings/KurvigerSettingsViewModel.h"

#include "model/GarminRoutingMode.h"
#include "model/KurvigerWeight.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

namespace wl {

KurvigerSettingsViewModel::KurvigerSettingsViewModel(QObject* parent)
    : KurvigerSettingsViewModel(nullptr, parent)
{
}

KurvigerSettingsViewModel::KurvigerSettingsViewModel(Settings* settings, QObject* parent)
    : SettingsPaneViewModel(settings, parent)
{
    QStringList keys;
    // The bound is inclusive, so row 7, the route default, is watched along with the seven modes.
    for (int row = 0; row <= defaultWeightRow; ++row)
        keys.append(rowKey(row));
    watchKeys(keys);
}

QStringList KurvigerSettingsViewModel::weightLabels()
{
    return { QStringLiteral("Beeline"), QStringLiteral("Fastest"), QStringLiteral("Curvy (fast)"),
        QStringLiteral("Curvy"), QStringLiteral("Curvy Booster") };
}

QStringList KurvigerSettingsViewModel::modeTitles()
{
    return { QStringLiteral("Faster Time"), QStringLiteral("Shorter Distance"), QStringLiteral("Direct"),
        QStringLiteral("Adventurous Level 1"), QStringLiteral("Adventurous Level 2"),
        QStringLiteral("Adventurous Level 3"), QStringLiteral("Adventurous Level 4") };
}

// A row outside 0 to 6 gets the route default's key, not just row 7, so a caller that writes must
// check the row first.
QString KurvigerSettingsViewModel::rowKey(int row)
{
    if (row >= 0 && row < defaultWeightRow)
        return SettingsKeys::kurvigerWeight(rawValue(allCases<GarminRoutingMode>().at(size_t(row))));
    return SettingsKeys::kurvigerDefaultWeight;
}

int KurvigerSettingsViewModel::defaultWeightIndex(int row)
{
    const KurvigerWeight weight = row >= 0 && row < defaultWeightRow
        ? KurvigerWeights::defaultMapping().value(allCases<GarminRoutingMode>().at(size_t(row)))
        : KurvigerWeight::curvature;
    return int(weight);
}

QList<int> KurvigerSettingsViewModel::selectedWeights() const
{
    QList<int> rows;
    for (int row = 0; row <= defaultWeightRow; ++row) {
        const std::optional<QString> stored = settings().string(rowKey(row));
        // A missing key and an unrecognised text both end as nullopt, and the row then shows its
        // default.
        const std::optional<KurvigerWeight> weight = stored ? fromRawValue<KurvigerWeight>(*stored) : std::nullopt;
        rows.append(weight ? int(*weight) : defaultWeightIndex(row));
    }
    return rows;
}

void KurvigerSettingsViewModel::chooseWeight(int row, int weightIndex)
{
    const auto& weights = allCases<KurvigerWeight>();
    // Without the row check, row 9 would reach rowKey and overwrite the route default.
    if (row < 0 || row > defaultWeightRow || weightIndex < 0 || size_t(weightIndex) >= weights.size())
        return;
    write(rowKey(row), rawValue(weights.at(size_t(weightIndex))));
}

} // namespace wl
