/*
 * Turns the ride data a subclass hands over through its virtual getters into what the panel
 * displays: distance text, statistic cards, mode choices and the readout of the current point.
 * Each getter computes its answer afresh on every call and stores nothing, so the subclass has to
 * emit sessionChanged, currentPointChanged or profileModeChanged for QML to read again. Mode names
 * travel as raw values and come back through setProfileModeText().
 */
#include "screens/tracklogs/TrackProfilePanelModel.h"

#include "screens/tracklogs/TrackLogTexts.h"

#include <cmath>

namespace wl {

namespace {

QVariantMap card(const QString& title, const QString& icon, const QString& value)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon }, { QStringLiteral("value"), value } };
}

// Gives the picker's visible label; the value QML hands back is rawValue(mode), so a label can be
// reworded without affecting the choice of mode.
QString modeLabel(TrackLogProfileMode mode)
{
    switch (mode) {
    case TrackLogProfileMode::elevation:
        return QStringLiteral("Elevation");
    case TrackLogProfileMode::speed:
        return QStringLiteral("Speed");
    case TrackLogProfileMode::lean:
        return QStringLiteral("Lean Angle");
    }
    return QStringLiteral("Elevation");
}

} // namespace

QString TrackProfilePanelModel::totalDistanceText() const
{
    return TrackLogTexts::formatDistance(totalDistance());
}

QVariantList TrackProfilePanelModel::statisticCards() const
{
    QVariantList cards;
    const std::optional<TrackLogStatistics> statistics = profileStatistics();
    // Without a ride the list is empty; with one, a value the ride lacks leaves out its card, so
    // the number of cards varies from none to five.
    if (!statistics)
        return cards;
    const TrackLogStatistics& s = *statistics;
    if (s.maxSpeed)
        cards.append(card(QStringLiteral("Max Speed"), QStringLiteral("gauge.with.dots.needle.67percent"),
            TrackLogTexts::speedText(s.maxSpeed)));
    if (s.maxLeanLeft)
        cards.append(card(
            QStringLiteral("Max Left"), QStringLiteral("arrow.turn.up.left"), TrackLogTexts::leanText(s.maxLeanLeft)));
    if (s.maxLeanRight)
        cards.append(card(QStringLiteral("Max Right"), QStringLiteral("arrow.turn.up.right"),
            TrackLogTexts::leanText(s.maxLeanRight)));
    if (s.highestElevation)
        cards.append(card(QStringLiteral("Highest"), QStringLiteral("mountain.2.fill"),
            TrackLogTexts::elevationText(s.highestElevation)));
    if (s.lowestElevation)
        cards.append(card(QStringLiteral("Lowest"), QStringLiteral("arrow.down.to.line"),
            TrackLogTexts::elevationText(s.lowestElevation)));
    return cards;
}

QVariantList TrackProfilePanelModel::modeOptions() const
{
    QVariantList options;
    for (const TrackLogProfileMode mode : profileModes())
        options.append(QVariantMap { { QStringLiteral("label"), modeLabel(mode) },
            { QStringLiteral("mode"), rawValue(mode) } });
    return options;
}

void TrackProfilePanelModel::setProfileModeText(const QString& text)
{
    // Text that names no mode is ignored and the current mode stays.
    if (const std::optional<TrackLogProfileMode> mode = profileModeFromRawValue(text))
        setProfileMode(*mode);
}

QString TrackProfilePanelModel::speedText() const
{
    const std::optional<TrackLogPoint> point = currentPoint();
    // No current point and a point without a speed both reach the formatter as an empty optional.
    return TrackLogTexts::speedText(point ? point->speed : std::nullopt);
}

QString TrackProfilePanelModel::leanText() const
{
    const std::optional<TrackLogPoint> point = currentPoint();
    return TrackLogTexts::leanText(point ? point->lean : std::nullopt);
}

QString TrackProfilePanelModel::leanIcon() const
{
    const std::optional<TrackLogPoint> point = currentPoint();
    // An absent or non-finite lean gets the neutral two-way arrow. Otherwise the sign chooses: -12
    // gives the left arrow, 12 the right one, and exactly 0 also the right one.
    if (!point || !point->lean || !std::isfinite(*point->lean))
        return QStringLiteral("arrow.left.arrow.right");
    return *point->lean < 0 ? QStringLiteral("arrow.turn.up.left") : QStringLiteral("arrow.turn.up.right");
}

QString TrackProfilePanelModel::elevationText() const
{
    const std::optional<TrackLogPoint> point = currentPoint();
    return TrackLogTexts::elevationText(point ? point->elevation : std::nullopt);
}

} // namespace wl
