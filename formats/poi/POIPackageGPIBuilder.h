#pragma once

#include "formats/gpi/GPIFileBuilder.h"
#include "model/POIImportEntry.h"
#include "model/POIPackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace wl {

// Turns a loaded POI package into the bytes of a GPI file: one entry per waypoint, in the
// package's order, with its symbol resolved, its sound read into memory and its picture
// referenced inside the package, then the GPI writer. Writes nothing to disk.
class POIPackageGPIBuilder {
public:
    // A sound file larger than this is not put into the GPI file: a spoken alert is a few
    // seconds, and a package from elsewhere must not make us read an arbitrary file whole.
    static constexpr qint64 maximumAudioFileSize = qint64(16) * 1024 * 1024;

    struct Environment {
        // Where the custom symbols' "<UUID>.png" live; empty: the default library.
        QString customSymbolsDirectory;
        GPIFileBuilder writer;
        // One "[POIPackageGPIBuilder]" line per call; standard output unless a test listens.
        std::function<void(const QString&)> log;
    };
    // The default library, logging to standard output, and a GPI writer with the given
    // symbol registry (the one the application keeps for the whole run).
    static Environment defaultEnvironment(std::shared_ptr<const WaypointSymbolRegistry> symbols);

    explicit POIPackageGPIBuilder(Environment environment);

    // Throws what the GPI writer throws; a package without waypoints gives
    // GPIBuildError::noEntries before any sound is read.
    QCoro::Task<QByteArray> build(POIPackage package) const;
    // The file, and each picture and sound of the package that did not go into it (a file
    // that cannot be read, one past its limit, a picture that cannot be decoded), with why.
    struct Built {
        QByteArray bytes;
        QList<POIPackageLeftOutFile> leftOut;
    };
    QCoro::Task<Built> buildReporting(POIPackage package) const;

    // The entry of one waypoint; never fails. Picture and sound are taken only from inside
    // the package folder.
    POIImportEntry entry(const POIPackageWaypoint& waypoint, const POIPackage& package) const;
    // The symbol text and the bitmap file that replaces the catalogue picture.
    std::pair<QString, std::optional<QUrl>> symbolText(
        const POIPackageSymbolReference& symbol, const POIPackage& package) const;
    // One line for each of the package's own symbol files that cannot be read (not a regular
    // file of the package, or larger than any symbol file), naming the file and why: the
    // build draws their points with the symbol an unknown one becomes. Asks the file system
    // only, never opening a file.
    QStringList unreadableSymbolFiles(const POIPackage& package) const;
    // The category name and whether each symbol gets its own category.
    static std::pair<QString, bool> categorySettings(const POIPackageCategoryMode& mode);

private:
    POIImportEntry makeEntry(
        const POIPackageWaypoint& waypoint, const POIPackage& package, QString* audioFailure) const;
    std::optional<QByteArray> readAudio(
        const POIPackageWaypoint& waypoint, const POIPackage& package, QString* reason = nullptr) const;
    void log(const QString& line) const;

    Environment m_environment;
};

} // namespace wl
