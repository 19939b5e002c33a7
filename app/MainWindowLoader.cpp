#include "app/MainWindowLoader.h"

#include <QQuickWindow>
#include <QUrl>

namespace wl {

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine)
{
    // Every module of the app is linked in and serves its files under this prefix.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

} // namespace wl
