/*
 * Presents a filtered view of the step model's waypoint list as table rows, holding list indices
 * in m_rows and reading the waypoints through them on demand. Signals from the step model take one
 * of three paths: a new list or new sources rebuild the rows inside a model reset, a change of
 * export layout resets the columns alone, and waypoint edits or moving editors only announce
 * changed data. Selection, its anchor and the open editors are kept as waypoint ids, which rowOf
 * turns back into rows through a lazily filled hash.
 */
#include "screens/import/ImportWaypointsTableModel.h"

#include "platform/CLocale.h"
#include "screens/import/WaypointStepViewModel.h"

#include <QMetaObject>

#include <algorithm>

namespace wl {

ImportWaypointsTableModel::ImportWaypointsTableModel(
    WaypointStepViewModel* step, SymbolReferenceLookup* symbols, QObject* parent)
    : QAbstractTableModel(parent)
    , m_step(step)
    , m_symbols(symbols)
{
    // Rebuilding between beginResetModel and endResetModel keeps views from reading rows while
    // they are replaced. rowsChanged follows the reset, so its listeners read the new count.
    connect(step, &WaypointStepViewModel::waypointListReplaced, this, [this] {
        beginResetModel();
        rebuildRows();
        endResetModel();
        emit rowsChanged();
    });
    connect(step, &WaypointStepViewModel::sourcesChanged, this, [this] {
        beginResetModel();
        rebuildRows();
        endResetModel();
        emit rowsChanged();
    });
    connect(step, &WaypointStepViewModel::waypointsChanged, this, &ImportWaypointsTableModel::scheduleRefresh);
    connect(step, &WaypointStepViewModel::editingChanged, this, &ImportWaypointsTableModel::editingChanged);
    connect(step, &WaypointStepViewModel::exportChanged, this, &ImportWaypointsTableModel::layoutChanged);
    // Signals report only later changes, so the present layout and editors are read here for
    // layoutChanged and editingChanged to work from. No reset is needed, as no view can be
    // attached yet.
    m_poiLayout = step->exportAsPOI();
    m_editingName = step->editingNameID().value_or(QUuid());
    m_editingDistance = step->editingDistanceID().value_or(QUuid());
    rebuildRows();
}

void ImportWaypointsTableModel::rebuildRows()
{
    m_rows.clear();
    m_rowOfID.clear();
    // Clearing the hash alone would make rowOf answer -1 for every id; the flag tells it to fill
    // the hash again from the new rows.
    m_rowOfIDStale = true;
    m_iconURLs.clear();
    if (!m_step)
        return;
    const auto& all = m_step->waypoints();
    // If the step admits elements 0, 2 and 5, m_rows becomes {0, 2, 5} and row 1 shows element 2.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (m_step->admits(all[i]))
            m_rows.append(i);
    }
}

void ImportWaypointsTableModel::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &ImportWaypointsTableModel::refresh, Qt::QueuedConnection);
}

void ImportWaypointsTableModel::refresh()
{
    // The flag is cleared before the signal, so a change made while views respond queues another
    // refresh instead of being dropped. With no rows there is no valid last index to announce.
    m_refreshPending = false;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

void ImportWaypointsTableModel::editingChanged()
{
    if (!m_step)
        return;
    const QUuid name = m_step->editingNameID().value_or(QUuid());
    const QUuid distance = m_step->editingDistanceID().value_or(QUuid());
    // The rows losing an editor need a redraw as much as those gaining one, so old and new ids are
    // gathered before the stored ones are overwritten. When name editing moves from row 3 to row
    // 8, both are announced; null ids yield -1 and drop out, and a row with both editors is listed
    // once.
    QList<int> rows;
    for (const QUuid& id : { m_editingName, m_editingDistance, name, distance }) {
        const int row = rowOf(id);
        if (row >= 0 && !rows.contains(row))
            rows.append(row);
    }
    m_editingName = name;
    m_editingDistance = distance;
    for (const int row : rows)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), { EditingNameRole, EditingDistanceRole });
}

QUrl ImportWaypointsTableModel::iconURL(const QString& reference) const
{
    auto it = m_iconURLs.constFind(reference);
    if (it == m_iconURLs.constEnd())
        it = m_iconURLs.insert(reference, m_symbols->iconURL(reference));
    return *it;
}

void ImportWaypointsTableModel::layoutChanged()
{
    if (!m_step || m_step->exportAsPOI() == m_poiLayout)
        return;
    // columnCount reads m_poiLayout, so the flag may change only inside the reset. The early
    // return spares views a reset when exportChanged arrives with the same layout.
    beginResetModel();
    m_poiLayout = m_step->exportAsPOI();
    endResetModel();
}

int ImportWaypointsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportWaypointsTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The first four Column values form the short layout, so poiSymbolColumn, alertColumn and
    // distanceColumn must stay last in the enum.
    return m_poiLayout ? 7 : 4;
}

QHash<int, QByteArray> ImportWaypointsTableModel::roleNames() const
{
    return {
        { WaypointIDRole, "waypointID" },
        { SelectedRole, "selected" },
        { NameRole, "name" },
        { EditingNameRole, "editingName" },
        { PositionRole, "position" },
        { SymbolLabelRole, "symbolLabel" },
        { SymbolIconRole, "symbolIcon" },
        { HasPOISymbolRole, "hasPOISymbol" },
        { POISymbolLabelRole, "poiSymbolLabel" },
        { POISymbolIconRole, "poiSymbolIcon" },
        { ShouldImportRole, "shouldImport" },
        { AlertEnabledRole, "alertEnabled" },
        { DistanceRole, "distance" },
        { EditingDistanceRole, "editingDistance" },
        { DuplicateStatusRole, "duplicateStatus" },
        { DuplicateMessageRole, "duplicateMessage" },
    };
}

QVariant ImportWaypointsTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_step || !index.isValid() || index.row() >= m_rows.size())
        return {};
    // The stored index refers to the live list, which can be shorter than when the rows were
    // built, so it is checked before use.
    const qsizetype at = m_rows[index.row()];
    if (at >= m_step->waypoints().size())
        return {};
    const GPXImportWaypoint& waypoint = m_step->waypoints()[at];
    switch (role) {
    case WaypointIDRole:
        return waypoint.id.toString(QUuid::WithoutBraces);
    case SelectedRole:
        return m_selection.contains(waypoint.id);
    case Qt::DisplayRole:
    case NameRole:
        return waypoint.editedName;
    case EditingNameRole:
        // An empty optional equals no id, so with no editor open this is false for every row.
        return m_step->editingNameID() == waypoint.id;
    case PositionRole:
        return positionText(waypoint.coordinate.latitude, waypoint.coordinate.longitude);
    case SymbolLabelRole:
        return m_symbols->label(waypoint.resolvedSymbol);
    case SymbolIconRole:
        return iconURL(waypoint.resolvedSymbol);
    case HasPOISymbolRole:
        return waypoint.poiSymbol.has_value();
    case POISymbolLabelRole:
        return waypoint.poiSymbol ? m_symbols->label(*waypoint.poiSymbol) : QString();
    case POISymbolIconRole:
        return waypoint.poiSymbol ? iconURL(*waypoint.poiSymbol) : QUrl();
    case ShouldImportRole:
        return waypoint.shouldImport;
    case AlertEnabledRole:
        return waypoint.proximityAlertEnabled;
    case DistanceRole:
        return WaypointStepViewModel::boundedProximityDistance(waypoint.proximityAlertDistance);
    case EditingDistanceRole:
        return m_step->editingDistanceID() == waypoint.id;
    case DuplicateStatusRole:
        return int(waypoint.duplicateStatus);
    case DuplicateMessageRole:
        return duplicateMessage(int(waypoint.duplicateStatus));
    default:
        return {};
    }
}

QVariant ImportWaypointsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString ImportWaypointsTableModel::columnTitle(int column) const
{
    switch (column) {
    case nameColumn:
        return QStringLiteral("Name");
    case positionColumn:
        return QStringLiteral("Position");
    case symbolColumn:
        return QStringLiteral("Symbol");
    case poiSymbolColumn:
        return QStringLiteral("POI Symbol");
    case alertColumn:
        return QStringLiteral("Alert");
    case distanceColumn:
        return QStringLiteral("Distance (m)");
    default:
        return {};
    }
}

QUuid ImportWaypointsTableModel::waypointID(int row) const
{
    if (!m_step || row < 0 || row >= m_rows.size() || m_rows[row] >= m_step->waypoints().size())
        return {};
    return m_step->waypoints()[m_rows[row]].id;
}

int ImportWaypointsTableModel::rowOf(const QUuid& id) const
{
    if (id.isNull())
        return -1;
    // Made when first asked (an edit, a selection), not with the rows: a list of tens of
    // thousands of points would otherwise hold up the opening of its page.
    if (m_rowOfIDStale && m_step) {
        m_rowOfIDStale = false;
        const auto& all = m_step->waypoints();
        m_rowOfID.reserve(m_rows.size());
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (m_rows[row] >= all.size())
                continue;
            // The first row of an id answers for it, as edits go to the first element.
            const QUuid& id = all[m_rows[row]].id;
            if (!m_rowOfID.contains(id))
                m_rowOfID.insert(id, int(row));
        }
    }
    return m_rowOfID.value(id, -1);
}

QString ImportWaypointsTableModel::positionText(double latitude, double longitude)
{
    return cformat("%.6f, %.6f", latitude, longitude);
}

QString ImportWaypointsTableModel::duplicateMessage(int status)
{
    switch (WaypointDuplicateStatus(status)) {
    case WaypointDuplicateStatus::existsSamePosition:
        return QStringLiteral("Waypoint already exists on device with the same coordinates.");
    case WaypointDuplicateStatus::existsDifferentPosition:
        return QStringLiteral("Waypoint name already exists on device with different coordinates. The device will "
                              "rename this waypoint on import.");
    case WaypointDuplicateStatus::none:
        break;
    }
    return {};
}

} // namespace wl

namespace wl {

void ImportWaypointsTableModel::selectRow(int row, int modifiers)
{
    const QUuid id = waypointID(row);
    if (id.isNull())
        return;
    const QSet<QUuid> before = m_selection;
    const int anchorRow = m_selectionAnchor.isNull() ? -1 : rowOf(m_selectionAnchor);
    // The anchor stays put during a Shift click, so later ones pivot on the same row: with the
    // anchor at 5, clicking 2 selects 2 to 5 and then clicking 8 selects 5 to 8. If the anchor is
    // unset or hidden, the click is handled as one without Shift.
    if ((modifiers & Qt::ShiftModifier) && anchorRow >= 0) {
        m_selection.clear();
        for (int r = std::min(anchorRow, row); r <= std::max(anchorRow, row); ++r)
            m_selection.insert(waypointID(r));
    } else if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        // remove reports whether the id was present, so one call both takes it out and tells when
        // to add it. The anchor moves even when the row is deselected.
        if (!m_selection.remove(id))
            m_selection.insert(id);
        m_selectionAnchor = id;
    } else {
        m_selection = { id };
        m_selectionAnchor = id;
    }
    if (m_selection == before)
        return;
    // Only the rows whose mark changed are redrawn.
    for (const QUuid& changed : (before - m_selection) + (m_selection - before)) {
        // The two differences together hold the ids found on one side only: going from {A, B} to
        // {B, C} gives A and C. A selected waypoint that is now filtered out has no row, so it is
        // skipped here though it still counts in the selection.
        const int r = rowOf(changed);
        if (r >= 0)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1), { SelectedRole });
    }
    emit selectionChanged();
}

bool ImportWaypointsTableModel::isSelected(int row) const
{
    const QUuid id = waypointID(row);
    return !id.isNull() && m_selection.contains(id);
}

} // namespace wl
