#include "app/MainWindowLoader.h"
#include "app/SignalQuitHandler.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Wanderloom_AppPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Wanderloom"));
    QGuiApplication::setOrganizationName(QStringLiteral("Wanderloom"));

    wl::SignalQuitHandler signalQuit;
    QQmlApplicationEngine engine;
    if (!wl::loadMainWindow(engine))
        return 1;
    return QGuiApplication::exec();
}
