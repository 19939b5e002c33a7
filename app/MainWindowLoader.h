#pragma once

#include <QQmlApplicationEngine>

class QQuickWindow;

namespace wl {

// Loads the main window into an engine; returns the window or nullptr on failure.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine);

} // namespace wl
