#pragma once

#include "screens/import/SymbolReferenceLookup.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace wl {

class WaypointStepViewModel;

// The rows of the waypoints table: the waypoints the step's source choices let through,
// in list order, each row reading its waypoint from the step model when asked (nothing is
// copied). Four columns, seven while the waypoints also go into a POI file; every cell of
// a row answers the same roles, the view picks the cell by its column.
//
// The step model announces one change per waypoint during a bulk edit; the table answers
// a run of such announcements with one refresh on the next turn of the event loop, so a
// bulk edit over thousands of waypoints redraws the visible rows once. Rows are rebuilt
// at once when the sources or the list itself change.
class ImportWaypointsTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A waypoints page owns its table")
    Q_PROPERTY(int rowCount READ rowCountProperty NOTIFY rowsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    enum Column { importColumn, nameColumn, positionColumn, symbolColumn, poiSymbolColumn, alertColumn, distanceColumn };
    Q_ENUM(Column)

    enum Role {
        WaypointIDRole = Qt::UserRole + 1,
        NameRole,
        EditingNameRole,
        PositionRole,
        SymbolLabelRole,
        SymbolIconRole,
        HasPOISymbolRole,
        POISymbolLabelRole,
        POISymbolIconRole,
        ShouldImportRole,
        AlertEnabledRole,
        DistanceRole,
        EditingDistanceRole,
        DuplicateStatusRole,
        DuplicateMessageRole,
        SelectedRole,
    };

    ImportWaypointsTableModel(WaypointStepViewModel* step, SymbolReferenceLookup* symbols, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The waypoint id of a row, null outside the rows.
    Q_INVOKABLE QUuid waypointID(int row) const;
    // The row that shows a waypoint, -1 when it is hidden or gone.
    Q_INVOKABLE int rowOf(const QUuid& id) const;
    // Selects rows as a click does: the row alone, with Ctrl (Meta on a Mac keyboard) the row
    // added or taken out, with Shift every row from the last one clicked to this one. Rows
    // are selected by waypoint, so the selection outlives a switch of layout and a change
    // of the rows shown.
    Q_INVOKABLE void selectRow(int row, int modifiers);
    Q_INVOKABLE bool isSelected(int row) const;
    int selectedCount() const { return int(m_selection.size()); }
    const QSet<QUuid>& selection() const { return m_selection; }
    // The column titles of the current layout.
    Q_INVOKABLE QString columnTitle(int column) const;

    // "%.6f, %.6f" whatever the locale.
    static QString positionText(double latitude, double longitude);
    static QString duplicateMessage(int status);

signals:
    void rowsChanged();
    void selectionChanged();

private:
    int rowCountProperty() const { return int(m_rows.size()); }
    void rebuildRows();
    void scheduleRefresh();
    void refresh();
    void editingChanged();
    void layoutChanged();
    QUrl iconURL(const QString& reference) const;

    QPointer<WaypointStepViewModel> m_step;
    SymbolReferenceLookup* m_symbols;
    // Row → index into the step model's list.
    QVector<qsizetype> m_rows;
    mutable QHash<QUuid, int> m_rowOfID;
    mutable bool m_rowOfIDStale = true;
    // Each symbol's picture, looked up once per list of rows: a lookup reads the settings and
    // asks the file system, and a screen of rows shows few symbols many times.
    mutable QHash<QString, QUrl> m_iconURLs;
    bool m_poiLayout = false;
    bool m_refreshPending = false;
    QSet<QUuid> m_selection;
    QUuid m_selectionAnchor;
    QUuid m_editingName;
    QUuid m_editingDistance;
};

} // namespace wl
