#include "app/MainWindowLoader.h"
#include "app/SignalQuitHandler.h"
#include "app/WanderloomApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Wanderloom_AppPlugin)

int main(int argc, char* argv[])
{
    // Before the application object: it may start threads that read the environment.
    wl::WanderloomApp::prepareDownloadFolder();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Wanderloom"));
    QGuiApplication::setOrganizationName(QStringLiteral("Wanderloom"));

    int result = 1;
    {
        wl::SignalQuitHandler signalQuit;
        QQmlApplicationEngine engine;
        if (wl::loadMainWindow(engine))
            result = QGuiApplication::exec();
    }
    wl::WanderloomApp::terminate();
    return result;
}
