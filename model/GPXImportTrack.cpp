/*
 * Totals a track's points and builds the tracks' display names, where missing names are filled in
 * before repeats are numbered.
 */
#include "model/GPXImportTrack.h"

#include "model/GPXImportDocument.h"

namespace wl {

qsizetype GPXImportTrack::pointCount() const
{
    qsizetype count = 0;
    for (const GPXTrackSegment& segment : segments)
        count += segment.points.size();
    return count;
}

QStringList GPXImportTrack::displayNames(const QList<std::optional<QString>>& names)
{
    QStringList named;
    named.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto& name = names.at(i);
        // Filled-in names take part in the numbering: absent, "Ride", "Track 1" becomes "Track 1",
        // "Ride", "Track 1 2".
        named.append(name && !name->isEmpty() ? *name : QStringLiteral("Track %1").arg(i + 1));
    }
    return GPXImportDocument::disambiguatedNames(named);
}

} // namespace wl
