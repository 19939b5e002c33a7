#pragma once

#include "model/GPXTrackSegment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace wl {

// One trk of a GPX file opened for import, with the user's import choices.
struct GPXImportTrack {
    QUuid id = QUuid::createUuid();
    std::optional<QString> name {};
    QList<GPXTrackSegment> segments {};
    bool shouldImport = true;
    // Display name among the document's tracks; set by the import engine's track step.
    QString disambiguatedName {};
    // The route whose road shapes are generated from this track.
    std::optional<QString> rpxSourceForRouteName {};

    // Points over all segments.
    qsizetype pointCount() const;

    // The display names of tracks with these names, in document order: a track without a
    // name (or with an empty one) is "Track " and its 1-based position; repeated names
    // are then numbered as GPXImportDocument::disambiguatedNames does.
    static QStringList displayNames(const QList<std::optional<QString>>& names);
};

} // namespace wl
