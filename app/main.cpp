#include "app/FrameProbe.h"
#include "app/InstanceHandOver.h"
#include "app/InstanceLock.h"
#include "app/MainWindowLoader.h"
#include "app/SignalQuitHandler.h"
#include "app/WanderloomApp.h"
#include "platform/ApplicationEnd.h"
#include "platform/WindowThread.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <memory>

int main(int argc, char* argv[])
{
    // First of all: a SIGTERM that arrives while the application starts must still end
    // in the orderly quit (with the device pool released), not in the default action.
    wl::SignalQuitHandler signalQuit;

    // Before anything is cleaned up: what another run on the same folders left there is in
    // use. Held until the process ends.
    const wl::InstanceLock running(wl::WanderloomApp::ownFolders());
    switch (wl::WanderloomApp::mayStart(running)) {
    case wl::WanderloomApp::Start::go:
        break;
    case wl::WanderloomApp::Start::handedOver:
        return 0;
    case wl::WanderloomApp::Start::refused:
        return 1;
    }
    // Before the application object: it may start threads that read the environment.
    wl::WanderloomApp::prepareDownloadFolder(running);
    // No save of this run can be under way yet.
    wl::WanderloomApp::removeLibraryLeftovers(running);

    QGuiApplication app(argc, argv);
    // The windows live on this thread: no file of the rider's is read here.
    const wl::WindowThreadMark windowThread;
    QGuiApplication::setApplicationName(QStringLiteral("Wanderloom"));
    QGuiApplication::setOrganizationName(QStringLiteral("Wanderloom"));
    signalQuit.watch();
    // Off unless a measurement asks for it (scripts/frame-gaps.sh).
    const std::unique_ptr<wl::FrameProbe> frameProbe = wl::FrameProbe::fromEnvironment();
    // One look on every desktop; Fusion follows the desktop's light or dark palette.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    int result = 1;
    {
        QQmlApplicationEngine engine;
        if (QQuickWindow* window = wl::loadMainWindow(engine)) {
            // Later starts on these folders bring this window to the front.
            const auto handOver = wl::WanderloomApp::listenForOtherStarts(running, window);
            wl::WanderloomApp::announceReady();
            result = QGuiApplication::exec();
        }
        // The windows are gone: reads whose results no one will see stop now, while the
        // windows' objects are taken down.
        wl::endReads();
    }
    wl::WanderloomApp::terminate();
    return result;
}
