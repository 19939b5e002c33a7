#pragma once

#include "model/POIPackage.h"
#include "platform/GuardedFileRead.h"
#include "platform/SerialExecutor.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// Reads a POI package folder (".wlpoi") into memory, writes it back, and puts pictures,
// sounds and symbol bitmaps into it. Operations run one at a time on the store's own
// executor; the encoders run on the shared pool meanwhile, so a long encoding does not hold
// up other packages. All state is on disk.
//
// Operations that take a package by reference update the caller's value on the caller's
// thread once the files are in place; the caller keeps the value alive until the task ends
// and saves the package afterwards so that waypoints.gpx records the change.
class POIPackageStore {
public:
    struct Options {
        // The custom symbol library whose device bitmaps are embedded; empty: the default one.
        QString customSymbolsDirectory;
    };

    explicit POIPackageStore(Options options = {});

    static POIPackageStore& shared();

    // Throws POIPackageStoreError.
    QCoro::Task<POIPackage> load(QUrl url);

    // Writes the package as the folder at `url` (the package's own URL is not used for the
    // destination). The new folder is built beside the old one under a hidden name of its
    // own and swapped in at once, so the old package stays readable until the new one is
    // complete. A package deleted or renamed while the save runs is not put back: the save
    // fails; so does a new package whose name was taken meanwhile.
    // The referenced assets are carried over from the folder at `url` and, when the package
    // was loaded from another folder, from that one; unreferenced ones are left behind.
    QCoro::Task<void> save(POIPackage package, QUrl url);

    // The source of a picture or sound to attach is its file with the folder it was found
    // in, where there is one (a package's own sound given to its other points, a picture
    // beside the GPX file that links it): a link there is followed only to a file inside that
    // folder. A file the rider chose themselves has no folder and may be a link to anywhere.
    //
    // The source at `url` for a point of a package loaded from `packageURL`: a file of that
    // package keeps to the package's folder; any other is a file the rider chose.
    static GuardedPath sourceOfAsset(const QUrl& url, const QUrl& packageURL);

    // The picture as "images/<UUID>.jpg", a 480 × 360 JPEG.
    QCoro::Task<void> attachImage(QUuid waypointID, GuardedPath source, POIPackage& package);
    // The sound as "audio/<UUID>.mp3": copied when it already is a mono 44.1 kHz MP3 at about
    // 128 kbit/s, encoded otherwise. A failed attach leaves the waypoint's old sound in place.
    QCoro::Task<void> attachAudio(QUuid waypointID, GuardedPath source, POIPackage& package);
    // Copies the device bitmap of a custom symbol of the library into "symbols" (once per
    // distinct bitmap) and points the waypoints that use that symbol at the copy. Returns the
    // file name in "symbols".
    QCoro::Task<QString> embedLibrarySymbol(QUuid customSymbolID, POIPackage& package);

    // Stores bitmap bytes in the package's "symbols" folder unless an identical file is
    // there already; returns the file's name. Synchronous, on the caller's thread.
    static QString embedSymbolBitmap(const QByteArray& bytes, const QString& fileExtension, const QUrl& packageURL);

    // Whether a sound may be copied into a package unchanged.
    static bool isCompatibleMP3(const QUrl& url);
    // "symbol-" + one above the highest number in the folder (both extensions counted), at
    // least three digits, with the extension in lower case.
    static QString nextSymbolFileName(const QString& symbolsFolder, const QString& fileExtension);
    // The first PNG or BMP of the folder whose SHA-256 digest (lower-case hex) is `digest`.
    static std::optional<QString> existingSymbolFileName(const QString& symbolsFolder, const QString& digest);
    // The symbol's own "<UUID>.png" as older versions embedded it; else the folder's
    // legacy "symbol-NNN.png" when it holds exactly one. Either is read only inside the
    // folder: a link leading out of it gives nothing.
    static std::optional<QByteArray> legacySymbolPNGData(const QUuid& customSymbolID, const QString& symbolsFolder);
    static QString contentDigest(const QByteArray& bytes);

private:
    static POIPackage loadNow(const QUrl& url);
    static void saveNow(const POIPackage& package, const QUrl& url);
    QString embedLibrarySymbolNow(const QUuid& customSymbolID, const QString& packageFolder) const;

    QString m_customSymbolsDirectory;
    SerialExecutor m_executor;
};

} // namespace wl
