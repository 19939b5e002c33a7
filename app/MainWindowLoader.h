#pragma once

#include <QQmlApplicationEngine>

class QQuickWindow;

namespace wl {

// Loads the main window into an engine and shows it once its scene is made; returns the
// window or nullptr on failure.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine);

// Shows `window`, fully clear until its first frame is drawn: the rider never sees it
// empty (on a desktop that composes its windows; elsewhere it shows as before).
void showWithFirstFrame(QQuickWindow* window);

} // namespace wl
