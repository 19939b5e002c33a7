#include "explore/SnapshotSelection.h"

namespace wl {

namespace {

QDateTime oneMonthBefore(const QDateTime& now)
{
    // Qt moves the month and keeps the day within the shorter month (31 March gives the
    // last day of February); an invalid result falls back to the moment itself.
    const QDateTime cutoff = now.addMonths(-1);
    return cutoff.isValid() ? cutoff : now;
}

} // namespace

SnapshotSelection::SnapshotSelection()
    : SnapshotSelection(QDateTime::currentDateTime())
{
}

SnapshotSelection::SnapshotSelection(const QDateTime& now)
    : themesDateCutoff(oneMonthBefore(now))
    , poiDateCutoff(oneMonthBefore(now))
{
}

const QSet<QString>& SnapshotSelection::essentialDatabaseNames()
{
    static const QSet<QString> names { QStringLiteral("settings.db"), QStringLiteral("vehicle_profile.db"),
        QStringLiteral("system.db"), QStringLiteral("explore.db") };
    return names;
}

} // namespace wl
