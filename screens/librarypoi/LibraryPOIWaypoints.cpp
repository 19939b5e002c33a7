/*
 * Turns the points of a POI package into the records that lists, detail views and the map use, and
 * into a draft for editing. Package points pass through parsedPOIWaypoint, which resolves the
 * symbol and the picture and sound files; the result then feeds annotation for the map and
 * waypointValue for the views. The draft is built straight from the package point instead, so it
 * keeps values the display record changes. Nothing is kept between calls; focusMap alone alters an
 * object passed to it.
 */
#include "screens/librarypoi/LibraryPOIWaypoints.h"

#include "screens/map/MapViewModel.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantList>

namespace wl::LibraryPOIWaypoints {

namespace {

// The file of a picture or sound of the package, joined as its path is written: a path that
// climbs out of the package gives none, but a file there that is a link leading out of it (to
// another file, to a device) is kept, so that the screen showing or playing it refuses it
// through the guarded read with the reason, instead of the file vanishing without a word.
std::optional<QUrl> assetURL(const POIPackage& package, const std::optional<QString>& relativePath)
{
    if (!relativePath)
        return std::nullopt;
    // The package's own answer wins; the checks below run only for a path it gave no URL for.
    if (std::optional<QUrl> inside = package.assetURL(*relativePath))
        return inside;
    const QString& written = *relativePath;
    // QDir::filePath returns an absolute name unchanged, so a leading slash would drop the package
    // folder from the result.
    if (!package.url.isLocalFile() || written.isEmpty() || written.startsWith(u'/') || written.contains(QChar(0))
        || written.contains(u'\\'))
        return std::nullopt;
    // Whole path parts are compared, not substrings: "photos/../a.jpg" gives none, while
    // "photos/..a.jpg" passes. Empty parts are skipped, so "photos//a.jpg" passes too.
    for (const QStringView part : QStringView(written).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..")
            return std::nullopt;
    }
    // Only the text of the path has been checked by now; whether the file exists is left to
    // whoever opens it.
    return QUrl::fromLocalFile(QDir(package.url.toLocalFile()).filePath(written));
}

QVariant optionalText(const std::optional<QString>& text)
{
    // An unset text becomes an invalid QVariant, which QML sees as undefined, while a set but
    // empty text stays an empty string.
    return text ? QVariant(*text) : QVariant();
}

QVariant optionalURL(const std::optional<QUrl>& url)
{
    return url ? QVariant(*url) : QVariant();
}

} // namespace

SymbolDisplay packageSymbolDisplay(
    const POIPackageSymbolReference& symbol, const POIPackage& package, const SymbolSources& sources)
{
    SymbolDisplay display;
    // Name and picture are filled independently, so a symbol whose picture can't be found still
    // keeps its name.
    switch (symbol.kind()) {
    case POIPackageSymbolReference::Kind::garminStandard: {
        const QString name = symbol.standardName().value_or(QString()).trimmed();
        // A name of spaces only counts as no symbol: both fields stay unset, and parsedPOIWaypoint
        // then attaches none.
        if (name.isEmpty())
            break;
        display.symbolName = name;
        if (sources.registry)
            display.symbolImageURL = sources.registry->imageURLForSymbolName(name);
        break;
    }
    case POIPackageSymbolReference::Kind::libraryCustom: {
        display.symbolName = symbol.encoded();
        if (const auto id = symbol.customSymbolId(); id && !sources.customSymbolsDirectory.isEmpty()) {
            const QUrl png = CustomSymbolStore::pngURL(sources.customSymbolsDirectory, *id);
            // The URL is built from the id alone, so the file is looked up first and a missing
            // picture leaves the field unset.
            if (QFileInfo(png.toLocalFile()).isFile())
                display.symbolImageURL = png;
        }
        break;
    }
    case POIPackageSymbolReference::Kind::packageEmbedded: {
        const QString fileName = symbol.packageFileName().value_or(QString());
        // Only the last suffix is dropped: "flag.red.png" gives "flag.red". A name such as ".png"
        // has an empty base, and then the full file name is used.
        const QString base = QFileInfo(fileName).completeBaseName();
        display.symbolName = WaypointSymbolRegistry::packageReferencePrefix() + (base.isEmpty() ? fileName : base);
        display.symbolImageURL = package.symbolFileURL(symbol);
        break;
    }
    }
    return display;
}

ParsedPOIWaypoint parsedPOIWaypoint(
    const POIPackageWaypoint& waypoint, const POIPackage& package, const SymbolSources& sources)
{
    ParsedPOIWaypoint parsed(waypoint.id);
    parsed.name = waypoint.name;
    parsed.coordinate = waypoint.coordinate;
    // This records that a distance is stored at all, even 0, whereas the distance below is filled
    // only when it is above 0.
    parsed.hasProximityAlert = waypoint.proximityDistanceMeters.has_value();
    // The limit is applied before narrowing to 16 bits: 70000 becomes 65535, where a bare cast
    // would wrap it to 4464.
    if (waypoint.proximityDistanceMeters && *waypoint.proximityDistanceMeters > 0)
        parsed.proximityDistanceMeters = quint16(qMin<qint64>(*waypoint.proximityDistanceMeters, 0xFFFF));
    parsed.comment = waypoint.comment;

    const SymbolDisplay display = packageSymbolDisplay(waypoint.symbol, package, sources);
    // A symbol object is made only when there is a name or a picture to put in it.
    if (display.symbolName || display.symbolImageURL) {
        QExplicitlySharedDataPointer<GPIPointSymbol> symbol(new GPIPointSymbol);
        symbol->name = display.symbolName;
        symbol->imageURL = display.symbolImageURL;
        parsed.setSymbol(std::move(symbol));
    }

    const std::optional<QUrl> image = assetURL(package, waypoint.imageRelativePath);
    const std::optional<QUrl> audio = assetURL(package, waypoint.audioRelativePath);
    const bool hasDescription = waypoint.description && !waypoint.description->isEmpty();
    // The details are touched only when there is something to store; an empty description counts
    // as none.
    if (image || audio || hasDescription) {
        GPIPointDetails& details = parsed.editDetails();
        if (image)
            details.images.append(*image);
        details.audioURL = audio;
        if (hasDescription)
            details.poiDescription = GPIPOIDescription { *waypoint.description, std::nullopt };
    }
    return parsed;
}

QList<ParsedPOIWaypoint> parsedPOIWaypoints(const POIPackage& package, const SymbolSources& sources)
{
    QList<ParsedPOIWaypoint> waypoints;
    // Records keep the package's order, one for each point.
    waypoints.reserve(package.waypoints.size());
    for (const POIPackageWaypoint& waypoint : package.waypoints)
        waypoints.append(parsedPOIWaypoint(waypoint, package, sources));
    return waypoints;
}

// Unlike the display record, the draft keeps the distance unclamped, the symbol in its encoded
// form and an empty description as it is.
GeneratePOIEntry generatePOIEntry(const POIPackageWaypoint& waypoint, const POIPackage& package)
{
    GeneratePOIEntry entry;
    entry.id = waypoint.id;
    entry.isIncluded = true;
    entry.name = waypoint.name;
    entry.coordinate = waypoint.coordinate;
    entry.kind = POIPointKind::waypoint;
    entry.symbol = waypoint.symbol.encoded();
    // A missing distance gives the alert off with 500 filled in; a stored 0 gives the alert off
    // with 0 kept; 300 gives it on at 300.
    entry.proximityAlertEnabled = waypoint.proximityDistanceMeters && *waypoint.proximityDistanceMeters >= 1;
    entry.proximityAlertDistanceMeters = waypoint.proximityDistanceMeters.value_or(500);
    entry.comment = waypoint.comment;
    entry.poiDescription = waypoint.description;
    entry.imageURL = assetURL(package, waypoint.imageRelativePath);
    entry.audioURL = assetURL(package, waypoint.audioRelativePath);
    return entry;
}

POIAnnotation annotation(const ParsedPOIWaypoint& waypoint)
{
    return POIAnnotation { waypoint.id, waypoint.name, waypoint.coordinate,
        WaypointSymbolRegistry::sfSymbolName(waypoint.symbolName().value_or(QString())), waypoint.symbolImageURL() };
}

QList<POIAnnotation> annotations(const QList<ParsedPOIWaypoint>& waypoints)
{
    QList<POIAnnotation> result;
    result.reserve(waypoints.size());
    for (const ParsedPOIWaypoint& waypoint : waypoints)
        result.append(annotation(waypoint));
    return result;
}

void focusMap(MapViewModel& map, const Coordinate& coordinate)
{
    const GeoRegion region { GeoPoint { coordinate.latitude, coordinate.longitude }, focusSpanDegrees, focusSpanDegrees };
    // The same region goes to both calls, so the remembered region matches the place the
    // half-second flight ends at.
    map.setLastKnownRegion(region);
    MapViewModel::CameraPosition camera;
    camera.region = region;
    camera.animated = true;
    camera.animationSeconds = 0.5;
    map.setCameraPosition(camera);
}

QVariantMap waypointValue(const ParsedPOIWaypoint& waypoint)
{
    QVariantMap value;
    // Upper case without braces, the form POIAreaController::fileRows uses for its ids too;
    // comparing it as text with a plain toString would fail.
    value[QStringLiteral("id")] = waypoint.id.toString(QUuid::WithoutBraces).toUpper();
    value[QStringLiteral("name")] = waypoint.name;
    value[QStringLiteral("latitude")] = waypoint.coordinate.latitude;
    value[QStringLiteral("longitude")] = waypoint.coordinate.longitude;
    value[QStringLiteral("hasProximityAlert")] = waypoint.hasProximityAlert;
    value[QStringLiteral("proximityDistanceMeters")]
        = waypoint.proximityDistanceMeters ? QVariant(int(*waypoint.proximityDistanceMeters)) : QVariant();
    value[QStringLiteral("symbolName")] = optionalText(waypoint.symbolName());
    value[QStringLiteral("symbolImageURL")] = optionalURL(waypoint.symbolImageURL());
    value[QStringLiteral("comment")] = waypoint.comment ? QVariant(*waypoint.comment) : QVariant();
    const auto& description = waypoint.poiDescription();
    value[QStringLiteral("description")] = description ? QVariant(description->text) : QVariant();
    value[QStringLiteral("descriptionURL")] = description ? optionalText(description->url) : QVariant();
    QVariantList images;
    for (const QUrl& image : waypoint.images())
        images.append(image);
    // The list is set even when empty, so a view can count it without checking for undefined.
    value[QStringLiteral("images")] = images;
    value[QStringLiteral("audioURL")] = optionalURL(waypoint.audioURL());
    // Address and contact get a key only when present, whereas the single values above always have
    // their key, with an invalid value when unset.
    if (const auto& address = waypoint.address()) {
        value[QStringLiteral("address")] = QVariantMap { { QStringLiteral("street"), optionalText(address->street) },
            { QStringLiteral("houseNumber"), optionalText(address->houseNumber) },
            { QStringLiteral("postalCode"), optionalText(address->postalCode) },
            { QStringLiteral("city"), optionalText(address->city) },
            { QStringLiteral("state"), optionalText(address->state) },
            { QStringLiteral("country"), optionalText(address->country) } };
    }
    if (const auto& contact = waypoint.contact()) {
        value[QStringLiteral("contact")] = QVariantMap { { QStringLiteral("phone"), optionalText(contact->phone) },
            { QStringLiteral("phone2"), optionalText(contact->phone2) },
            { QStringLiteral("fax"), optionalText(contact->fax) },
            { QStringLiteral("email"), optionalText(contact->email) },
            { QStringLiteral("link"), optionalText(contact->link) } };
    }
    return value;
}

} // namespace wl::LibraryPOIWaypoints
