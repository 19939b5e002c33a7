#include "app/MainWindowLoader.h"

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
    // Screen modules live under the default resource prefix of QML modules.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/Wanderloom/App/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

} // namespace wl
