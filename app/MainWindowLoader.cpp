#include "app/MainWindowLoader.h"

#include "app/SettingsWindowRegistration.h"
#include "app/WindowManager.h"
#include "screens/common/SlicedIncubation.h"

#include <QQuickWindow>
#include <QUrl>

#include <memory>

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
        showWithFirstFrame(window);
        if (!window->frameMargins().isNull())
            WindowManager::fitToScreen(window);
    }
    return window;
}

void showWithFirstFrame(QQuickWindow* window)
{
    // Mapped, a window shows what lay under it (or black) until its first frame: the render
    // thread still makes its graphics context and draws the whole scene for the first time,
    // over a second on a busy machine.
    window->setOpacity(0.0);
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    // Swapped on the render thread; made opaque on the GUI thread, once.
    *firstFrame = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, firstFrame] {
            QObject::disconnect(*firstFrame);
            window->setOpacity(1.0);
        },
        Qt::QueuedConnection);
    window->show();
}

} // namespace wl
