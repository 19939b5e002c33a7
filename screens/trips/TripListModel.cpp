/*
 * Serves trips to a QML list by role, working out the row texts at each read instead of storing
 * them. A new list comes in as a full model reset, while a change to one trip goes through as
 * dataChanged for its row.
 */
#include "screens/trips/TripListModel.h"

#include "platform/UuidText.h"

namespace wl {

TripListModel::TripListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int TripListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TripListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TripItem& trip = m_items.at(index.row());
    switch (role) {
    case TripIdRole:
        return uuidText(trip.id);
    case Qt::DisplayRole:
    case NameRole:
        return trip.name;
    case ParsingWarningRole:
        return trip.parsingWarning.value_or(QString());
    case DetailTextRole:
        if (trip.waypointCount)
            return waypointCountText(*trip.waypointCount);
        return trip.parsingWarning.value_or(QString());
    // A known count wins over a warning: a trip with 5 waypoints and a warning shows "5 waypoints"
    // and gives false here, matching DetailTextRole.
    case DetailIsWarningRole:
        return !trip.waypointCount && trip.parsingWarning.has_value();
    case IsImportedRole:
        return trip.isImported;
    default:
        return {};
    }
}

QHash<int, QByteArray> TripListModel::roleNames() const
{
    return {
        { TripIdRole, "tripId" },
        { NameRole, "name" },
        { ParsingWarningRole, "parsingWarning" },
        { DetailTextRole, "detailText" },
        { DetailIsWarningRole, "detailIsWarning" },
        { IsImportedRole, "isImported" },
    };
}

void TripListModel::setItems(QList<TripItem> items)
{
    // Compared before the move below overwrites the old list; 3 trips replaced by 3 others raise
    // no countChanged.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void TripListModel::replaceItem(qsizetype row, const TripItem& item)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = item;
    // No roles are named in the signal, so views read the whole row again.
    const QModelIndex changed = index(int(row));
    emit dataChanged(changed, changed);
}

QString TripListModel::waypointCountText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" waypoint") + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace wl
