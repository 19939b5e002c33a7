#pragma once

#include "model/POIMapSearchResult.h"
#include "screens/map/MapCamera.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace wl {

// A place search that could not be answered; what() is the text the search results show.
class GeocoderError : public std::runtime_error {
public:
    enum class Kind { network, httpStatus, unreadableAnswer };
    GeocoderError(Kind kind, const QString& message);
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

// One search in flight. Exactly one of `finished` and `failed` follows, unless it is
// cancelled first: a cancelled search reports nothing.
class GeocoderSearch : public QObject {
    Q_OBJECT
public:
    explicit GeocoderSearch(QNetworkReply* reply, QObject* parent = nullptr);
    ~GeocoderSearch() override;
    void cancel();

signals:
    void finished(QList<wl::POIMapSearchResult> results);
    void failed(QString message);

private:
    void replyFinished();
    QPointer<QNetworkReply> m_reply;
    bool m_tooLarge = false;
};

// A client of a Nominatim-compatible geocoder: a query text and, when the map has shown
// one, the visible region as a preference (places outside it are still found). Requests go
// to the configured search URL only, with the application's User-Agent; the answer is
// decoded strictly and places without a valid position are refused with the answer.
class NominatimGeocoder : public QObject {
    Q_OBJECT
public:
    static QString defaultEndpoint();
    static constexpr int resultLimit = 20;

    explicit NominatimGeocoder(QObject* parent = nullptr);

    // The search URL; false (unchanged) for one that is not http or https with a host.
    bool setEndpoint(const QUrl& endpoint);
    QUrl endpoint() const { return m_endpoint; }

    QUrl requestUrl(const QString& query, const std::optional<GeoRegion>& region) const;
    // The caller owns the search; deleting it cancels it.
    GeocoderSearch* search(const QString& query, const std::optional<GeoRegion>& region);

    // The places of an answer (a JSON array of places), in the answer's order; a fresh id each.
    static QList<POIMapSearchResult> parseResults(const QByteArray& answer);
    // The category of an OpenStreetMap tag ("amenity", "fuel"), if it has one.
    static std::optional<PointOfInterestCategory> categoryForTag(const QString& key, const QString& value);

private:
    QNetworkAccessManager* m_network;
    QUrl m_endpoint;
};

} // namespace wl
