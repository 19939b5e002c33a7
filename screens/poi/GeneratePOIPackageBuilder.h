#pragma once

#include "model/GeneratePOIEntry.h"
#include "model/POICategoryMode.h"
#include "model/POIFileType.h"
#include "model/POIPackageSymbolReference.h"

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

// Turns the rows of the POI generation window into a POI package (".wlpoi") in the library:
// the package is saved first without points, then with them, then the pictures, sounds and
// library symbols are put in one by one, and a last save records them. A picture, sound or
// symbol that cannot be put in costs only that file: the point stays, and the failure is
// reported to the caller by the point's name.
class GeneratePOIPackageBuilder {
public:
    using Progress = std::function<void(const QString&)>;

    struct Output {
        QUrl url;
        int pointCount = 0;
        // One line per file that did not go in: "<point>: image (<reason>)".
        QStringList failures;
    };

    // The URL of a new, empty folder claimed for the package: the proposal, or "<base> <n>"
    // for n from 2 to 9999, then "<base>-<UUID>". A name is taken when any entry of the folder
    // has it in any letter case, so that a package never lands on another one on a disk that
    // ignores case; the folder is created at once, so two builds never share one. Throws
    // POIPackageStoreError when no folder can be made.
    static QUrl claimFreePackageURL(const QUrl& proposal);

    // "Custom:<UUID>" as a library reference (a malformed UUID gives "Flag, Blue" and a log
    // line); "Package:<file>" as an embedded one; anything else a standard name.
    static POIPackageSymbolReference symbolReference(const QString& text);

    // Throws POIPackageStoreError (no rows, or a save failed); returns what was written.
    static QCoro::Task<Output> build(QList<GeneratePOIEntry> rows, POIFileType fileType, POICategoryMode categoryMode,
        QString categoryName, QHash<QUuid, QUrl> audioMap, QUrl packageURL, Progress progress, POIPackageStore* store);
};

} // namespace wl
