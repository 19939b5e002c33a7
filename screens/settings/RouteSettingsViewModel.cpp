/*
 * Reads and writes the route colours and line widths straight through the settings store and keeps
 * no copy here. Getters fall back to a default when a key holds nothing usable; setters turn a
 * colour into text or limit a width, then hand it to write(). The view hears of a new value
 * through the store's change signal, which the base class turns into valuesChanged for the watched
 * keys.
 */
#include "screens/settings/RouteSettingsViewModel.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/ColorText.h"

#include <algorithm>

namespace wl {

RouteSettingsViewModel::RouteSettingsViewModel(QObject* parent)
    : RouteSettingsViewModel(nullptr, parent)
{
}

RouteSettingsViewModel::RouteSettingsViewModel(Settings* settings, QObject* parent)
    : SettingsPaneViewModel(settings, parent)
{
    // Each key a getter below reads has to be listed here. One left out would still be stored, but
    // valuesChanged would not follow and a bound control would keep showing the old value.
    watchKeys({ SettingsKeys::routeTripFileTrackColor, SettingsKeys::routeGpxTrackColor, SettingsKeys::lineTrackWidth,
        SettingsKeys::lineGpxRouteWidth, SettingsKeys::lineTripFileRouteWidth });
}

QColor RouteSettingsViewModel::defaultTripFileTrackColor()
{
    return QColor::fromRgb(0x00, 0x7A, 0xFF);
}

QColor RouteSettingsViewModel::defaultGPXTrackColor()
{
    return QColor::fromRgbF(0.64f, 0.47f, 0.82f);
}

QColor RouteSettingsViewModel::storedColor(const QString& key, const QColor& fallback) const
{
    const std::optional<QString> stored = settings().string(key);
    if (!stored)
        return fallback;
    return ColorText::color(*stored).value_or(fallback);
}

QColor RouteSettingsViewModel::tripFileTrackColor() const
{
    return storedColor(SettingsKeys::routeTripFileTrackColor, defaultTripFileTrackColor());
}

QColor RouteSettingsViewModel::gpxTrackColor() const
{
    return storedColor(SettingsKeys::routeGpxTrackColor, defaultGPXTrackColor());
}

void RouteSettingsViewModel::setTripFileTrackColor(const QColor& color)
{
    write(SettingsKeys::routeTripFileTrackColor, ColorText::hexString(color));
}

void RouteSettingsViewModel::setGpxTrackColor(const QColor& color)
{
    write(SettingsKeys::routeGpxTrackColor, ColorText::hexString(color));
}

double RouteSettingsViewModel::trackWidth() const
{
    return number(SettingsKeys::lineTrackWidth, defaultTrackWidth);
}

void RouteSettingsViewModel::setTrackWidth(double width)
{
    // The width is limited to the range 1 to 20 before it is stored, so 0.5 becomes 1 and 35
    // becomes 20; the other width setters do the same.
    write(SettingsKeys::lineTrackWidth, std::clamp(width, minimumWidth(), maximumWidth()));
}

double RouteSettingsViewModel::gpxRouteWidth() const
{
    return number(SettingsKeys::lineGpxRouteWidth, defaultGpxRouteWidth);
}

void RouteSettingsViewModel::setGpxRouteWidth(double width)
{
    write(SettingsKeys::lineGpxRouteWidth, std::clamp(width, minimumWidth(), maximumWidth()));
}

double RouteSettingsViewModel::tripFileRouteWidth() const
{
    return number(SettingsKeys::lineTripFileRouteWidth, defaultTripFileRouteWidth);
}

void RouteSettingsViewModel::setTripFileRouteWidth(double width)
{
    write(SettingsKeys::lineTripFileRouteWidth, std::clamp(width, minimumWidth(), maximumWidth()));
}

} // namespace wl
