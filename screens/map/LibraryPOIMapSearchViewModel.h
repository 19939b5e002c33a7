#pragma once

#include "model/POIMapSearchResult.h"
#include "platform/Settings.h"
#include "screens/map/MapViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class GeocoderSearch;
class NominatimGeocoder;

// The place search over the map: the typed query is searched 300 ms after it settles (a
// value equal to the one searched before is not searched again), in the region the map
// last showed, with the geocoder whose address the settings give. The places found are
// listed here and mirrored as markers into the bound map; focusing one flies the map there.
//
// At most one search is current. Starting another or clearing cancels it, and an answer
// that still arrives for a search that is no longer current is dropped, so an older, slower
// answer can never replace the results of a newer query.
class LibraryPOIMapSearchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // {id, name, subtitle (or ""), latitude, longitude, category (raw value or "")} per place.
    Q_PROPERTY(QVariantList results READ resultsValue NOTIFY resultsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QString focusedResultId READ focusedResultIdText NOTIFY focusedResultIdChanged)
    Q_PROPERTY(wl::MapViewModel* mapViewModel READ mapViewModel WRITE setMapViewModel NOTIFY mapViewModelChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY headerTextChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY queryChanged)
    // Whether the results view is wanted: the query holds more than spaces and tabs.
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY queryChanged)
public:
    static constexpr int debounceMs = 300;

    LibraryPOIMapSearchViewModel();
    explicit LibraryPOIMapSearchViewModel(Settings* settings, QObject* parent = nullptr);
    ~LibraryPOIMapSearchViewModel() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    const QList<POIMapSearchResult>& results() const { return m_results; }
    QVariantList resultsValue() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    const std::optional<QUuid>& focusedResultId() const { return m_focusedResultId; }
    QString focusedResultIdText() const;
    MapViewModel* mapViewModel() const { return m_mapViewModel; }
    void setMapViewModel(MapViewModel* model);
    QString headerText() const;
    QString noResultsText() const;
    bool hasQuery() const;

    Q_INVOKABLE void clear();
    Q_INVOKABLE void focusResult(const QString& id);
    void focusResult(const QUuid& id);

signals:
    void queryChanged();
    void resultsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void focusedResultIdChanged();
    void mapViewModelChanged();
    void headerTextChanged();

private:
    void settled();
    void search(const QString& text);
    void cancelCurrent();
    void completed(quint64 generation, const QList<POIMapSearchResult>& results, const std::optional<QString>& error);
    void applyResults(QList<POIMapSearchResult> results);
    void publishAnnotations();
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setFocusedResultId(std::optional<QUuid> id);

    QPointer<Settings> m_settings;
    NominatimGeocoder* m_geocoder;
    QTimer m_debounce;
    std::optional<QString> m_lastDelivered;
    QString m_query;
    QList<POIMapSearchResult> m_results;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QUuid> m_focusedResultId;
    QPointer<MapViewModel> m_mapViewModel;
    QPointer<GeocoderSearch> m_currentSearch;
    quint64 m_generation = 0;
};

} // namespace wl
