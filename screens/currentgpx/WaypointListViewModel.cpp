#include "screens/currentgpx/WaypointListViewModel.h"

#include "platform/CLocale.h"
#include "platform/UuidText.h"
#include "screens/common/MapRecords.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QCollator>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace wl {

namespace {

const QString unnamedWaypointName = QStringLiteral("Unnamed");
const QString defaultWaypointSymbol = QStringLiteral("Waypoint");
const QString loadFailurePrefix = QStringLiteral("Failed to load waypoints: ");

constexpr QStringView gpx11Namespace = u"http://www.topografix.com/GPX/1/1";
constexpr QStringView gpx10Namespace = u"http://www.topografix.com/GPX/1/0";

// The prefixes the file binds to the GPX namespace, as a pattern of alternatives each
// followed by its colon; empty when it binds none. A navigator writes no prefix, but a
// file another program wrote may name its elements g:wpt, g:name ...
QString gpxPrefixes(const QString& text)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"re(\sxmlns:([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    QStringList prefixes;
    QRegularExpressionMatchIterator matches = declaration.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView uri = match.capturedView(2).isNull() ? match.capturedView(3) : match.capturedView(2);
        if (uri == gpx11Namespace || uri == gpx10Namespace) {
            const QString prefix = QRegularExpression::escape(match.captured(1)) + u':';
            if (!prefixes.contains(prefix))
                prefixes.append(prefix);
        }
    }
    return prefixes.join(u'|');
}

// The GPX element `local` under no prefix or one of `prefixes`; the first group holds the
// prefix written, which its end tag repeats.
QString element(QStringView local, const QString& prefixes)
{
    return QStringLiteral("<(") + (prefixes.isEmpty() ? QString() : QStringLiteral("(?:") + prefixes + u')' + u'?')
        + u')' + local.toString();
}

// The content group is lazy and dot matches line breaks, so a waypoint ends at the first
// end tag of a waypoint after its start tag and matches never overlap.
QRegularExpression waypointPattern(const QString& prefixes)
{
    return QRegularExpression(element(u"wpt", prefixes)
            + QString::fromLatin1(R"re(\s+lat="([^"]+)"\s+lon="([^"]+)"[^>]*>(.*?)</\1wpt>)re"),
        QRegularExpression::DotMatchesEverythingOption);
}

QRegularExpression textPattern(QStringView local, const QString& prefixes)
{
    return QRegularExpression(element(local, prefixes) + QStringLiteral(">([^<]+)</\\1") + local.toString() + u'>');
}

std::optional<QString> textOf(const QRegularExpression& pattern, const QString& content)
{
    const QRegularExpressionMatch match = pattern.match(content);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

std::optional<char32_t> referencedCharacter(QStringView reference)
{
    if (reference == u"amp")
        return U'&';
    if (reference == u"lt")
        return U'<';
    if (reference == u"gt")
        return U'>';
    if (reference == u"quot")
        return U'"';
    if (reference == u"apos")
        return U'\'';
    if (reference.size() < 2 || reference.front() != u'#')
        return std::nullopt;
    const bool hex = reference.at(1) == u'x';
    const QStringView digits = reference.sliced(hex ? 2 : 1);
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, hex ? 16 : 10);
    // XML's Char production: no NUL, no surrogates, nothing past the last code point.
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

} // namespace

WaypointListViewModel::WaypointListViewModel(QObject* parent)
    : QObject(parent)
{
}

void WaypointListViewModel::setProvider(std::shared_ptr<const GPXDataProvider> provider)
{
    m_gpxProvider = std::move(provider);
    // Whatever is still fetching belongs to the previous source; it must not publish.
    ++m_loadGeneration;
    setLoading(false);
    if (!m_gpxProvider) {
        setWaypoints({});
        setErrorMessage(std::nullopt);
    }
}

void WaypointListViewModel::setProviderFrom(QObject* tripList)
{
    const auto* trips = qobject_cast<TripListViewModel*>(tripList);
    setProvider(trips ? trips->makeGPXProvider() : nullptr);
}

void WaypointListViewModel::requestLoad()
{
    [](QPointer<WaypointListViewModel> self) -> QCoro::Task<> {
        co_await self->loadWaypoints();
        if (self)
            emit self->loadFinished();
    }(this);
}

void WaypointListViewModel::retry()
{
    loadWaypoints();
}

void WaypointListViewModel::showOnMapIn(QObject* mapObject) const
{
    if (auto* map = qobject_cast<MapViewModel*>(mapObject))
        map->showWaypoints(showOnMap());
}

void WaypointListViewModel::focusOnMap(QObject* mapObject, const QString& waypointId) const
{
    const std::optional<QUuid> id = parseUuid(waypointId);
    auto* map = qobject_cast<MapViewModel*>(mapObject);
    if (map && id)
        map->focusWaypoint(*id);
}

QVariantMap WaypointListViewModel::waypointValues(const QString& waypointId) const
{
    return m_model.rowValues(m_model.rowOf(waypointId));
}

QCoro::Task<> WaypointListViewModel::loadWaypoints()
{
    const std::shared_ptr<const GPXDataProvider> provider = m_gpxProvider;
    if (!provider) {
        setWaypoints({});
        co_return;
    }
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    setErrorMessage(std::nullopt);

    const QPointer<WaypointListViewModel> self(this);
    std::optional<QByteArray> data;
    std::optional<QString> failure;
    try {
        data = co_await provider->currentGPXData();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != m_loadGeneration)
        co_return;

    if (failure) {
        setErrorMessage(loadFailurePrefix + *failure);
        setWaypoints({});
    } else {
        setWaypoints(data ? scanWaypoints(*data) : QList<CurrentGPXWaypoint>());
    }
    setLoading(false);
}

QList<WaypointAnnotation> WaypointListViewModel::showOnMap() const
{
    QList<WaypointAnnotation> annotations;
    annotations.reserve(waypoints().size());
    for (const CurrentGPXWaypoint& waypoint : waypoints()) {
        annotations.append(WaypointAnnotation {
            .id = waypoint.id,
            .name = waypoint.name,
            .coordinate = waypoint.coordinate,
            .symbol = waypoint.symbol,
            .sfSymbol = WaypointSymbolRegistry::sfSymbolName(waypoint.symbol),
            .isHighlighted = false,
        });
    }
    return annotations;
}

QList<CurrentGPXWaypoint> WaypointListViewModel::scanWaypoints(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return {};

    QList<CurrentGPXWaypoint> result;
    const QString prefixes = gpxPrefixes(text);
    const QRegularExpression namePattern = textPattern(u"name", prefixes);
    const QRegularExpression symbolPattern = textPattern(u"sym", prefixes);
    QRegularExpressionMatchIterator matches = waypointPattern(prefixes).globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const std::optional<double> latitude = parseDouble(match.capturedView(2));
        const std::optional<double> longitude = parseDouble(match.capturedView(3));
        if (!latitude || !longitude)
            continue;
        const QString content = match.captured(4);
        // The scan works on the file's text, where "&" is written "&amp;"; the list shows
        // the name the rider gave, so references are turned back into characters.
        const QString name = decodeCharacterReferences(textOf(namePattern, content).value_or(unnamedWaypointName));
        const QString symbol = textOf(symbolPattern, content).value_or(defaultWaypointSymbol);
        const Coordinate coordinate { *latitude, *longitude };
        result.append(CurrentGPXWaypoint {
            .id = QUuid::createUuid(),
            .name = name,
            .coordinate = coordinate,
            .symbol = symbol,
            .originalName = name,
            .originalCoordinate = coordinate,
            .originalSymbol = symbol,
        });
    }

    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        result.begin(), result.end(), [&collator](const CurrentGPXWaypoint& a, const CurrentGPXWaypoint& b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return result;
}

QString WaypointListViewModel::decodeCharacterReferences(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype ampersand = text.indexOf(u'&', position);
        if (ampersand < 0) {
            decoded.append(QStringView(text).sliced(position));
            break;
        }
        decoded.append(QStringView(text).sliced(position, ampersand - position));
        const qsizetype semicolon = text.indexOf(u';', ampersand + 1);
        const std::optional<char32_t> character = semicolon < 0
            ? std::nullopt
            : referencedCharacter(QStringView(text).sliced(ampersand + 1, semicolon - ampersand - 1));
        if (!character) {
            decoded.append(u'&');
            position = ampersand + 1;
            continue;
        }
        decoded.append(QString::fromUcs4(&*character, 1));
        position = semicolon + 1;
    }
    return decoded;
}

void WaypointListViewModel::setWaypoints(QList<CurrentGPXWaypoint> waypoints)
{
    m_model.setWaypoints(std::move(waypoints));
    emit waypointsChanged();
    if (!m_selected)
        return;
    std::optional<CurrentGPXWaypoint> again;
    for (const CurrentGPXWaypoint& waypoint : this->waypoints()) {
        if (waypoint.id == m_selected->id) {
            again = waypoint;
            break;
        }
    }
    if (!again) {
        for (const CurrentGPXWaypoint& waypoint : this->waypoints()) {
            if (waypoint.name == m_selected->name && waypoint.coordinate == m_selected->coordinate
                && waypoint.symbol == m_selected->symbol) {
                again = waypoint;
                break;
            }
        }
    }
    setSelected(std::move(again));
}

QString WaypointListViewModel::selectedWaypointId() const
{
    return m_selected ? uuidText(m_selected->id) : QString();
}

QVariantMap WaypointListViewModel::selectedWaypointValues() const
{
    return m_selected ? waypointValues(uuidText(m_selected->id)) : QVariantMap();
}

void WaypointListViewModel::selectWaypoint(const QString& waypointId)
{
    const int row = m_model.rowOf(waypointId);
    setSelected(row >= 0 ? std::optional(waypoints().at(row)) : std::nullopt);
}

void WaypointListViewModel::clearSelection()
{
    setSelected(std::nullopt);
}

void WaypointListViewModel::setSelected(std::optional<CurrentGPXWaypoint> waypoint)
{
    if (m_selected == waypoint)
        return;
    m_selected = std::move(waypoint);
    emit selectedWaypointChanged();
}

void WaypointListViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void WaypointListViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace wl
