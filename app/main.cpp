#include "app/MainWindowLoader.h"
#include "app/SignalQuitHandler.h"
#include "app/WanderloomApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char* argv[])
{
    // First of all: a SIGTERM that arrives while the application starts must still end
    // in the orderly quit (with the device pool released), not in the default action.
    wl::SignalQuitHandler signalQuit;

    // Before the application object: it may start threads that read the environment.
    wl::WanderloomApp::prepareDownloadFolder();
    // No save of this run can be under way yet.
    wl::WanderloomApp::removeLibraryLeftovers();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Wanderloom"));
    QGuiApplication::setOrganizationName(QStringLiteral("Wanderloom"));
    signalQuit.watch();
    // One look on every desktop; Fusion follows the desktop's light or dark palette.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    int result = 1;
    {
        QQmlApplicationEngine engine;
        if (wl::loadMainWindow(engine)) {
            wl::WanderloomApp::announceReady();
            result = QGuiApplication::exec();
        }
    }
    wl::WanderloomApp::terminate();
    return result;
}
