#pragma once

#include "screens/settings/SettingsPaneViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace wl {

// The "Map" pane: whether the main window's map always uses the light appearance
// (mapAlwaysLightAppearance, default false).
class MapSettingsViewModel : public SettingsPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool alwaysLightAppearance READ alwaysLightAppearance WRITE setAlwaysLightAppearance NOTIFY valuesChanged)

public:
    explicit MapSettingsViewModel(QObject* parent = nullptr);
    explicit MapSettingsViewModel(Settings* settings, QObject* parent = nullptr);

    static constexpr bool defaultAlwaysLightAppearance = false;

    bool alwaysLightAppearance() const;
    void setAlwaysLightAppearance(bool on);
};

} // namespace wl
