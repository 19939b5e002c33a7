// FileManagerViewModel: the preview of a device GPX file on the shared map.
#include "screens/filemanager/FileManagerViewModel.h"

#include "device/MTPTransferCleanup.h"
#include "formats/gpx/GPXPreviewParser.h"
#include "mtp/MTPConfiguration.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/UuidText.h"
#include "screens/filemanager/GPXPreviewOverlays.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace wl {

using dravon::MTPConfiguration;

namespace {

// Stands for "nothing filtered out", and isFilterActive compares against it. A new item type has
// to be added here and to the list in gpxPreviewFilterList.
const QSet<GPXPreviewItemType> allTypes { GPXPreviewItemType::waypoint, GPXPreviewItemType::track,
    GPXPreviewItemType::route };

// Far larger than any route file a navigator holds; a bigger file is not read into memory.
constexpr qint64 maxPreviewFileSize = 256 * 1024 * 1024;

// Works on its arguments alone, since previewGPX runs it through runConcurrently while the view
// model may change or go away.
GPXPreviewDocument readPreview(const QString& path, const QString& fileName)
{
    // No one looks at a preview once the application ends.
    const EndableRead endable;
    const QByteArray data = readRegularFile(path, maxPreviewFileSize);
    GPXPreviewParser parser;
    return parser.parse(data, fileName);
}

} // namespace

void FileManagerViewModel::setGpxPreview(std::optional<GPXPreviewDocument> document)
{
    m_gpxPreview = std::move(document);
    // The rows are computed from m_gpxPreview, so the document has to be stored first; the signal
    // comes last, when document and rows agree.
    m_previewItemsModel->setItems(filteredPreviewItems());
    emit gpxPreviewChanged();
}

void FileManagerViewModel::setSelectedPreviewItem(std::optional<GPXPreviewItem> item)
{
    m_selectedPreviewItem = std::move(item);
    emit selectedPreviewItemChanged();
}

void FileManagerViewModel::setLoadingPreview(bool loading)
{
    if (m_isLoadingPreview == loading)
        return;
    m_isLoadingPreview = loading;
    emit isLoadingPreviewChanged();
}

void FileManagerViewModel::setGpxPreviewFilters(QSet<GPXPreviewItemType> filters)
{
    // Only the list of rows follows the filter here; toggleFilter and showAllTypes redraw the map
    // themselves afterwards.
    m_gpxPreviewFilters = std::move(filters);
    m_previewItemsModel->setItems(filteredPreviewItems());
    emit gpxPreviewFiltersChanged();
}

QStringList FileManagerViewModel::gpxPreviewFilterList() const
{
    // Walks a fixed order because a QSet has none of its own, so equal filters always give equal
    // lists.
    QStringList names;
    for (GPXPreviewItemType type :
        { GPXPreviewItemType::waypoint, GPXPreviewItemType::track, GPXPreviewItemType::route }) {
        if (m_gpxPreviewFilters.contains(type))
            names.append(GPXPreviewOverlays::rawName(type));
    }
    return names;
}

void FileManagerViewModel::setGpxPreviewFilterList(const QStringList& filters)
{
    QSet<GPXPreviewItemType> types;
    // Unknown names are skipped, so a list holding nothing else leaves an empty filter, which
    // hides every item.
    for (const QString& name : filters) {
        if (const std::optional<GPXPreviewItemType> type = GPXPreviewOverlays::typeFromRawName(name))
            types.insert(*type);
    }
    setGpxPreviewFilters(std::move(types));
}

QList<GPXPreviewItem> FileManagerViewModel::filteredPreviewItems() const
{
    QList<GPXPreviewItem> items;
    if (!m_gpxPreview)
        return items;
    for (const GPXPreviewItem& item : m_gpxPreview->items) {
        if (m_gpxPreviewFilters.contains(item.type))
            items.append(item);
    }
    return items;
}

QString FileManagerViewModel::selectedPreviewItemId() const
{
    return m_selectedPreviewItem ? uuidText(m_selectedPreviewItem->id) : QString();
}

QVariantMap FileManagerViewModel::selectedPreviewDetail() const
{
    if (!m_selectedPreviewItem)
        return {};
    return GPXPreviewOverlays::detail(*m_selectedPreviewItem, m_previewItemsModel->symbolImage(*m_selectedPreviewItem));
}

// Fetches the file to a temporary copy, parses that copy and publishes the document. Either wait
// may end after the view model is gone or a newer preview has begun, so the result is stored only
// once both have been checked. The row is taken by value because the caller's may be gone by then.
QCoro::Task<> FileManagerViewModel::previewGPX(FileManagerItem item)
{
    QPointer<FileManagerViewModel> self(this);
    // Points into the coroutine's own copy of the row, so it stays valid across the waits.
    const dravon::MTPFile* file = item.node.mtpFile();
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (!file || !current)
        co_return;
    // The newest preview wins: an older one that finishes later is dropped.
    const quint64 generation = ++m_previewGeneration;
    setLoadingPreview(true);
    beginCommand();
    const QString folder = MTPConfiguration::mtpDownloadDirectory();
    QDir().mkpath(folder);
    // A fresh UUID in the name keeps two overlapping previews from writing to the same file.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral("gpx_preview_") + uuidText(QUuid::createUuid()) + QStringLiteral(".gpx"));
    std::optional<GPXPreviewDocument> document;
    std::optional<QString> failure;
    // The file manager's session runs outside the serializer: the claim keeps a trips
    // reload's clean-up away from the copy until it is read.
    const MTPTransferCleanup::Claim staging(temporary);
    try {
        // Held to the preview's own limit, so that a larger file is not fetched only to be refused.
        co_await current->download(file->objectId(), temporary, true,
            dravon::MTPDownloadLimit::of(QStringLiteral("GPX file"), QStringLiteral("GPX files"), maxPreviewFileSize)
                .forFile(*file));
        const QString name = item.name;
        // Captures copies and not this, so the job does not depend on the view model's lifetime.
        auto job = [temporary, name] { return readPreview(temporary, name); };
        document = co_await runConcurrently(std::move(job));
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // Comes before the checks below, so that a failed or overtaken preview removes its copy too.
    QFile::remove(temporary);
    // If preview 1 is still loading when preview 2 starts, the count is 2 and preview 1 ends here.
    // It leaves the loading flag alone, which by then belongs to preview 2.
    if (!self || generation != m_previewGeneration)
        co_return;
    if (failure) {
        // A failure leaves the document, filters and selection shown before as they were.
        reportCommandFailure(QStringLiteral("GPX preview failed: ") + *failure);
    } else {
        // Assigned directly and ahead of the document: setGpxPreview builds the rows with the
        // filter in force, and setGpxPreviewFilters would first rebuild them from the old
        // document.
        m_gpxPreviewFilters = allTypes;
        emit gpxPreviewFiltersChanged();
        setGpxPreview(std::move(document));
        setSelectedPreviewItem(std::nullopt);
        showPreviewOnMap(true);
    }
    setLoadingPreview(false);
}

void FileManagerViewModel::closePreview()
{
    // Makes a preview still loading drop its result when it finishes. That preview then no longer
    // clears the loading flag, so it is cleared here.
    ++m_previewGeneration;
    setLoadingPreview(false);
    m_gpxPreviewFilters = allTypes;
    emit gpxPreviewFiltersChanged();
    setGpxPreview(std::nullopt);
    setSelectedPreviewItem(std::nullopt);
    if (m_mapViewModel)
        m_mapViewModel->showGPXPreview({}, {}, false);
}

void FileManagerViewModel::selectPreviewItem(std::optional<GPXPreviewItem> item)
{
    setSelectedPreviewItem(item);
    // Redrawn without fitting the whole preview, because focusPreviewItem follows with the chosen
    // item. With no item, only the selection is cleared and the overlays are redrawn.
    showPreviewOnMap(false);
    if (item)
        focusPreviewItem(*item);
}

void FileManagerViewModel::showPreviewOnMap(bool fit)
{
    GPXPreviewOverlays::showOnMap(m_mapViewModel, filteredPreviewItems(), fit);
}

void FileManagerViewModel::focusPreviewItem(const GPXPreviewItem& item)
{
    GPXPreviewOverlays::focusOnMap(m_mapViewModel, item);
}

void FileManagerViewModel::applyPreviewDocumentState(
    std::optional<GPXPreviewDocument> document, std::optional<GPXPreviewItem> selected, bool isLoading)
{
    // Sets the three states alone: the filters, the map and the preview count stay as they are, so
    // a preview still loading can replace this document later.
    setGpxPreview(std::move(document));
    setSelectedPreviewItem(std::move(selected));
    setLoadingPreview(isLoading);
}

void FileManagerViewModel::selectPreviewItemById(const QString& id)
{
    // Searches only the items the filter shows; a hidden or unknown id leaves the selection
    // unchanged.
    for (const GPXPreviewItem& item : filteredPreviewItems()) {
        if (uuidText(item.id) == id) {
            selectPreviewItem(item);
            return;
        }
    }
}

void FileManagerViewModel::closePreviewDetail()
{
    setSelectedPreviewItem(std::nullopt);
    // Fits the map to all shown items again, undoing the focus on a single one.
    showPreviewOnMap(true);
}

void FileManagerViewModel::toggleFilter(const QString& type)
{
    const std::optional<GPXPreviewItemType> parsed = GPXPreviewOverlays::typeFromRawName(type);
    if (!parsed)
        return;
    QSet<GPXPreviewItemType> filters = m_gpxPreviewFilters;
    // QSet::remove returns false when the type was absent, and then it is added. With all three
    // shown, toggling the track leaves waypoint and route, and toggling it again brings it back.
    // The last type can be switched off too, which leaves no items.
    if (!filters.remove(*parsed))
        filters.insert(*parsed);
    setGpxPreviewFilters(std::move(filters));
    showPreviewOnMap(true);
}

void FileManagerViewModel::showAllTypes()
{
    setGpxPreviewFilters(allTypes);
    showPreviewOnMap(true);
}

bool FileManagerViewModel::isFilterActive(const QString& type) const
{
    // "all" is tested before the type names and holds only while no type is switched off; each
    // single type counts as active then as well. An unknown name is never active.
    if (type == u"all")
        return m_gpxPreviewFilters == allTypes;
    const std::optional<GPXPreviewItemType> parsed = GPXPreviewOverlays::typeFromRawName(type);
    return parsed && m_gpxPreviewFilters.contains(*parsed);
}

} // namespace wl
