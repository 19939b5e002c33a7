#pragma once

#include <QString>

// Every user-defaults key the application reads or writes, in one place.
// Keys are exactly as stored; per-area keys are built by the helpers below.
namespace wl::SettingsKeys {

// text, raw value of TripLoadingMode; default "volume"; read and written by the trips screen.
inline const QString selectedLoadingMode = QStringLiteral("selectedLoadingMode");

// text, raw value of KurvigerWeight per routing mode ("kurviger.weight." + mode raw value);
// default from KurvigerWeight::defaultMapping(); written by the settings window, read by
// KurvigerWeight::mapping().
inline QString kurvigerWeight(const QString& routingModeRawValue)
{
    return QStringLiteral("kurviger.weight.") + routingModeRawValue;
}

// text, raw value of KurvigerWeight; default "curvature"; read by KurvigerWeight::mapping().
inline const QString kurvigerDefaultWeight = QStringLiteral("kurviger.defaultWeight");

// text, "garmin" (pictures extracted from the navigator maker's app) or "bundled" (the
// built-in pictures); absent or any other text means "bundled"; written by the symbol
// settings, read by WaypointSymbolRegistry at every picture lookup.
inline const QString symbolSource = QStringLiteral("symbolSource");

} // namespace wl::SettingsKeys
