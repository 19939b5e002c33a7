/*
 * Turns edits of the query into geocoder searches and keeps the list, the focus, the header text
 * and the bound map's markers in step with the outcome. A changed query restarts a timer; when it
 * fires, settled() hands the text to search(), which sends blank text to clear() and anything else
 * to the geocoder. Answers come back by signal through completed(), which passes current ones to
 * applyResults(). A generation counter, raised by each cancelCurrent(), ties an answer to its
 * search. The small setters emit only on a real change.
 */
#include "screens/map/LibraryPOIMapSearchViewModel.h"

#include "model/RawEnum.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/NominatimGeocoder.h"

namespace wl {

LibraryPOIMapSearchViewModel::LibraryPOIMapSearchViewModel()
    : LibraryPOIMapSearchViewModel(new Settings, nullptr)
{
    // Settings is created without a parent because this object is not yet constructed while the
    // delegated constructor's arguments are evaluated; adopting it here makes it go with this
    // object.
    m_settings->setParent(this);
}

LibraryPOIMapSearchViewModel::LibraryPOIMapSearchViewModel(Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_geocoder(new NominatimGeocoder(this))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &LibraryPOIMapSearchViewModel::settled);
    // The initial empty query is delivered too, as any other value.
    m_debounce.start();
}

LibraryPOIMapSearchViewModel::~LibraryPOIMapSearchViewModel()
{
    cancelCurrent();
}

void LibraryPOIMapSearchViewModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    emit headerTextChanged();
    // Restarting the running timer pushes the deadline back, so a search starts only after a pause
    // of debounceMs.
    m_debounce.start();
}

void LibraryPOIMapSearchViewModel::settled()
{
    // Typing "ab" and going back to "a" within the interval ends here when "a" was delivered last.
    // Before the first delivery the optional is empty and differs even from an empty query.
    if (m_lastDelivered == m_query)
        return;
    m_lastDelivered = m_query;
    search(m_query);
}

void LibraryPOIMapSearchViewModel::cancelCurrent()
{
    // Raised before cancel(), so a signal emitted from within that call already counts as
    // outdated.
    ++m_generation;
    if (m_currentSearch) {
        m_currentSearch->cancel();
        m_currentSearch->deleteLater();
    }
    m_currentSearch = nullptr;
}

void LibraryPOIMapSearchViewModel::search(const QString& text)
{
    cancelCurrent();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        clear();
        return;
    }
    std::optional<GeoRegion> region;
    if (m_mapViewModel)
        region = m_mapViewModel->lastKnownRegion();
    const std::optional<QString> endpoint
        = m_settings ? m_settings->string(SettingsKeys::mapGeocoderEndpoint) : std::nullopt;
    // The address is read for each search, so a changed setting applies from the next one. A
    // missing or rejected address falls back to the default instead of keeping the previous one.
    if (!endpoint || !m_geocoder->setEndpoint(QUrl(*endpoint)))
        m_geocoder->setEndpoint(QUrl(NominatimGeocoder::defaultEndpoint()));
    setLoading(true);
    setErrorMessage(std::nullopt);
    GeocoderSearch* search = m_geocoder->search(trimmed, region);
    search->setParent(this);
    m_currentSearch = search;
    // Captured by value: if this is 4 and a later cancel raises the member to 5, completed() drops
    // the answer.
    const quint64 generation = m_generation;
    connect(search, &GeocoderSearch::finished, this,
        [this, generation](const QList<POIMapSearchResult>& results) { completed(generation, results, std::nullopt); });
    connect(search, &GeocoderSearch::failed, this,
        [this, generation](const QString& message) { completed(generation, {}, message); });
}

void LibraryPOIMapSearchViewModel::completed(
    quint64 generation, const QList<POIMapSearchResult>& results, const std::optional<QString>& error)
{
    if (generation != m_generation)
        return;
    // This runs inside a signal of the search, so deletion has to wait for the event loop.
    if (m_currentSearch)
        m_currentSearch->deleteLater();
    m_currentSearch = nullptr;
    setLoading(false);
    if (error)
        setErrorMessage(*error);
    // A failure arrives with an empty list, which removes the earlier results and their markers
    // too.
    applyResults(results);
}

void LibraryPOIMapSearchViewModel::applyResults(QList<POIMapSearchResult> results)
{
    m_results = std::move(results);
    // Reset before publishing, so that no new marker is flagged by a focus from the old list.
    setFocusedResultId(std::nullopt);
    emit resultsChanged();
    emit headerTextChanged();
    publishAnnotations();
}

void LibraryPOIMapSearchViewModel::publishAnnotations()
{
    if (!m_mapViewModel)
        return;
    QList<POIMapSearchAnnotation> annotations;
    annotations.reserve(m_results.size());
    for (const POIMapSearchResult& result : std::as_const(m_results))
        annotations.append({ result.id, result.name, result.coordinate, result.id == m_focusedResultId });
    m_mapViewModel->setMapSearchAnnotations(std::move(annotations));
}

void LibraryPOIMapSearchViewModel::clear()
{
    cancelCurrent();
    m_results.clear();
    setFocusedResultId(std::nullopt);
    emit resultsChanged();
    // A cancelled search never gets past the generation check in completed(), so loading has to be
    // ended here.
    setLoading(false);
    setErrorMessage(std::nullopt);
    emit headerTextChanged();
    if (m_mapViewModel)
        m_mapViewModel->setMapSearchAnnotations({});
}

void LibraryPOIMapSearchViewModel::focusResult(const QString& id)
{
    if (const std::optional<QUuid> uuid = parseUuid(id))
        focusResult(*uuid);
}

void LibraryPOIMapSearchViewModel::focusResult(const QUuid& id)
{
    const auto found = std::find_if(
        m_results.cbegin(), m_results.cend(), [&](const POIMapSearchResult& result) { return result.id == id; });
    // An id outside the current results leaves focus, markers and camera as they are.
    if (found == m_results.cend())
        return;
    setFocusedResultId(id);
    // The whole marker list is sent again, since the focused flag moves from one entry to another.
    publishAnnotations();
    if (!m_mapViewModel)
        return;
    const GeoRegion region { { found->coordinate.latitude, found->coordinate.longitude }, 0.005, 0.005 };
    // search() takes its region from here, so a following search starts from the focused place
    // unless the region has changed since.
    m_mapViewModel->setLastKnownRegion(region);
    m_mapViewModel->setCameraPosition({ region, true, 0.5 });
}

void LibraryPOIMapSearchViewModel::setMapViewModel(MapViewModel* model)
{
    if (model == m_mapViewModel)
        return;
    m_mapViewModel = model;
    emit mapViewModelChanged();
}

QVariantList LibraryPOIMapSearchViewModel::resultsValue() const
{
    QVariantList list;
    for (const POIMapSearchResult& result : m_results) {
        list.append(
            QVariantMap { { QStringLiteral("id"), uuidText(result.id) }, { QStringLiteral("name"), result.name },
                { QStringLiteral("subtitle"), result.subtitle.value_or(QString()) },
                { QStringLiteral("latitude"), result.coordinate.latitude },
                { QStringLiteral("longitude"), result.coordinate.longitude },
                { QStringLiteral("category"), result.category ? rawValue(*result.category) : QString() } });
    }
    return list;
}

QString LibraryPOIMapSearchViewModel::focusedResultIdText() const
{
    return m_focusedResultId ? uuidText(*m_focusedResultId) : QString();
}

QString LibraryPOIMapSearchViewModel::headerText() const
{
    // Results of an earlier search stay listed while a new one runs, and then their count is shown
    // instead.
    if (m_isLoading && m_results.isEmpty())
        return QStringLiteral("Searching\u2026");
    const qsizetype count = m_results.size();
    // Passing the three texts in one arg() call keeps a "%1" typed in the query from being
    // replaced. One result gives "1 result", none gives "0 results".
    return QStringLiteral("%1 result%2 for '%3'")
        .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"), m_query);
}

QString LibraryPOIMapSearchViewModel::noResultsText() const
{
    return QStringLiteral("No results for '") + m_query + QStringLiteral("' in the visible area.");
}

bool LibraryPOIMapSearchViewModel::hasQuery() const
{
    qsizetype first = 0;
    qsizetype last = m_query.size();
    while (first < last && (m_query[first] == u' ' || m_query[first] == u'\t'))
        ++first;
    while (last > first && (m_query[last - 1] == u' ' || m_query[last - 1] == u'\t'))
        --last;
    // For " a " the bounds close in to 1 and 2, which is true; for two spaces both end at 2, which
    // is false.
    return last > first;
}

void LibraryPOIMapSearchViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
    emit headerTextChanged();
}

void LibraryPOIMapSearchViewModel::setErrorMessage(std::optional<QString> message)
{
    // An empty message still differs from no message, so hasError() turns true for it.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void LibraryPOIMapSearchViewModel::setFocusedResultId(std::optional<QUuid> id)
{
    if (id == m_focusedResultId)
        return;
    m_focusedResultId = id;
    emit focusedResultIdChanged();
}

} // namespace wl
