// Makes a bridge whose engine library cannot be loaded, under the app's policy: the
// process must end with the load error's text. Run by tst_KalamBridge as a child process.
#include "mtp/KalamBridge.h"
#include "mtp/KalamLibrary.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString which = app.arguments().value(1);
    dravon::KalamRuntime runtime(
        [which]() -> dravon::KalamAPI {
            if (which == "symbol")
                return dravon::KalamLibrary::resolve([](const char*) -> void* { return nullptr; });
            return dravon::KalamLibrary::load({QStringLiteral("/nonexistent/libdazudoda.so")});
        },
        dravon::KalamRuntime::OnLoadFailure::endProcess, [](const QString&) {});
    dravon::KalamBridge bridge(QDir::tempPath() + "/wanderloom-probe", runtime);
    return 0; // not reached
}
