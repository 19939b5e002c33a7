#pragma once

#include <QString>

namespace wl {

class MTPSessionSerializer;

// The application's launch and termination steps around the event loop.
class WanderloomApp {
public:
    // Creates the download folder (a failure is ignored: the engine reports it when it
    // writes), publishes its path with symbolic links resolved in DOWNLOAD_DIR, prints the
    // launch line and empties the folder of what earlier runs left there. Runs before any
    // other thread exists, because other threads read the environment. Returns the
    // published path.
    static QString prepareDownloadFolder();
    // The same for a given folder, emptied through the given gate of MTP work: nothing is
    // removed while work of this run is in flight, since its files may be in use.
    static QString prepareDownloadFolder(const QString& folder, const MTPSessionSerializer& serializer);

    // Removes the hidden folders in which POI packages were being saved, edited, converted
    // or generated when an earlier run ended midway; packages and other items stay.
    static void removeLibraryLeftovers();
    // The same in the library below the given application data folder.
    static void removeLibraryLeftovers(const QString& applicationSupport);

    // Says that the main window is loaded and the event loop is about to run.
    static void announceReady();

    // Releases the engine's device pool if the engine was started, then empties the cache
    // of pictures and sounds taken from POI files, saying so after each.
    static void terminate();
};

} // namespace wl
