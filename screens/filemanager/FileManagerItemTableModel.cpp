/*
 * Turns the rows of the shown folder into cell texts and roles, and reorders them on request. Rows
 * arrive through setItems in the caller's order, and sort rearranges the stored rows themselves,
 * so a row number is good only until the next sort or setItems. The selection is a separate set of
 * ids, which is why it survives both. The display role and the named roles draw on the same static
 * text helpers, so a view built on either shows the same words.
 */
#include "screens/filemanager/FileManagerItemTableModel.h"

#include "platform/DateStyleText.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace wl {

namespace {

// Fills the Size cell of a folder and the Date cell of a row without a date.
const QString enDash = QStringLiteral("\u2013");

// Plain string order: Unicode scalar values of the canonically composed names.
std::vector<char32_t> nameKey(const QString& name)
{
    // Composing first makes a single é and an e with a combining accent compare equal. UCS-4 then
    // orders by code point, where UTF-16 surrogates would put characters above U+FFFF before
    // U+E000. Case counts: "Z" sorts before "a".
    const QList<uint> scalars = name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(scalars.begin(), scalars.end());
}

QString decimalText(double value, int decimals)
{
    QString text = QLocale().toString(value, 'f', decimals);
    // Zeros are cut only behind a decimal point, or a whole 500 would shrink to 5. With two
    // decimals 1.50 becomes 1.5, and 2.00 becomes "2." and then, with the point cut, 2.
    if (decimals > 0) {
        const QString point = QLocale().decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

FileManagerItemTableModel::FileManagerItemTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int FileManagerItemTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int FileManagerItemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FileManagerItemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    const FileManagerItem& item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return item.name;
        case dateColumn:
            return dateText(item.date);
        case sizeColumn:
            return item.isDirectory ? enDash : sizeText(item.size);
        case typeColumn:
            return typeText(item);
        default:
            return {};
        }
    case itemIdRole:
        return item.id;
    case nameRole:
        return item.name;
    case isDirectoryRole:
        return item.isDirectory;
    case symbolNameRole:
        return symbolName(item);
    case symbolColorRole:
        return symbolColor(item);
    case dateTextRole:
        return dateText(item.date);
    case sizeTextRole:
        return item.isDirectory ? enDash : sizeText(item.size);
    case typeTextRole:
        return typeText(item);
    case selectedRole:
        // Looked up by id on each read, so sorting has no per-row flag to carry along.
        return m_selectedIds.contains(item.id);
    case sizeRole:
        return item.size;
    default:
        return {};
    }
}

QVariant FileManagerItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        return tr("Name");
    case dateColumn:
        return tr("Date");
    case sizeColumn:
        return tr("Size");
    case typeColumn:
        return tr("Type");
    default:
        return {};
    }
}

QHash<int, QByteArray> FileManagerItemTableModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { itemIdRole, "itemId" },
        { nameRole, "name" },
        { isDirectoryRole, "isDirectory" },
        { symbolNameRole, "symbolName" },
        { symbolColorRole, "symbolColor" },
        { dateTextRole, "dateText" },
        { sizeTextRole, "sizeText" },
        { typeTextRole, "typeText" },
        { selectedRole, "selected" },
        { sizeRole, "size" },
    };
}

void FileManagerItemTableModel::sort(int column, Qt::SortOrder order)
{
    // Leaving before any state changes keeps the earlier sort column and order in force.
    if (column != nameColumn && column != dateColumn && column != sizeColumn)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Sent before the rows move: a slot called directly from here reads the new column and order
    // but still the old rows.
    emit sortChanged();

    // Each key is computed once per row, not once per comparison.
    std::vector<size_t> order_(m_items.size());
    // Row numbers are sorted in place of the rows, so the keys can stay where they are. Sizes 30,
    // 10, 20 in ascending order give 1, 2, 0: the new first row is old row 1.
    std::iota(order_.begin(), order_.end(), size_t(0));
    const bool descending = order == Qt::DescendingOrder;
    if (column == nameColumn) {
        std::vector<std::vector<char32_t>> keys;
        keys.reserve(m_items.size());
        for (const FileManagerItem& item : m_items)
            keys.push_back(nameKey(item.name));
        // Descending swaps the operands instead of negating the result. Negation would call equal
        // keys less than each other, which breaks the strict ordering std::stable_sort requires;
        // swapped, equal names keep their present order in both directions.
        std::stable_sort(order_.begin(), order_.end(),
            [&](size_t a, size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    } else {
        std::vector<qint64> keys;
        keys.reserve(m_items.size());
        // Folders are not grouped apart: by size they sort on their stored size, although their
        // cell shows a dash.
        for (const FileManagerItem& item : m_items)
            keys.push_back(column == dateColumn ? item.sortableDate().toMSecsSinceEpoch() : item.size);
        std::stable_sort(order_.begin(), order_.end(),
            [&](size_t a, size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<FileManagerItem> sorted;
    sorted.reserve(m_items.size());
    // Each old row number occurs exactly once in the order, so no row is moved from twice.
    for (size_t i : order_)
        sorted.push_back(std::move(m_items[i]));
    m_items = std::move(sorted);
    // No persistent indexes are handed out (the views address rows by position).
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileManagerItemTableModel::sortByHeader(int column)
{
    // A click on Type goes to the other branch and is dropped in sort, so the next click on the
    // current sort column still reverses it.
    if (column == m_sortColumn)
        sort(column, m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sort(column, Qt::AscendingOrder);
}

void FileManagerItemTableModel::setItems(std::vector<FileManagerItem> items)
{
    // Compared before the move, while both sizes are still known. The signal waits until the reset
    // has ended, so that its listeners read the new count.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void FileManagerItemTableModel::setSelectedIds(const QSet<QString>& ids)
{
    if (ids == m_selectedIds)
        return;
    m_selectedIds = ids;
    // Without rows there is no last cell to name. Otherwise the whole table is reported, but for
    // the one role, which spares working out which ids differ.
    if (!m_items.empty())
        emit dataChanged(index(0, 0), index(int(m_items.size()) - 1, columnCount_ - 1), { selectedRole });
}

// A linear scan, so each call costs more in a larger folder.
int FileManagerItemTableModel::rowOf(const QString& id) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return int(i);
    }
    return -1;
}

// A row out of range gives an empty string, including the -1 that rowOf returns for an unknown id.
QString FileManagerItemTableModel::idAt(int row) const
{
    return row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].id : QString();
}

// The extension is matched in lower case, as fromMTPFile stores it; a file without one falls
// through to the plain document symbol.
QString FileManagerItemTableModel::symbolName(const FileManagerItem& item)
{
    if (item.isDirectory)
        return QStringLiteral("folder.fill");
    if (item.fileType == u"trip")
        return QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    if (item.fileType == u"gpx")
        return QStringLiteral("location.north.line.fill");
    if (item.fileType == u"gpi")
        return QStringLiteral("mappin.circle.fill");
    if (item.fileType == u"kmtf")
        return QStringLiteral("paintpalette.fill");
    return QStringLiteral("doc.fill");
}

QString FileManagerItemTableModel::symbolColor(const FileManagerItem& item)
{
    return item.isDirectory ? QStringLiteral("blue") : QStringLiteral("secondary");
}

QString FileManagerItemTableModel::sizeText(qint64 size)
{
    if (size == 0)
        return QStringLiteral("Zero KB");
    if (size == 1)
        return QStringLiteral("1 byte");
    if (size < 1000)
        return QString::number(size) + QStringLiteral(" bytes");
    static const char* const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    double value = double(size) / 1000.0;
    int unit = 0;
    // The step up comes at 999.5 because kilobytes are shown whole: 999,600 bytes would round to
    // "1000 KB", but becomes 0.9996 MB and shows as "1 MB". The bound of 5 keeps the index on the
    // last unit; the largest qint64 ends there as about 9.22 EB.
    while (value >= 999.5 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes whole, megabytes to a tenth, larger units to a hundredth.
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    return decimalText(value, decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString FileManagerItemTableModel::dateText(const std::optional<QDateTime>& date)
{
    if (!date)
        return enDash;
    return formatDateTime(*date, DateStyle::shortStyle, DateStyle::shortStyle);
}

QString FileManagerItemTableModel::typeText(const FileManagerItem& item)
{
    // A file without an extension gets an empty cell.
    return item.isDirectory ? QStringLiteral("Folder") : item.fileType.toUpper();
}

} // namespace wl
