/*
 * Translates between the stored import defaults and the list positions that pickers work with.
 * Getters read the store on each call with a fallback, and setters write straight back to it, so
 * this class keeps no copy of a value. A position outside its list is ignored by the setters,
 * while the two distances are clamped into range. Routing modes and levels are also checked when
 * read, because the store may hold a number that no option stands for.
 */
#include "screens/settings/ImportDefaultsSettingsViewModel.h"

#include "platform/SettingsKeys.h"

#include <algorithm>

namespace wl {

ImportDefaultsSettingsViewModel::ImportDefaultsSettingsViewModel(QObject* parent)
    : ImportDefaultsSettingsViewModel(nullptr, parent)
{
}

ImportDefaultsSettingsViewModel::ImportDefaultsSettingsViewModel(Settings* settings, QObject* parent)
    : SettingsPaneViewModel(settings, parent)
{
    // These are the same keys the getters and setters below use, so a new setting needs its key
    // added here as well.
    watchKeys({ SettingsKeys::importDefaultSymbol, SettingsKeys::importDefaultRoutingMode,
        SettingsKeys::importDefaultAdventurousLevel, SettingsKeys::importDefaultScenicRoads,
        SettingsKeys::importDefaultPopularPaths, SettingsKeys::importDefaultHillsAndCurves,
        SettingsKeys::importCoordinateTolerance, SettingsKeys::importDefaultProximityAlertDistance });
}

const QStringList& ImportDefaultsSettingsViewModel::symbolOptions()
{
    // The texts themselves are what gets stored, so reordering them is harmless, but renaming one
    // leaves an earlier stored choice without a position.
    static const QStringList options { QStringLiteral("Waypoint"), QStringLiteral("Flag, Blue"),
        QStringLiteral("Flag, Green"), QStringLiteral("Flag, Red"), QStringLiteral("Pin, Blue"),
        QStringLiteral("Pin, Green"), QStringLiteral("Pin, Red"), QStringLiteral("Residence"),
        QStringLiteral("Gas Station"), QStringLiteral("Restaurant"), QStringLiteral("Hotel"),
        QStringLiteral("Parking Area") };
    return options;
}

QStringList ImportDefaultsSettingsViewModel::routingModeOptions()
{
    // Matched by position with routingModeValues(), so both lists must change together: position
    // 2, "Direct", is stored as 4.
    return { QStringLiteral("Faster Time"), QStringLiteral("Shorter Distance"), QStringLiteral("Direct"),
        QStringLiteral("Adventurous") };
}

QStringList ImportDefaultsSettingsViewModel::adventurousLevelOptions()
{
    return { QStringLiteral("Level 1"), QStringLiteral("Level 2"), QStringLiteral("Level 3"),
        QStringLiteral("Level 4") };
}

const QList<int>& ImportDefaultsSettingsViewModel::routingModeValues()
{
    static const QList<int> values { 0, 1, 4, 7 };
    return values;
}

QString ImportDefaultsSettingsViewModel::defaultSymbol() const
{
    return text(SettingsKeys::importDefaultSymbol, defaultSymbolName());
}

int ImportDefaultsSettingsViewModel::defaultSymbolIndex() const
{
    // Gives -1 when the stored symbol is not among the options; defaultSymbol() still returns that
    // symbol unchanged.
    return int(symbolOptions().indexOf(defaultSymbol()));
}

void ImportDefaultsSettingsViewModel::setDefaultSymbolIndex(int index)
{
    // An index of -1, as from a picker with nothing selected, leaves the stored symbol as it is.
    if (index >= 0 && index < symbolOptions().size())
        write(SettingsKeys::importDefaultSymbol, symbolOptions().at(index));
}

int ImportDefaultsSettingsViewModel::defaultRoutingModeRaw() const
{
    const qint64 stored = integer(SettingsKeys::importDefaultRoutingMode, defaultRoutingMode);
    // A stored 2, for example, is not in the list and yields the default. The index getter relies
    // on this, so defaultRoutingMode must itself be one of the listed values.
    return routingModeValues().contains(stored) ? int(stored) : defaultRoutingMode;
}

int ImportDefaultsSettingsViewModel::defaultRoutingModeIndex() const
{
    return int(routingModeValues().indexOf(defaultRoutingModeRaw()));
}

void ImportDefaultsSettingsViewModel::setDefaultRoutingModeIndex(int index)
{
    // Stores the value and not the position: index 3 writes 7.
    if (index >= 0 && index < routingModeValues().size())
        write(SettingsKeys::importDefaultRoutingMode, qint64(routingModeValues().at(index)));
}

int ImportDefaultsSettingsViewModel::defaultAdventurousLevel() const
{
    const qint64 stored = integer(SettingsKeys::importDefaultAdventurousLevel, defaultLevel);
    // The range is tested on the 64-bit number before it is narrowed. Otherwise 4294967298 could
    // wrap round to 2 and pass as a valid level.
    return stored >= 1 && stored <= 4 ? int(stored) : defaultLevel;
}

int ImportDefaultsSettingsViewModel::defaultAdventurousLevelIndex() const
{
    // Levels count from 1 and positions from 0, so level 3 is position 2; the setter adds the 1
    // back.
    return defaultAdventurousLevel() - 1;
}

void ImportDefaultsSettingsViewModel::setDefaultAdventurousLevelIndex(int index)
{
    if (index >= 0 && index < 4)
        write(SettingsKeys::importDefaultAdventurousLevel, qint64(index + 1));
}

bool ImportDefaultsSettingsViewModel::defaultScenicRoads() const
{
    // Scenic roads, popular paths and hills and curves all count as on until a choice has been
    // stored.
    return boolean(SettingsKeys::importDefaultScenicRoads, true);
}

void ImportDefaultsSettingsViewModel::setDefaultScenicRoads(bool on)
{
    write(SettingsKeys::importDefaultScenicRoads, on);
}

bool ImportDefaultsSettingsViewModel::defaultPopularPaths() const
{
    return boolean(SettingsKeys::importDefaultPopularPaths, true);
}

void ImportDefaultsSettingsViewModel::setDefaultPopularPaths(bool on)
{
    write(SettingsKeys::importDefaultPopularPaths, on);
}

bool ImportDefaultsSettingsViewModel::defaultHillsAndCurves() const
{
    return boolean(SettingsKeys::importDefaultHillsAndCurves, true);
}

void ImportDefaultsSettingsViewModel::setDefaultHillsAndCurves(bool on)
{
    write(SettingsKeys::importDefaultHillsAndCurves, on);
}

double ImportDefaultsSettingsViewModel::coordinateTolerance() const
{
    return number(SettingsKeys::importCoordinateTolerance, defaultCoordinateTolerance);
}

void ImportDefaultsSettingsViewModel::setCoordinateTolerance(double metres)
{
    // The limits are applied only on writing; the getter returns the stored number without
    // clamping it.
    write(SettingsKeys::importCoordinateTolerance, std::clamp(metres, minimumTolerance, maximumTolerance));
}

qint64 ImportDefaultsSettingsViewModel::defaultProximityAlertDistance() const
{
    return integer(SettingsKeys::importDefaultProximityAlertDistance, defaultProximityDistance);
}

void ImportDefaultsSettingsViewModel::setDefaultProximityAlertDistance(qint64 metres)
{
    // The template argument is spelled out because the literal 0 is an int and std::clamp needs
    // one common type. A negative distance becomes 0.
    write(SettingsKeys::importDefaultProximityAlertDistance, std::clamp<qint64>(metres, 0, maximumProximityDistance));
}

} // namespace wl
