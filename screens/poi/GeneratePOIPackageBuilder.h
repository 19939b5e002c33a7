#pragma once

#include "model/GeneratePOIEntry.h"
#include "model/POICategoryMode.h"
#include "model/POIFileType.h"
#include "model/POIPackageSymbolReference.h"
#include "platform/GuardedFileRead.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

class POIPackageStore;

// Turns the rows of the POI generation window into a POI package (".wlpoi") in the library.
// The whole package (points, pictures, sounds, library symbols and the links to them) is
// built under a hidden staging name beside its destination and moved to a free name only
// when complete, so the library never lists a package that is still being written, and a
// run ended midway leaves nothing but that staging folder (removed at the next launch). A
// picture, sound or symbol that cannot be put in costs only that file: the point stays,
// and the failure is reported to the caller by the point's name.
class GeneratePOIPackageBuilder {
public:
    using Progress = std::function<void(const QString&)>;
    // How a failure line names the point with this id and name; the name itself when absent.
    using Subject = std::function<QString(const QUuid&, const QString&)>;
    // The file of a row's picture or sound with the folder it must stay inside (a picture
    // beside the GPX file that links it); when absent, every file is one the rider chose.
    using Source = std::function<GuardedPath(const QUrl&)>;

    struct Output {
        QUrl url;
        int pointCount = 0;
        // One line per file that did not go in: "<point>: image (<reason>)", the point named
        // by the caller's subject.
        QStringList failures;
    };

    // Moves the finished package folder at `staging` to the proposal, or else to "<base> <n>"
    // for n from 2 to 9999, then "<base>-<UUID>", and returns where it went. A name is taken
    // when any entry of the folder has it in any letter case, so that a package never lands
    // on another one on a disk that ignores case; the move never replaces an item that
    // appeared meanwhile. Throws POIPackageStoreError when the folder cannot be moved.
    static QUrl placeUnderFreeName(const QString& staging, const QUrl& proposal);

    // "Custom:<UUID>" as a library reference (a malformed UUID gives "Flag, Blue" and a log
    // line); "Package:<file>" as an embedded one; anything else a standard name.
    static POIPackageSymbolReference symbolReference(const QString& text);

    // Throws POIPackageStoreError (no rows, or a save failed); returns what was written.
    static QCoro::Task<Output> build(QList<GeneratePOIEntry> rows, POIFileType fileType, POICategoryMode categoryMode,
        QString categoryName, QHash<QUuid, QUrl> audioMap, QUrl packageURL, Progress progress, POIPackageStore* store,
        Subject subject = {}, Source source = {});
};

} // namespace wl
