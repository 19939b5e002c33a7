/*
 * Offers the toolbar one command and turns its click into a request carrying the file's URL. Both
 * the offer and the click go through dumpableFile(), so they follow the same conditions.
 */
#include "screens/trips/TripsCommands.h"

#include "screens/common/AreaController.h"

namespace wl {

namespace {
const QString dumpTripId = QStringLiteral("dumpTrip");
} // namespace

TripsCommands::TripsCommands(AreaController* area, TripDetailViewModel* detail, QObject* parent)
    : AreaCommands(parent)
    , m_area(area)
    , m_detail(detail)
{
    followChangesOf(detail);
    if (area) {
        connect(area, &AreaController::isShownChanged, this, &AreaCommands::commandsChanged);
        connect(area, &QObject::destroyed, this, &AreaCommands::commandsChanged);
    }
}

QUrl TripsCommands::dumpableFile() const
{
    // An empty URL stands for "nothing to dump", also after the area or the detail has been
    // deleted.
    if (!m_area || !m_area->isShown() || !m_detail || !m_detail->hasTrip())
        return {};
    return m_detail->fileURL();
}

QList<ToolbarCommand> TripsCommands::commands() const
{
    if (dumpableFile().isEmpty())
        return {};
    return { { dumpTripId, QStringLiteral("Dump Trip File Structure"), QStringLiteral("doc.text.magnifyingglass") } };
}

void TripsCommands::trigger(const QString& id)
{
    // Asked again at the click, since the trip may have closed after the toolbar was filled.
    const QUrl file = dumpableFile();
    if (id == dumpTripId && !file.isEmpty())
        emit tripDumpRequested(file);
}

} // namespace wl
