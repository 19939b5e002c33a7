#pragma once

#include "model/Coordinate.h"
#include "model/GPIPointRecords.h"
#include "model/POIPointKind.h"

#include <QList>
#include <QUrl>
#include <QUuid>

namespace wl {

// One point on its way into a GPI file. `symbol` is a symbol reference text: a name of
// the navigator's symbol set, "Custom:" + a custom symbol's UUID, or "Package:" + the
// file name of a package symbol. Equal when all fields are equal; it has no hash.
struct POIImportEntry {
    QUuid id = QUuid::createUuid();
    POIPointKind kind = POIPointKind::waypoint; // not written to the file
    QString name;
    Coordinate coordinate;
    QString symbol;
    bool includeInExport = true;
    bool proximityAlertEnabled = false;
    qint64 proximityAlertDistanceMeters = 0;
    std::optional<QString> comment;
    std::optional<QString> description;
    std::optional<QUrl> imageURL;
    // The folder the picture lies in (the package, the GPX file's folder), out of which no
    // link of it is followed; empty where there is none.
    QString imageInside;
    std::optional<QByteArray> audioData; // an MP3 file's bytes
    std::optional<GPIPOIAddress> address;
    std::optional<GPIPOIContact> contact;
    QList<GPIRawExtraRecord> rawExtraRecords; // copied after the sub-records the writer builds
    // Replaces the bitmap looked up by `symbol`; the writer falls back to `symbol` when
    // the file cannot be read.
    std::optional<QUrl> bitmapPayloadURL;
    // The folder that file lies in (the package), as imageInside.
    QString bitmapPayloadInside;

    friend bool operator==(const POIImportEntry&, const POIImportEntry&) = default;
};

} // namespace wl
