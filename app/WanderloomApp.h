#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWindow;

namespace wl {

class InstanceHandOver;
class InstanceLock;
class MTPSessionSerializer;

// The application's launch and termination steps around the event loop.
class WanderloomApp {
public:
    // The folders one run keeps to itself: the application data folder and the download
    // folder.
    static QStringList ownFolders();
    enum class Start {
        // This run holds its folders (or cannot know: see InstanceLock::Outcome).
        go,
        // Another run holds them and brought its window to the front for this start.
        handedOver,
        // Another run holds them and did not answer.
        refused,
    };
    // Whether this run may go on with `lock` of its folders: not when another run holds
    // them, which is asked to show its window; what happened is said on standard output and
    // standard error.
    static Start mayStart(const InstanceLock& lock);

    // Creates the download folder (a failure is ignored: the engine reports it when it
    // writes), publishes its path with symbolic links resolved in DOWNLOAD_DIR, prints the
    // launch line and empties the folder of what earlier runs left there. Runs before any
    // other thread exists, because other threads read the environment. Returns the
    // published path.
    static QString prepareDownloadFolder(const InstanceLock& lock);
    // The same for a given folder, emptied through the given gate of MTP work: nothing is
    // removed while work of this run is in flight, since its files may be in use, nor
    // unless `lock` holds the folder, since another run may be using them.
    static QString prepareDownloadFolder(
        const QString& folder, const MTPSessionSerializer& serializer, const InstanceLock& lock);

    // Removes the hidden folders in which POI packages were being saved, edited, converted
    // or generated when an earlier run ended midway; packages and other items stay.
    static void removeLibraryLeftovers(const InstanceLock& lock);
    // The same in the library below the given application data folder, only while `lock`
    // holds that folder.
    static void removeLibraryLeftovers(const QString& applicationSupport, const InstanceLock& lock);

    // While the result lives, another start on the folders that `lock` holds brings `window`
    // to the front; nothing when the lock does not hold the data folder.
    static std::unique_ptr<InstanceHandOver> listenForOtherStarts(const InstanceLock& lock, QWindow* window);

    // Says that the main window is loaded and the event loop is about to run.
    static void announceReady();

    // Stops the reads still running and waits for the background work to end, then
    // releases the engine's device pool if the engine was started and empties the cache of
    // pictures and sounds taken from POI files, saying so after each.
    static void terminate();
};

} // namespace wl
