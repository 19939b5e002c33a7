/*
 * Keeps markers as a sequence of runs, each either plain points or one route, and finds a marker
 * by its place in the whole list. The append methods extend the runs and the total; the readers
 * get the run from runOf() and turn the list index into an index inside it.
 */
#include "screens/common/ExploreMarkerList.h"

#include "screens/common/AppPalette.h"
#include "screens/common/RouteMarkers.h"

#include <algorithm>

namespace wl {

void ExploreMarkerList::append(QList<ExploreAnnotation> points)
{
    if (points.isEmpty())
        return;
    // Counted before the points are moved away below.
    const qsizetype count = points.size();
    if (!m_runs.empty() && !m_runs.back().isRoute())
        m_runs.back().points.append(std::move(points));
    else {
        Run run;
        run.start = m_size;
        run.points = std::move(points);
        m_runs.push_back(std::move(run));
    }
    m_size += count;
}

void ExploreMarkerList::appendRouteFlags(QList<GPXPreviewRoutePoint> points, qint64 firstId)
{
    if (points.isEmpty())
        return;
    Run run;
    run.start = m_size;
    // The roles are worked out before `points` is moved into the run.
    run.roles = RouteMarkers::rolesOf(points);
    run.route = std::move(points);
    run.firstId = firstId;
    run.flagColor = AppPalette::standardBlue();
    m_size += run.roles.size();
    m_runs.push_back(std::move(run));
}

const ExploreMarkerList::Run& ExploreMarkerList::runOf(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_size);
    // The last run that starts at or before `i`.
    const auto after
        = std::upper_bound(m_runs.cbegin(), m_runs.cend(), i, [](qsizetype at, const Run& run) { return at < run.start; });
    // With runs starting at 0, 3 and 10, marker 3 finds 10 as the first later start and gets the
    // run at 3.
    return *std::prev(after);
}

ExploreAnnotation ExploreMarkerList::at(qsizetype i) const
{
    const Run& run = runOf(i);
    const qsizetype j = i - run.start;
    if (!run.isRoute())
        return run.points.at(j);
    return RouteMarkers::routePointMarker(run.route.at(j), run.roles.at(j), run.firstId + j);
}

// The reference points into the run's own storage, so it must not be kept across an append.
const Coordinate& ExploreMarkerList::coordinate(qsizetype i) const
{
    const Run& run = runOf(i);
    const qsizetype j = i - run.start;
    return run.isRoute() ? run.route.at(j).coordinate : run.points.at(j).coordinate;
}

QColor ExploreMarkerList::color(qsizetype i) const
{
    const Run& run = runOf(i);
    return run.isRoute() ? run.flagColor : run.points.at(i - run.start).color;
}

} // namespace wl
