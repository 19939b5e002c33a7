/*
 * Turns a place query into an HTTP request to a Nominatim search service and the JSON answer into
 * a list of results. search() builds the URL and headers and hands the running reply to a new
 * GeocoderSearch. When the reply ends, replyFinished() checks size, HTTP status and transport
 * error in that order, then has parseResults() decode the body. Decoding errors are turned into
 * GeocoderError on the way up, and the search reports those through its failed signal. A set
 * m_reply marks that an outcome is still due, so finishing and cancelling both clear it before
 * doing anything else.
 */
#include "screens/map/NominatimGeocoder.h"

#include "platform/CLocale.h"
#include "platform/StrictJson.h"
#include "screens/map/MapTileLoader.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>

namespace wl {

namespace {

// Qt applies this to stalls, not to the whole download: the reply is aborted once no bytes have
// moved for 20 seconds, so a slow answer that keeps arriving is not cut off.
constexpr int transferTimeoutMs = 20000;
// Answers are a few kilobytes; anything far larger is no geocoder answer.
constexpr qint64 maximumAnswerBytes = 4 * 1024 * 1024;

// Throws JsonDecodeError, which parseResults() catches and rewraps, so a single bad coordinate
// refuses the whole answer.
double coordinateNumber(const QJsonObject& place, const QString& key)
{
    // Nominatim writes coordinates as texts; a number is accepted as well.
    const QJsonValue value = place.value(key);
    std::optional<double> number;
    if (value.isString())
        number = parseDouble(value.toString());
    else if (value.isDouble())
        number = value.toDouble();
    // Also reached for a missing key: its value is undefined, neither text nor number, and leaves
    // the optional empty.
    if (!number)
        throw JsonDecodeError(QStringLiteral("\"%1\" is not a number").arg(key));
    return *number;
}

} // namespace

// The text is stored as UTF-8 in the base class and message() decodes it the same way, so
// non-ASCII characters survive the round trip.
GeocoderError::GeocoderError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

GeocoderSearch::GeocoderSearch(QNetworkReply* reply, QObject* parent)
    : QObject(parent)
    , m_reply(reply)
{
    // The network manager owns a new reply; taking it over ties its lifetime to this search.
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::finished, this, &GeocoderSearch::replyFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Stops an oversized download while it is still running, at the first progress report
        // above 4194304 bytes, instead of buffering all of it.
        if (received > maximumAnswerBytes && m_reply) {
            // Must be set before abort(), which emits the reply's finished signal at once:
            // replyFinished() runs inside that call and needs the flag to tell this abort from a
            // network error.
            m_tooLarge = true;
            m_reply->abort();
        }
    });
}

GeocoderSearch::~GeocoderSearch()
{
    cancel();
}

// Can be called repeatedly and after the search has ended; without a reply it does nothing.
void GeocoderSearch::cancel()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared and disconnected before the abort, because abort() emits finished synchronously and
    // would otherwise have replyFinished() report a failure for a search that was cancelled.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void GeocoderSearch::replyFinished()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared before any signal goes out, so a cancel() from a receiving slot finds nothing left
    // to abort.
    m_reply = nullptr;
    // Deferred deletion, since this runs inside a signal of the reply itself; the reply stays
    // readable for the rest of the function.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    try {
        // Comes first because the abort for size also sets an error on the reply, which would be
        // reported as an unreachable service.
        if (m_tooLarge)
            throw GeocoderError(GeocoderError::Kind::unreadableAnswer,
                QStringLiteral("The place search service sent an answer that is too large."));
        // Qt sets a reply error for these statuses too, so this has to precede the error check to
        // keep the status in the message. Without any HTTP response the attribute is empty, status
        // is 0 and the next check decides.
        if (status >= 400)
            throw GeocoderError(GeocoderError::Kind::httpStatus,
                QStringLiteral("The place search service answered with HTTP status %1.").arg(status));
        if (reply->error() != QNetworkReply::NoError)
            throw GeocoderError(GeocoderError::Kind::network,
                QStringLiteral("The place search service could not be reached: %1").arg(reply->errorString()));
        // Asks for one byte more than allowed: a result of 4194305 bytes proves the answer is over
        // the limit, while one of exactly 4194304 still passes.
        const QByteArray answer = reply->read(maximumAnswerBytes + 1);
        if (answer.size() > maximumAnswerBytes)
            throw GeocoderError(GeocoderError::Kind::unreadableAnswer,
                QStringLiteral("The place search service sent an answer that is too large."));
        QList<POIMapSearchResult> results = NominatimGeocoder::parseResults(answer);
        emit finished(std::move(results));
    } catch (const GeocoderError& error) {
        emit failed(error.message());
    }
}

QString NominatimGeocoder::defaultEndpoint()
{
    return QStringLiteral("https://nominatim.openstreetmap.org/search");
}

NominatimGeocoder::NominatimGeocoder(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_endpoint(defaultEndpoint())
{
}

bool NominatimGeocoder::setEndpoint(const QUrl& endpoint)
{
    if (!endpoint.isValid() || endpoint.host().isEmpty()
        || (endpoint.scheme() != QLatin1String("http") && endpoint.scheme() != QLatin1String("https")))
        return false;
    // Affects later searches only; a running one keeps the URL it was started with.
    m_endpoint = endpoint;
    return true;
}

QUrl NominatimGeocoder::requestUrl(const QString& query, const std::optional<GeoRegion>& region) const
{
    QUrl url = m_endpoint;
    // Starts from the endpoint's own query, so parameters configured there are kept and the search
    // parameters are appended to them.
    QUrlQuery parameters(url);
    parameters.addQueryItem(QStringLiteral("q"), query);
    parameters.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    parameters.addQueryItem(QStringLiteral("limit"), QString::number(resultLimit));
    // An unusable region is left out rather than refused: the search still runs, just without a
    // preferred area.
    if (region && isValidGeoPoint(region->centre) && std::isfinite(region->latitudeSpan)
        && std::isfinite(region->longitudeSpan)) {
        // Half the span goes to each side of the centre, cut at the limits of the coordinate
        // range. A centre latitude of 85 with a span of 20 gives 75 to the south and 95, cut to
        // 90, to the north.
        const double west = std::max(-180.0, region->centre.longitude - region->longitudeSpan / 2);
        const double east = std::min(180.0, region->centre.longitude + region->longitudeSpan / 2);
        const double south = std::max(-90.0, region->centre.latitude - region->latitudeSpan / 2);
        const double north = std::min(90.0, region->centre.latitude + region->latitudeSpan / 2);
        // Two opposite corners with longitude before latitude: west, north, then east, south.
        parameters.addQueryItem(QStringLiteral("viewbox"),
            QStringLiteral("%1,%2,%3,%4")
                .arg(cformat("%.6f", west), cformat("%.6f", north), cformat("%.6f", east), cformat("%.6f", south)));
    }
    url.setQuery(parameters);
    return url;
}

// The returned search has no parent, so it lives until the caller deletes it. Its signals come
// later from the event loop, which leaves time to connect to them.
GeocoderSearch* NominatimGeocoder::search(const QString& query, const std::optional<GeoRegion>& region)
{
    QNetworkRequest request(requestUrl(query, region));
    request.setHeader(QNetworkRequest::UserAgentHeader, MapTileLoader::userAgent());
    request.setRawHeader("Accept", "application/json");
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    return new GeocoderSearch(m_network->get(request));
}

// Throws GeocoderError, the one type replyFinished() catches, for anything it cannot decode. An
// empty array is a valid answer and gives an empty list.
QList<POIMapSearchResult> NominatimGeocoder::parseResults(const QByteArray& answer)
{
    try {
        const QJsonArray places = json::parseArray(answer);
        QList<POIMapSearchResult> results;
        for (const QJsonValue& value : places) {
            if (!value.isObject())
                throw JsonDecodeError(QStringLiteral("a place is not an object"));
            const QJsonObject place = value.toObject();
            const double latitude = coordinateNumber(place, QStringLiteral("lat"));
            const double longitude = coordinateNumber(place, QStringLiteral("lon"));
            if (!isValidGeoPoint({ latitude, longitude }))
                throw JsonDecodeError(QStringLiteral("a place has no valid position"));
            POIMapSearchResult result;
            // Kept apart from result.name so that the "Unknown" placeholder is not compared with
            // the address below: a nameless place keeps its full display name as subtitle.
            const QString name = json::optionalString(place, QStringLiteral("name")).value_or(QString()).trimmed();
            result.name = name.isEmpty() ? QStringLiteral("Unknown") : name;
            // With the name "Old Mill", the display name "Old Mill, River Road, Town" becomes
            // "River Road, Town"; the 2 skips the comma and the space. A display name equal to the
            // name leaves no address, and the subtitle stays unset.
            QString address = json::optionalString(place, QStringLiteral("display_name")).value_or(QString());
            // The display name repeats the place's name in front of its address.
            if (!name.isEmpty() && address.startsWith(name + QLatin1String(", ")))
                address = address.mid(name.size() + 2);
            else if (address == name)
                address.clear();
            address.replace(QLatin1Char('\n'), QLatin1String(", "));
            address = address.trimmed();
            if (!address.isEmpty())
                result.subtitle = address;
            result.coordinate = { latitude, longitude };
            // "category" in the jsonv2 form, "class" in the older json form.
            std::optional<QString> key = json::optionalString(place, QStringLiteral("category"));
            if (!key)
                key = json::optionalString(place, QStringLiteral("class"));
            const std::optional<QString> type = json::optionalString(place, QStringLiteral("type"));
            // Both halves of the tag are needed; otherwise the category stays unset and the place
            // is still listed.
            if (key && type)
                result.category = categoryForTag(*key, *type);
            results.append(result);
        }
        return results;
    } catch (const JsonDecodeError& error) {
        throw GeocoderError(GeocoderError::Kind::unreadableAnswer,
            QStringLiteral("The place search service sent an answer that could not be read (%1).")
                .arg(error.message()));
    }
}

// Tries the exact tag first and falls back on the key alone: "shop=bakery" is a bakery,
// "shop=shoes" a store, and "amenity=bench" has no category. With the fallback first, every shop
// would end up as a store.
std::optional<PointOfInterestCategory> NominatimGeocoder::categoryForTag(const QString& key, const QString& value)
{
    using C = PointOfInterestCategory;
    // Built once, on the first call. Keys are matched case-sensitively in the form key=value, the
    // same form the lookup joins.
    static const QHash<QString, C> tags {
        { QStringLiteral("amenity=fuel"), C::gasStation },
        { QStringLiteral("amenity=charging_station"), C::evCharger },
        { QStringLiteral("amenity=restaurant"), C::restaurant },
        { QStringLiteral("amenity=fast_food"), C::restaurant },
        { QStringLiteral("amenity=cafe"), C::cafe },
        { QStringLiteral("amenity=bar"), C::nightlife },
        { QStringLiteral("amenity=pub"), C::nightlife },
        { QStringLiteral("amenity=nightclub"), C::nightlife },
        { QStringLiteral("amenity=parking"), C::parking },
        { QStringLiteral("amenity=motorcycle_parking"), C::parking },
        { QStringLiteral("amenity=hospital"), C::hospital },
        { QStringLiteral("amenity=clinic"), C::hospital },
        { QStringLiteral("amenity=pharmacy"), C::pharmacy },
        { QStringLiteral("amenity=police"), C::police },
        { QStringLiteral("amenity=fire_station"), C::fireStation },
        { QStringLiteral("amenity=post_office"), C::postOffice },
        { QStringLiteral("amenity=bank"), C::bank },
        { QStringLiteral("amenity=atm"), C::atm },
        { QStringLiteral("amenity=toilets"), C::restroom },
        { QStringLiteral("amenity=school"), C::school },
        { QStringLiteral("amenity=university"), C::university },
        { QStringLiteral("amenity=college"), C::university },
        { QStringLiteral("amenity=library"), C::library },
        { QStringLiteral("amenity=cinema"), C::movieTheater },
        { QStringLiteral("amenity=theatre"), C::theater },
        { QStringLiteral("amenity=car_rental"), C::carRental },
        { QStringLiteral("amenity=bus_station"), C::publicTransport },
        { QStringLiteral("amenity=ferry_terminal"), C::publicTransport },
        { QStringLiteral("tourism=hotel"), C::hotel },
        { QStringLiteral("tourism=motel"), C::hotel },
        { QStringLiteral("tourism=guest_house"), C::hotel },
        { QStringLiteral("tourism=hostel"), C::hotel },
        { QStringLiteral("tourism=camp_site"), C::campground },
        { QStringLiteral("tourism=caravan_site"), C::campground },
        { QStringLiteral("tourism=museum"), C::museum },
        { QStringLiteral("tourism=zoo"), C::zoo },
        { QStringLiteral("tourism=aquarium"), C::aquarium },
        { QStringLiteral("tourism=theme_park"), C::amusementPark },
        { QStringLiteral("leisure=park"), C::park },
        { QStringLiteral("leisure=marina"), C::marina },
        { QStringLiteral("leisure=stadium"), C::stadium },
        { QStringLiteral("leisure=fitness_centre"), C::fitnessCenter },
        { QStringLiteral("natural=beach"), C::beach },
        { QStringLiteral("boundary=national_park"), C::nationalPark },
        { QStringLiteral("shop=bakery"), C::bakery },
        { QStringLiteral("shop=supermarket"), C::foodMarket },
        { QStringLiteral("shop=greengrocer"), C::foodMarket },
        { QStringLiteral("shop=laundry"), C::laundry },
        { QStringLiteral("shop=dry_cleaning"), C::laundry },
        { QStringLiteral("craft=brewery"), C::brewery },
        { QStringLiteral("craft=winery"), C::winery },
        { QStringLiteral("aeroway=aerodrome"), C::airport },
        { QStringLiteral("railway=station"), C::publicTransport },
        { QStringLiteral("railway=halt"), C::publicTransport },
        { QStringLiteral("highway=bus_stop"), C::publicTransport },
    };
    const auto found = tags.constFind(key + QLatin1Char('=') + value);
    if (found != tags.constEnd())
        return *found;
    if (key == QLatin1String("shop"))
        return C::store;
    if (key == QLatin1String("public_transport"))
        return C::publicTransport;
    return std::nullopt;
}

} // namespace wl
