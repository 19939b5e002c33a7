#include "app/MainWindowLoader.h"

#include "app/SettingsWindowRegistration.h"
#include "app/WindowManager.h"
#include "screens/common/SlicedIncubation.h"

#include <QQuickWindow>
#include <QUrl>

namespace wl {

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine)
{
    // Every module of the app is linked in and serves its files under this prefix.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Before the first window, which would otherwise give the engine its own controller.
    SlicedIncubationController::install(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window) {
        if (auto* windows = window->findChild<WindowManager*>(QStringLiteral("windowManager")))
            registerSettingsWindow(*windows);
        // Its default size with its frame may be taller than a small screen: fitted as the
        // extra windows are, and once more when the frame is known.
        WindowManager::fitToScreen(window);
        if (!window->frameMargins().isNull())
            WindowManager::fitToScreen(window);
    }
    return window;
}

} // namespace wl
