#include "app/MainWindowLoader.h"

#include <QQuickWindow>
#include <QUrl>

namespace wl {

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Wanderloom/App/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

} // namespace wl
