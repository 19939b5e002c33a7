/*
 * Turns a route's points into finished table rows and answers a view's questions about each cell
 * from them. setRoute is the way in: rowsFor derives each point's role and texts, and the result
 * either updates the rows in place or resets the model. On reading, data sends display text
 * through cellText and the kind of cell through cellKind, both driven by the column and by whether
 * the point is a via point with adventurous routing. Routing modes travel as indices into
 * routingChoices, which routingModeAt and choiceOf convert.
 */
#include "screens/import/RoutePointTableModel.h"

#include "platform/CLocale.h"
#include "screens/import/ChangedRange.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <algorithm>

namespace wl {

namespace {

// A mode's position here is its choice number, so the order must match routingModeTitles: direct
// sits at 2, as "Direct" does there.
constexpr std::array<RoutingMode, 4> routingChoices { RoutingMode::fasterTime, RoutingMode::shorterDistance,
    RoutingMode::direct, RoutingMode::adventurous };

const QString dash = QStringLiteral("\u2014");

bool sameIDs(const QList<RoutePointTableModel::Row>& a, const QList<RoutePointTableModel::Row>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const auto& left, const auto& right) { return left.id == right.id; });
}

} // namespace

RoutePointTableModel::RoutePointTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    const WaypointSymbolRegistry registry;
    // Marker URLs are looked up once and indexed by the role's numeric value, so m_markers needs a
    // slot for each role. A role without a marker gets an empty URL.
    for (const WaypointRole role : { WaypointRole::start, WaypointRole::via, WaypointRole::shaping, WaypointRole::end })
        m_markers[std::size_t(role)] = registry.routePointMarkerURL(role).value_or(QUrl());
}

int RoutePointTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RoutePointTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_fullTable ? fullColumnCount : shortColumnCount;
}

QString RoutePointTableModel::roleName(WaypointRole role)
{
    switch (role) {
    case WaypointRole::start:
        return QStringLiteral("Start");
    case WaypointRole::via:
        return QStringLiteral("Via");
    case WaypointRole::shaping:
        return QStringLiteral("Shaping");
    case WaypointRole::end:
        return QStringLiteral("Destination");
    }
    return {};
}

QString RoutePointTableModel::columnTitle(int column)
{
    static const QStringList titles { QStringLiteral("#"), QStringLiteral("Type"), QStringLiteral("Name"),
        QStringLiteral("Position"), QStringLiteral("Routing"), QStringLiteral("Level"), QStringLiteral("Scenic"),
        QStringLiteral("Popular"), QStringLiteral("Hills") };
    return titles.value(column);
}

QStringList RoutePointTableModel::routingModeTitles()
{
    return { QStringLiteral("Faster Time"), QStringLiteral("Shorter Distance"), QStringLiteral("Direct"),
        QStringLiteral("Adventurous") };
}

RoutingMode RoutePointTableModel::routingModeAt(int choice)
{
    // Out-of-range choices are pulled to the nearest end: -1 gives fasterTime and 9 gives
    // adventurous.
    return routingChoices.at(std::size_t(std::clamp(choice, 0, int(routingChoices.size()) - 1)));
}

int RoutePointTableModel::choiceOf(RoutingMode mode)
{
    // A mode absent from routingChoices gives 4, one past the last title, so a new mode needs an
    // entry in both lists.
    return int(std::find(routingChoices.begin(), routingChoices.end(), mode) - routingChoices.begin());
}

QList<RoutePointTableModel::Row> RoutePointTableModel::rowsFor(const QList<GPXImportRoutePoint>& points)
{
    // The first and last via points must be known before roles can be given. Via flags yes, no,
    // yes, yes give start, shaping, via, end. A lone via point is both first and last and becomes
    // the start, since that test comes first; with no via points every row is shaping.
    qsizetype firstVia = -1;
    qsizetype lastVia = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (!points.at(i).isViaPoint)
            continue;
        if (firstVia < 0)
            firstVia = i;
        lastVia = i;
    }
    QList<Row> rows;
    rows.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const GPXImportRoutePoint& point = points.at(i);
        Row row;
        row.id = point.id;
        if (!point.isViaPoint)
            row.role = WaypointRole::shaping;
        else if (i == firstVia)
            row.role = WaypointRole::start;
        else if (i == lastVia)
            row.role = WaypointRole::end;
        else
            row.role = WaypointRole::via;
        row.name = point.name.value_or(dash);
        row.position = cformat("%.6f, %.6f", point.coordinate.latitude, point.coordinate.longitude);
        row.isViaPoint = point.isViaPoint;
        row.routingMode = point.routingMode;
        row.adventurousLevel = point.adventurousLevel;
        row.scenicRoads = point.scenicRoads;
        row.popularPaths = point.popularPaths;
        row.hillsAndCurves = point.hillsAndCurves;
        rows.append(std::move(row));
    }
    return rows;
}

QString RoutePointTableModel::cellKind(const Row& row, int column) const
{
    switch (column) {
    case numberColumn:
    case nameColumn:
    case positionColumn:
        return QStringLiteral("text");
    case typeColumn:
        return QStringLiteral("type");
    case routingColumn:
        return row.isViaPoint ? QStringLiteral("routing") : QStringLiteral("dash");
    case levelColumn:
        return row.isAdventurousViaPoint() ? QStringLiteral("level") : QStringLiteral("dash");
    default:
        return row.isAdventurousViaPoint() ? QStringLiteral("option") : QStringLiteral("blank");
    }
}

QVariant RoutePointTableModel::cellText(const Row& row, int rowNumber, int column) const
{
    switch (column) {
    case numberColumn:
        return QString::number(rowNumber + 1);
    case typeColumn:
        return roleName(row.role);
    case nameColumn:
        return row.name;
    case positionColumn:
        return row.position;
    case routingColumn:
        return row.isViaPoint ? routingModeTitles().at(choiceOf(row.routingMode)) : dash;
    case levelColumn:
        // Levels are stored from zero and shown from one, so 0 reads as Level 1.
        return row.isAdventurousViaPoint() ? QStringLiteral("Level %1").arg(row.adventurousLevel + 1) : dash;
    default:
        return QString();
    }
}

QVariant RoutePointTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.row(), column);
    case CellKindRole:
        return cellKind(row, column);
    case PointIDRole:
        return row.id.toString(QUuid::WithoutBraces);
    case ChoiceRole:
        // The stored value is returned even where cellKind says dash or blank, so an answer here
        // does not mean that the cell offers a choice.
        switch (column) {
        case routingColumn:
            return choiceOf(row.routingMode);
        case levelColumn:
            return int(row.adventurousLevel);
        case scenicColumn:
            return row.scenicRoads;
        case popularColumn:
            return row.popularPaths;
        case hillsColumn:
            return row.hillsAndCurves;
        default:
            return {};
        }
    case MarkerSourceRole:
        return column == typeColumn ? m_markers[std::size_t(row.role)] : QUrl();
    case MarkerSizeRole:
        return row.role == WaypointRole::shaping ? 7 : 20;
    default:
        return {};
    }
}

QVariant RoutePointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bound is the current column count, so a section beyond the present layout gets no title
    // even where columnTitle alone would name it.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return columnTitle(section);
}

QHash<int, QByteArray> RoutePointTableModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { CellKindRole, "cellKind" },
        { PointIDRole, "pointId" },
        { ChoiceRole, "choice" },
        { MarkerSourceRole, "markerSource" },
        { MarkerSizeRole, "markerSize" },
    };
}

void RoutePointTableModel::setRoute(int routeIndex, const QList<GPXImportRoutePoint>& points, bool fullTable)
{
    QList<Row> rows = rowsFor(points);
    // Same route, same layout and same ids in the same order mean an edit, which is announced
    // without a reset. Anything else, such as points going from A, B, C to A, C, B, goes to the
    // reset below.
    if (routeIndex == m_routeIndex && fullTable == m_fullTable && sameIDs(rows, m_rows)) {
        // Finished rows are compared rather than points because one edit can alter another row's
        // role: with vias at 0, 2 and 4, turning 4 into shaping makes 2 the destination.
        const auto changed = changedRange(m_rows, rows);
        m_rows = std::move(rows);
        if (changed)
            emit dataChanged(index(changed->first, 0), index(changed->second, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_routeIndex = routeIndex;
    m_fullTable = fullTable;
    m_rows = std::move(rows);
    endResetModel();
    emit layoutChangedForRoute();
}

} // namespace wl
