#include "screens/poi/GeneratePOIRows.h"

#include "platform/SafePath.h"
#include "platform/XmlEventReader.h"
#include "symbols/WaypointSymbolCatalogue.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace wl::GeneratePOIRows {

namespace {

// How deep a point's fields may nest, as a GPX reader allows.
constexpr int maximumFieldDepth = 512;

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// A link target as a file: a URL with a scheme must be a file URL; anything else is a path
// taken literally below the folder (percent signs stay as they are).
std::optional<QUrl> resolveTarget(const QString& target, const QString& assetFolder)
{
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        // A one-letter scheme is a drive letter of a Windows path, not a URL.
        if (url.scheme().size() > 1) {
            if (url.isLocalFile())
                return url;
            return std::nullopt;
        }
    }
    return QUrl::fromLocalFile(assetFolder + u'/' + target);
}

struct PointLinks {
    LinkedAssets assets;
    QList<RefusedLink> refused;
};

PointLinks pointLinks(const QString& pointName, const std::optional<QString>& linkText, const QString& assetFolder,
    const QStringList& readableFolders)
{
    PointLinks result;
    if (!linkText || linkText->isEmpty())
        return result;
    for (const QString& target : linkHrefs(*linkText)) {
        const QString lower = target.toLower();
        const bool isImage = lower.endsWith(u".jpg") || lower.endsWith(u".jpeg");
        const bool isAudio
            = lower.contains(u"tourguide") && (lower.endsWith(u".mp3") || lower.endsWith(u".wav"));
        std::optional<QUrl>& slot = isImage ? result.assets.imageURL : result.assets.audioURL;
        if ((!isImage && !isAudio) || slot)
            continue;
        const std::optional<QUrl> url = resolveTarget(target, assetFolder);
        if (!url)
            continue;
        if (!isInsideAny(*url, readableFolders)) {
            // The file is not read: a GPX file must not reach files beside its folder by a
            // ".." step, an absolute URL or a symbolic link. A later link may fill the slot.
            result.refused.append(RefusedLink { QUuid(), pointName, target, *url, isAudio });
            continue;
        }
        slot = url;
    }
    return result;
}

GeneratePOIEntry makeRow(QString name, POIPointKind kind, const Coordinate& coordinate, QString symbol,
    const std::optional<QString>& comment, const std::optional<QString>& description, const LinkedAssets& assets)
{
    GeneratePOIEntry row;
    row.name = std::move(name);
    row.kind = kind;
    row.coordinate = coordinate;
    row.symbol = std::move(symbol);
    row.comment = comment;
    row.poiDescription = description;
    row.imageURL = assets.imageURL;
    row.audioURL = assets.audioURL;
    return row;
}

void addRefused(Result& result, QList<RefusedLink> refused)
{
    for (RefusedLink& link : refused) {
        link.rowId = result.rows.last().id;
        result.refused.append(std::move(link));
    }
}

} // namespace

QStringList linkHrefs(const QString& text)
{
    // The text holds a point's fields as XML; only a link among them is the point's own.
    class Links final : public XmlEventHandler {
    public:
        QStringList hrefs;
        void startTag(QStringView name, const XmlAttributes& attributes) override
        {
            ++m_depth;
            if (m_depth == 2 && name == u"link") {
                if (const std::optional<QByteArrayView> href = attributes.utf8Value("href"); href && !href->isEmpty())
                    hrefs.append(QString::fromUtf8(*href));
            }
        }
        void characters(QStringView) override { }
        void endElement(QStringView) override { --m_depth; }

    private:
        int m_depth = 0;
    };
    Links links;
    try {
        XmlEventReader::read("<fields>" + text.toUtf8() + "</fields>", links, maximumFieldDepth);
    } catch (const XmlReadError&) {
        // Fields that do not read as XML link what stood before the damage.
    }
    return links.hrefs;
}

LinkedAssets linkedAssets(const std::optional<QString>& linkText, const QString& assetFolder)
{
    // Every folder is readable here: this answers what the point links, not what may be read.
    return pointLinks(QString(), linkText, assetFolder, { QStringLiteral("/") }).assets;
}

QStringList referencedAssetBasenames(const QList<GeneratePOIEntry>& rows)
{
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const std::optional<QUrl>& url) {
        if (!url)
            return;
        const QString name = url->fileName();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    };
    for (const GeneratePOIEntry& row : rows) {
        add(row.imageURL);
        add(row.audioURL);
    }
    return names;
}

QString resolveSymbol(const QString& text, const QSet<QString>& knownNames)
{
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty())
        return WaypointSymbolRegistry::defaultSymbolName();
    if (trimmed.startsWith(WaypointSymbolRegistry::customReferencePrefix()) || knownNames.contains(trimmed))
        return trimmed;
    return WaypointSymbolRegistry::defaultSymbolName();
}

QSet<QString> knownSymbolNames()
{
    QSet<QString> names;
    for (const WaypointSymbol& symbol : waypointSymbolCatalogue())
        names.insert(QString::fromUtf16(symbol.displayName));
    return names;
}

std::optional<QString> folderHolding(const QUrl& file, const QStringList& folders)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(file.toLocalFile());
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && isInside(folder, path))
            return folder;
    }
    return std::nullopt;
}

bool isInsideAny(const QUrl& file, const QStringList& folders)
{
    return folderHolding(file, folders).has_value();
}

QString unknownSymbolsNotice(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    // A file of many points may name many unknown symbols: a few are enough to recognise.
    constexpr qsizetype listed = 3;
    QStringList quoted;
    for (const QString& name : names.mid(0, listed))
        quoted.append(u'"' + name + u'"');
    QString list = quoted.join(QStringLiteral(", "));
    if (names.size() > listed)
        list += QStringLiteral(" and %1 more").arg(names.size() - listed);
    const QString became = QStringLiteral(" became \"") + WaypointSymbolRegistry::defaultSymbolName()
        + QStringLiteral("\": the navigator does not know ");
    return names.size() == 1 ? QStringLiteral("Symbol ") + list + became + QStringLiteral("it.")
                             : QStringLiteral("Symbols ") + list + became + QStringLiteral("them.");
}

Result build(const GPXImportDocument& document, const QString& assetFolder, const QStringList& readableFolders,
    const QSet<QString>& knownNames)
{
    Result result;
    // A symbol the file names that the catalogue does not hold. A point without one of its
    // own is no news (a waypoint's stand-in "Waypoint" is none of the navigator's either).
    QSet<QString> unknownSeen;
    const auto resolve = [&](const QString& text, const std::optional<QString>& own) {
        const QString symbol = resolveSymbol(text, knownNames);
        const QString trimmed = trimSpacesAndTabs(text);
        if (own && !trimSpacesAndTabs(*own).isEmpty() && symbol != trimmed && !unknownSeen.contains(trimmed)) {
            unknownSeen.insert(trimmed);
            result.unknownSymbols.append(trimmed);
        }
        return symbol;
    };
    qsizetype count = document.waypoints.size();
    for (const GPXImportRoute& route : document.routes)
        count += route.points.size();
    result.rows.reserve(count);

    for (const GPXImportWaypoint& waypoint : document.waypoints) {
        const QString name = waypoint.editedName.isEmpty() ? waypoint.name : waypoint.editedName;
        PointLinks links = pointLinks(name, waypoint.extraFieldsXML, assetFolder, readableFolders);
        result.rows.append(makeRow(name, POIPointKind::waypoint, waypoint.coordinate,
            resolve(waypoint.resolvedSymbol, waypoint.symbol), waypoint.comment, waypoint.description, links.assets));
        addRefused(result, links.refused);
    }
    for (const GPXImportRoute& route : document.routes) {
        qsizetype number = 0;
        for (const GPXImportRoutePoint& point : route.points) {
            ++number;
            const QString name = point.name ? *point.name : QStringLiteral("Point ") + QString::number(number);
            POIPointKind kind = POIPointKind::routePoint;
            if (point.hasTripExtensionHint)
                kind = point.isViaPoint ? POIPointKind::viaPoint : POIPointKind::shapingPoint;
            PointLinks links = pointLinks(name, point.extraFieldsXML, assetFolder, readableFolders);
            result.rows.append(makeRow(name, kind, point.coordinate,
                resolve(point.symbol.value_or(QString()), point.symbol), point.comment, point.description,
                links.assets));
            addRefused(result, links.refused);
        }
    }
    return result;
}

} // namespace wl::GeneratePOIRows
