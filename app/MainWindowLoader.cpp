#include "app/MainWindowLoader.h"

#include "app/SettingsWindowRegistration.h"
#include "app/WindowManager.h"

#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

namespace wl {

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine)
{
    // One look on every desktop; Fusion follows the desktop's light or dark palette.
    // The style can only be chosen before the first window of the process is loaded.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The screen modules live under the standard resource prefix.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/Wanderloom/App/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window) {
        if (auto* windows = window->findChild<WindowManager*>(QStringLiteral("windowManager")))
            registerSettingsWindow(*windows);
    }
    return window;
}

} // namespace wl
