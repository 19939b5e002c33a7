/*
 * Ties one map appearance switch to its stored key, keeping no copy here: the getter asks the base
 * class with a fallback, and the setter writes through the same key the constructor watches.
 */
#include "screens/settings/MapSettingsViewModel.h"

#include "platform/SettingsKeys.h"

namespace wl {

MapSettingsViewModel::MapSettingsViewModel(QObject* parent)
    : MapSettingsViewModel(nullptr, parent)
{
}

MapSettingsViewModel::MapSettingsViewModel(Settings* settings, QObject* parent)
    : SettingsPaneViewModel(settings, parent)
{
    watchKeys({ SettingsKeys::mapAlwaysLightAppearance });
}

bool MapSettingsViewModel::alwaysLightAppearance() const
{
    return boolean(SettingsKeys::mapAlwaysLightAppearance, defaultAlwaysLightAppearance);
}

void MapSettingsViewModel::setAlwaysLightAppearance(bool on)
{
    write(SettingsKeys::mapAlwaysLightAppearance, on);
}

} // namespace wl
