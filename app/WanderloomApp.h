#pragma once

#include <QString>

namespace wl {

// The application's launch and termination steps around the event loop.
class WanderloomApp {
public:
    // Creates the download folder (a failure is ignored: the engine reports it when it
    // writes), publishes its path with symbolic links resolved in DOWNLOAD_DIR and prints
    // the launch line. Runs before any other thread exists, because other threads read the
    // environment. Returns the published path.
    static QString prepareDownloadFolder();

    // Says that the main window is loaded and the event loop is about to run.
    static void announceReady();

    // Releases the engine's device pool if the engine was started, and says so.
    static void terminate();
};

} // namespace wl
