/*
 * Registers the settings window's QML page with a window manager under its identifier, passing its
 * one size twice.
 */
#include "app/SettingsWindowRegistration.h"

#include "app/WindowManager.h"

namespace wl {

void registerSettingsWindow(WindowManager& windows)
{
    windows.registerWindow(settingsWindowId,
        { QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Settings/SettingsWindow.qml")), settingsWindowSize,
            settingsWindowSize });
}

} // namespace wl
