#pragma once

#include <QSize>
#include <QString>

namespace wl {

class WindowManager;

// The settings window, opened by identifier from the application menu's "Settings…".
inline const QString settingsWindowId = QStringLiteral("settings");
// Its panes are laid out for a fixed 500 × 460 frame; below them, the window's "Close" bar.
inline constexpr QSize settingsWindowSize { 500, 460 + 44 };

void registerSettingsWindow(WindowManager& windows);

} // namespace wl
