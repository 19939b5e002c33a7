/*
 * Turns Explore collections and items into rows for QML lists, and supplies the texts and symbol
 * names those rows show. The view model hands over whole lists; each setter compares the new list
 * with the held one and resets the model only on a difference. Views then read single values
 * through data(), which takes an item's subtitle, type name and symbol from the ExploreTexts
 * functions. Ids leave as text, and rowOf turns such a text back into a row.
 */
#include "screens/explore/ExploreListModels.h"

#include "screens/explore/ExploreViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

namespace wl {

namespace {

// Only a count of exactly 1 goes without the "s": 0 gives "0 points", 1 "1 point" and 2 "2
// points". The "s" lands after the last word, so "via point" becomes "via points".
QString plural(qsizetype count, const char* word)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(word)).arg(count == 1 ? "" : "s");
}

} // namespace

void ExploreCollectionListModel::setCollections(QList<ExploreCollection> collections)
{
    if (collections == m_collections)
        return;
    beginResetModel();
    // The list may change only between the begin and end calls, since attached views drop their
    // old indexes on the reset.
    m_collections = std::move(collections);
    endResetModel();
}

int ExploreCollectionListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_collections.size());
}

QVariant ExploreCollectionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_collections.size())
        return {};
    const ExploreCollection& c = m_collections.at(index.row());
    // Id -1 marks the entry for items outside any collection. It gets the tray symbol and an empty
    // mark symbol, whatever its showOnMap says.
    const bool unorganized = c.id == -1;
    switch (role) {
    case collectionIdRole:
        return QString::number(c.id);
    case nameRole:
    case Qt::DisplayRole:
        return c.name;
    case isUnorganizedRole:
        return unorganized;
    case folderSymbolRole:
        return unorganized ? QStringLiteral("tray") : QStringLiteral("folder.fill");
    case markSymbolRole:
        return unorganized ? QString() : (c.showOnMap ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
    default:
        return {};
    }
}

QHash<int, QByteArray> ExploreCollectionListModel::roleNames() const
{
    return { { collectionIdRole, "collectionId" }, { nameRole, "name" }, { isUnorganizedRole, "isUnorganized" },
        { folderSymbolRole, "folderSymbol" }, { markSymbolRole, "markSymbol" } };
}

// The size test has to come first: std::equal with three iterators reads as many elements from
// m_items as items holds, and would run past the end of a shorter list. The same ids in another
// order count as a change and reset the rows.
void ExploreItemListModel::setItems(QList<ExploreItem> items)
{
    // Items compare by id; the names and contents of one database never change under an id.
    if (items.size() == m_items.size() && std::equal(items.cbegin(), items.cend(), m_items.cbegin()))
        return;
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

// Parses the id text that itemIdRole gives out and scans the rows in order. Text that isn't a
// whole 64-bit number gives -1, just like an id that isn't listed.
int ExploreItemListModel::rowOf(const QString& itemId) const
{
    bool ok = false;
    const qint64 id = itemId.toLongLong(&ok);
    if (!ok)
        return -1;
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id)
            return row;
    }
    return -1;
}

int ExploreItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ExploreItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ExploreItem& item = m_items.at(index.row());
    switch (role) {
    case itemIdRole:
        // Sent as text because a QML number is a double, which can't hold every 64-bit id above
        // 2^53 exactly.
        return QString::number(item.id);
    case nameRole:
    case Qt::DisplayRole:
        return item.name;
    case subtitleRole:
        return ExploreTexts::itemSubtitle(item);
    case typeNameRole:
        return ExploreTexts::rawName(item.type);
    case symbolRole:
        return ExploreTexts::typeSymbol(item.type);
    case symbolColorRole:
        return ExploreViewModel::displayColor(item.color);
    case symbolImageRole: {
        // A waypoint's own navigator symbol, when the symbol table knows its number.
        if (item.type != ExploreItemType::waypoint || !item.icon)
            return QUrl();
        // The icon number is looked up to get a symbol name, and the name to get an image URL. A
        // miss at either step yields an empty QUrl.
        const auto name = WaypointSymbolRegistry::codeToIOPName().constFind(*item.icon);
        if (name == WaypointSymbolRegistry::codeToIOPName().constEnd())
            return QUrl();
        return m_registry.extractedImageURL(*name).value_or(QUrl());
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ExploreItemListModel::roleNames() const
{
    return { { itemIdRole, "itemId" }, { nameRole, "name" }, { subtitleRole, "subtitle" },
        { typeNameRole, "typeName" }, { symbolRole, "symbol" }, { symbolColorRole, "symbolColor" },
        { symbolImageRole, "symbolImage" } };
}

QString ExploreTexts::itemSubtitle(const ExploreItem& item)
{
    switch (item.type) {
    case ExploreItemType::waypoint:
        if (!item.coordinate)
            return QStringLiteral("Waypoint");
        // asprintf ignores the user's locale, so the decimal mark is always a point and can't be
        // confused with the separating comma: 47.123456 and 8.5 give "47.1235, 8.5000".
        return QString::asprintf("%.4f, %.4f", item.coordinate->latitude, item.coordinate->longitude);
    case ExploreItemType::track:
        return plural(item.trackPoints.count(), "point");
    case ExploreItemType::route:
        // Only via points count: a route of five points, two of them via points, reads "2 via
        // points".
        return plural(std::count_if(item.routePoints.cbegin(), item.routePoints.cend(),
                          [](const ExploreRoutePoint& p) { return p.isViaPoint; }),
            "via point");
    case ExploreItemType::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString ExploreTexts::typeName(ExploreItemType type)
{
    switch (type) {
    case ExploreItemType::waypoint:
        return QStringLiteral("Waypoint");
    case ExploreItemType::track:
        return QStringLiteral("Track");
    case ExploreItemType::route:
        return QStringLiteral("Route");
    // With no default label, a compiler can warn when a new enumerator isn't handled; a value that
    // matches no case still reaches the return below.
    case ExploreItemType::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString ExploreTexts::rawName(ExploreItemType type)
{
    // Derived from typeName, so rewording a name there also changes the value QML receives through
    // typeNameRole.
    return typeName(type).toLower();
}

QString ExploreTexts::typeSymbol(ExploreItemType type)
{
    switch (type) {
    case ExploreItemType::waypoint:
        return QStringLiteral("mappin.circle.fill");
    case ExploreItemType::track:
        return QStringLiteral("shoeprints.fill");
    case ExploreItemType::route:
        return QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    case ExploreItemType::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

QString ExploreTexts::coordinateValueText(double degrees)
{
    // Rounds to six decimals and keeps a minus sign: -8.1234567 becomes "-8.123457" followed by
    // the degree sign, U+00B0.
    return QString::asprintf("%.6f", degrees) + QChar(0x00B0);
}

} // namespace wl
