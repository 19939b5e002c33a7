/*
 * Serves custom symbols to the grids as a flat list, with picture URLs and references derived on
 * request from the folder and each entry's id. The selection is a separate set of ids, so it
 * survives a change of entries and may hold ids that are not listed.
 */
#include "screens/customsymbols/CustomSymbolListModel.h"

#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"

namespace wl {

CustomSymbolListModel::CustomSymbolListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int CustomSymbolListModel::rowCount(const QModelIndex& parent) const
{
    // The rows have no children, so a valid parent has zero of them.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CustomSymbolListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CustomSymbolEntry& entry = m_entries.at(index.row());
    switch (role) {
    case symbolIdRole:
        return uuidText(entry.id);
    case Qt::DisplayRole:
    case nameRole:
        return entry.name;
    case pngSourceRole:
        return CustomSymbolStore::pngURL(m_directory, entry.id);
    case bmpSourceRole:
        return CustomSymbolStore::bmpURL(m_directory, entry.id);
    case referenceRole:
        return reference(entry.id);
    case isSelectedRole:
        return m_selected.contains(entry.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomSymbolListModel::roleNames() const
{
    return { { symbolIdRole, "symbolId" }, { nameRole, "name" }, { pngSourceRole, "pngSource" },
        { bmpSourceRole, "bmpSource" }, { referenceRole, "reference" }, { isSelectedRole, "isSelected" } };
}

void CustomSymbolListModel::setEntries(const QString& storageDirectory, QList<CustomSymbolEntry> entries)
{
    // Compared before the entries are moved in, but signalled after the reset, so that listeners
    // read the new count.
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    // The folder changes within the same reset as the entries, because the picture URLs are built
    // from both.
    m_directory = storageDirectory;
    m_entries = std::move(entries);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void CustomSymbolListModel::setSelectedIds(const QSet<QUuid>& ids)
{
    if (ids == m_selected)
        return;
    // Only the rows whose mark changes are announced, so a click never rebuilds the grid.
    const QSet<QUuid> changed = (ids - m_selected) + (m_selected - ids);
    // Stored before the signals, since views answer dataChanged by reading data(). Going from {A,
    // B} to {B, C} gives changed = {C} + {A}, so B's row is not announced.
    m_selected = ids;
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (changed.contains(m_entries.at(row).id)) {
            const QModelIndex at = index(int(row));
            emit dataChanged(at, at, { isSelectedRole });
        }
    }
}

int CustomSymbolListModel::rowOf(const QString& id) const
{
    // Ids are compared as parsed values, not as text. A text that does not parse gives -1, just
    // like an id that is not listed.
    const std::optional<QUuid> wanted = parseUuid(id);
    if (!wanted)
        return -1;
    for (qsizetype row = 0; row < m_entries.size(); ++row)
        if (m_entries.at(row).id == *wanted)
            return int(row);
    return -1;
}

QString CustomSymbolListModel::nameOf(const QString& id) const
{
    const int row = rowOf(id);
    return row < 0 ? QString() : m_entries.at(row).name;
}

QString CustomSymbolListModel::reference(const QUuid& id)
{
    return QStringLiteral("Custom:") + uuidTextLower(id);
}

} // namespace wl
