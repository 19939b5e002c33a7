/*
 * Feeds a small symbol browser in QML with two lists, the folder rows and the symbols that match a
 * search. Once the component is complete, a LibrarySymbolsViewModel is made and loaded; each
 * snapshotChanged it emits runs rebuild, which flattens the folder tree into rows and then calls
 * refilter for the symbols. A new search text needs refilter alone. The selected folder lives in
 * the library model, and the rows keep a copy of its id to mark one row as selected.
 */
#include "screens/customsymbols/CustomSymbolMiniLibraryModel.h"

#include "platform/UuidText.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>

namespace wl {

CustomSymbolFolderRowsModel::CustomSymbolFolderRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int CustomSymbolFolderRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: depth is only a role for indentation, so a row never has child rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CustomSymbolFolderRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case folderIdRole:
        return uuidText(row.id);
    case Qt::DisplayRole:
    case titleRole:
        return row.title;
    case depthRole:
        return row.depth;
    case isSelectedRole:
        return row.id == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomSymbolFolderRowsModel::roleNames() const
{
    return { { folderIdRole, "folderId" }, { titleRole, "title" }, { depthRole, "depth" },
        { isSelectedRole, "isSelected" } };
}

// Replaces the rows only when an id, title, depth or the row count differs. When just the
// selection moved, dataChanged for isSelectedRole is enough, and a view keeps its delegates and
// scroll position, which a model reset would throw away.
void CustomSymbolFolderRowsModel::setRows(QList<Row> rows, const QUuid& selected)
{
    const bool sameRows = std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend(),
        [](const Row& a, const Row& b) { return a.id == b.id && a.title == b.title && a.depth == b.depth; });
    if (sameRows) {
        if (selected != m_selected) {
            m_selected = selected;
            if (!m_rows.isEmpty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1), { isSelectedRole });
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_selected = selected;
    endResetModel();
}

// Flattens the tree from the root down. With Trips under the root and Summer under Trips, the rows
// are All Symbols at depth 0, Trips at 1 and Summer at 2. A folder whose parents do not lead to
// the root gets no row.
QList<CustomSymbolFolderRowsModel::Row> CustomSymbolFolderRowsModel::build(const LibrarySymbolsViewModel& library)
{
    QList<Row> rows { { library.rootFolderId(), QStringLiteral("All Symbols"), 0 } };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QSet<QUuid> visited { library.rootFolderId() };
    // Depth first; a folder met twice (a loop in a hand-edited index) is not entered again.
    std::function<void(const QUuid&, int)> addChildren = [&](const QUuid& parent, int depth) {
        QList<CustomSymbolFolder> children = library.childFolders(parent);
        // Stable, so names that differ only in case, such as "coast" and "Coast", keep the
        // library's order. An unchanged library then gives equal rows, which setRows relies on to
        // avoid a reset.
        std::stable_sort(children.begin(), children.end(),
            [&](const CustomSymbolFolder& a, const CustomSymbolFolder& b) { return collator.compare(a.name, b.name) < 0; });
        for (const CustomSymbolFolder& child : std::as_const(children)) {
            if (visited.contains(child.id))
                continue;
            visited.insert(child.id);
            rows.append({ child.id, child.name, depth });
            addChildren(child.id, depth + 1);
        }
    };
    addChildren(library.rootFolderId(), 1);
    return rows;
}

CustomSymbolMiniLibraryModel::CustomSymbolMiniLibraryModel(QObject* parent)
    : QObject(parent)
{
}

CustomSymbolMiniLibraryModel::~CustomSymbolMiniLibraryModel() = default;

// QML calls this after the initial properties are set, so storageDirectory has its final value
// when the library model is made.
void CustomSymbolMiniLibraryModel::componentComplete()
{
    m_complete = true;
    m_library = new LibrarySymbolsViewModel(m_storageDirectory, this);
    connect(m_library, &LibrarySymbolsViewModel::snapshotChanged, this, &CustomSymbolMiniLibraryModel::rebuild);
    connect(m_library, &LibrarySymbolsViewModel::selectedFolderIdChanged, this,
        &CustomSymbolMiniLibraryModel::selectedFolderIdChanged);
    // Nothing is loaded yet, so this shows just the root row until the first snapshot arrives.
    rebuild();
    loadLibrary();
}

// The model may be destroyed while the load is awaited, hence the QPointer check before any member
// is touched. A store failure that load() has turned into an error message also ends here, so
// isLoaded means the attempt is over.
QCoro::Task<> CustomSymbolMiniLibraryModel::loadLibrary()
{
    QPointer<CustomSymbolMiniLibraryModel> self(this);
    co_await m_library->load();
    if (!self)
        co_return;
    m_loaded = true;
    emit loadedChanged();
}

void CustomSymbolMiniLibraryModel::setStorageDirectory(const QString& directory)
{
    // The library is read from one folder for the life of the browser.
    if (m_complete || m_storageDirectory == directory)
        return;
    m_storageDirectory = directory;
    emit storageDirectoryChanged();
}

void CustomSymbolMiniLibraryModel::setSelectedSymbol(const QString& reference)
{
    if (m_selectedSymbol == reference)
        return;
    m_selectedSymbol = reference;
    emit selectedSymbolChanged();
}

void CustomSymbolMiniLibraryModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refilter();
}

QString CustomSymbolMiniLibraryModel::selectedFolderId() const
{
    // Before completion there is no library model, and the root stands in as the selection.
    return m_library ? m_library->selectedFolderIdText() : uuidText(CustomSymbolStore::rootFolderId());
}

void CustomSymbolMiniLibraryModel::selectFolder(const QString& id)
{
    if (!m_library)
        return;
    const std::optional<QUuid> parsed = parseUuid(id);
    if (!parsed || *parsed == m_library->selectedFolderId())
        return;
    // This emits snapshotChanged at once, so the highlight moves while the old symbols stay; the
    // reload on the next line brings those of the new folder.
    m_library->setSelectedFolderId(*parsed);
    m_library->startReload();
}

void CustomSymbolMiniLibraryModel::choose(const QString& symbolId)
{
    const std::optional<QUuid> id = parseUuid(symbolId);
    if (!id)
        return;
    // Built from the parsed id, not from the text passed in, so different spellings of one id give
    // one reference.
    const QString reference = CustomSymbolListModel::reference(*id);
    setSelectedSymbol(reference);
    // Also when it was the value already: the picker hears every click.
    emit chosen(reference);
}

// Matches anywhere in the name and keeps the order: "CAMP" finds both "Campsite" and "Base camp".
QList<CustomSymbolEntry> CustomSymbolMiniLibraryModel::filtered(
    const QList<CustomSymbolEntry>& symbols, const QString& search)
{
    if (search.isEmpty())
        return symbols;
    const QString needle = search.toLower();
    QList<CustomSymbolEntry> kept;
    for (const CustomSymbolEntry& entry : symbols)
        if (entry.name.toLower().contains(needle))
            kept.append(entry);
    return kept;
}

void CustomSymbolMiniLibraryModel::rebuild()
{
    if (!m_library)
        return;
    m_folderRows.setRows(CustomSymbolFolderRowsModel::build(*m_library), m_library->selectedFolderId());
    refilter();
}

void CustomSymbolMiniLibraryModel::refilter()
{
    // A search text set before completion is only stored; the rebuild in componentComplete applies
    // it.
    if (!m_library)
        return;
    m_shown.setEntries(m_library->store().storageDirectory(), filtered(m_library->symbolsInSelection(), m_searchText));
}

} // namespace wl
