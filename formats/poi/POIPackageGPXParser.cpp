/*
 * Writes a package as GPX text and reads such text back. Reading is driven by events: the delegate
 * collects an element's text until its end tag, and flags for the enclosing elements decide
 * whether it counts, since names such as type or extensions occur in several places. A waypoint is
 * gathered as raw fields and turned into the model's form at its end tag, where references that do
 * not resolve inside the package are dropped and listed. read then supplies defaults for package
 * settings the document did not give.
 */
#include "formats/poi/POIPackageGPXParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/poi/POIPackageAssetPaths.h"
#include "model/POIPackageStoreError.h"
#include "platform/CLocale.h"
#include "platform/GuardedFileRead.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace wl {

namespace {

using gpx::escaped;

// Puts the text in as it is, so text that may hold markup characters has to go through escaped
// first; raw values, numbers and UUIDs are passed plain.
void appendElement(QString& out, int indent, QStringView name, const QString& text)
{
    out += QString(indent, u' ');
    out += u'<';
    out += name;
    out += u'>';
    out += text;
    out += QStringLiteral("</");
    out += name;
    out += QStringLiteral(">\n");
}

// Unlike appendElement this escapes the href itself, so callers pass the plain path; escaping it
// beforehand too would spoil a path containing an ampersand.
void appendLink(QString& out, const QString& href, QStringView type)
{
    out += QStringLiteral("    <link href=\"") + escaped(href) + QStringLiteral("\"><type>");
    out += type;
    out += QStringLiteral("</type></link>\n");
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QString folderName(const QUrl& packageURL)
{
    return QFileInfo(packageURL.toLocalFile()).fileName();
}

// Serves one document: the flags and category fields start clear and are not reset for a second
// one. The public members are the result and are complete once readDocument has returned.
class ParserDelegate final : public GPXEventHandler {
public:
    explicit ParserDelegate(const QUrl& packageURL)
        : m_packageURL(packageURL)
        , m_packageFolder(packageURL.toLocalFile())
    {
    }

    std::optional<POIPackageFileType> packageFileType;
    std::optional<POIPackageCategoryMode> packageCategoryMode;
    QList<POIPackageWaypoint> waypoints;
    QList<POIPackageLeftOutFile> leftOutFiles;

    void startElement(QStringView name, const QXmlStreamAttributes& attributes) override
    {
        // Text is kept only from the last tag onwards, so blanks and line breaks between a parent
        // and its child vanish. A name element holding "Al", a child with "p" and then "s" ends up
        // as "s".
        m_textBuffer.clear();
        if (name == u"metadata") {
            m_inMetadata = true;
        } else if (name == u"extensions") {
            if (m_inWpt)
                m_inWptExtensions = true;
            else if (m_inMetadata)
                m_inMetadataExtensions = true;
        } else if (name == u"gpxwl:POIPackage") {
            if (m_inMetadataExtensions)
                m_inPOIPackage = true;
        } else if (name == u"wpt") {
            m_inWpt = true;
            m_wpt = {};
            m_inWptExtensions = m_inWaypointExtension = m_inLink = false;
            m_currentLinkHref.reset();
            m_currentLinkType.reset();
            // Attributes come with the start tag only, so the position is taken here; one that is
            // missing or no number stays unset, and finishWaypoint then drops the point without a
            // message.
            m_wpt.lat = coordinate(attributes, u"lat");
            m_wpt.lon = coordinate(attributes, u"lon");
        } else if (name == u"link") {
            if (m_inWpt) {
                m_inLink = true;
                m_currentLinkHref.reset();
                if (const auto href = attribute(attributes, u"href"))
                    m_currentLinkHref = href->toString();
                m_currentLinkType.reset();
            }
        } else if (name == u"gpxx:WaypointExtension") {
            if (m_inWptExtensions)
                m_inWaypointExtension = true;
        }
    }

    void characters(QStringView text) override { m_textBuffer += text; }

    void endElement(QStringView name) override
    {
        const QString text = gpx::trimmed(m_textBuffer).toString();
        m_textBuffer.clear();
        if (name == u"gpxwl:FileType") {
            if (m_inPOIPackage) {
                packageFileType = fromRawValue<POIPackageFileType>(text);
            }
        } else if (name == u"gpxwl:CategoryMode") {
            // Kept raw until the block closes, so mode and name may come in either order.
            if (m_inPOIPackage)
                m_categoryModeRaw = text;
        } else if (name == u"gpxwl:CategoryName") {
            if (m_inPOIPackage)
                m_categoryName = text;
        } else if (name == u"gpxwl:POIPackage") {
            if (m_inPOIPackage) {
                // Only the exact text "PerSymbolType" selects that mode; another text or no mode
                // at all means a named category. Without a name element that is "Imported", while
                // an empty name element gives an empty name.
                packageCategoryMode = m_categoryModeRaw && *m_categoryModeRaw == QLatin1String("PerSymbolType")
                    ? POIPackageCategoryMode::perSymbolType()
                    : POIPackageCategoryMode::named(m_categoryName.value_or(QStringLiteral("Imported")));
                m_inPOIPackage = false;
            }
        } else if (m_inWpt && name == u"name") {
            m_wpt.name = text;
        } else if (m_inWpt && name == u"cmt") {
            m_wpt.comment = text;
        } else if (m_inWpt && name == u"desc") {
            m_wpt.description = text;
        } else if (m_inWpt && name == u"sym") {
            m_wpt.symbolRaw = text;
        } else if (name == u"type") {
            // A waypoint may have a type element of its own, which is not the type of a link.
            if (m_inLink)
                m_currentLinkType = text;
        } else if (name == u"link") {
            if (m_inWpt) {
                // Decided at the end tag because the type is a child element and is not known at
                // the start. A link without both parts, or of another type, is passed over; of two
                // pictures the later one wins.
                if (m_currentLinkHref && m_currentLinkType) {
                    if (*m_currentLinkType == QLatin1String("image/jpeg"))
                        m_wpt.imagePath = m_currentLinkHref;
                    else if (*m_currentLinkType == QLatin1String("audio/mpeg"))
                        m_wpt.audioPath = m_currentLinkHref;
                }
                m_inLink = false;
                m_currentLinkHref.reset();
                m_currentLinkType.reset();
            }
        } else if (name == u"gpxx:Proximity") {
            if (m_inWaypointExtension) {
                // Beyond the range of a whole number of metres, the value is no distance.
                const auto value = gpx::number(text);
                // Casting to qint64 is undefined beyond its range of about 9.22e18, so the limit
                // stays below that; NaN fails the comparison too. 149.9 becomes 149, and a refused
                // value leaves proximity as it was.
                if (value && std::abs(*value) < 9.0e18)
                    m_wpt.proximity = qint64(std::trunc(*value));
            }
        } else if (name == u"gpxx:WaypointExtension") {
            m_inWaypointExtension = false;
        } else if (name == u"gpxwl:WaypointID") {
            if (m_inWptExtensions)
                m_wpt.id = parseUuid(text);
        } else if (name == u"extensions") {
            if (m_inWpt && m_inWptExtensions)
                m_inWptExtensions = false;
            else if (m_inMetadata && m_inMetadataExtensions)
                m_inMetadataExtensions = false;
        } else if (name == u"wpt") {
            if (m_inWpt)
                finishWaypoint();
            m_inWpt = false;
        } else if (name == u"metadata") {
            m_inMetadata = false;
        }
    }

private:
    // The raw values wait here until the waypoint ends, because messages about a dropped file need
    // its name and id, and writeWaypoint puts the id after the links. Optionals keep a missing
    // element apart from an empty one.
    struct WaypointFields {
        std::optional<double> lat;
        std::optional<double> lon;
        std::optional<QString> name;
        std::optional<QString> comment;
        std::optional<QString> description;
        std::optional<QString> symbolRaw;
        std::optional<QString> imagePath;
        std::optional<QString> audioPath;
        std::optional<qint64> proximity;
        std::optional<QUuid> id;
    };

    static std::optional<double> coordinate(const QXmlStreamAttributes& attributes, QStringView name)
    {
        const auto text = attribute(attributes, name);
        return text ? gpx::number(*text) : std::nullopt;
    }

    // Compares the name with its prefix. The view returned points into attributes, so a caller
    // that keeps the value must copy it, as startElement does for href.
    static std::optional<QStringView> attribute(const QXmlStreamAttributes& attributes, QStringView name)
    {
        for (const QXmlStreamAttribute& a : attributes) {
            if (a.qualifiedName() == name)
                return a.value();
        }
        return std::nullopt;
    }

    // A path that is not a plain asset path, or that leaves the folder, is dropped:
    // loading never lets a package point the application at someone else's files.
    std::optional<QString> checkedAssetPath(
        const std::optional<QString>& path, POIPackageLeftOutFile::Kind kind, const POIPackageWaypoint& waypoint)
    {
        if (!path)
            return std::nullopt;
        if (!POIPackageAssetPaths::resolveAsset(m_packageFolder, *path)) {
            const QString what
                = kind == POIPackageLeftOutFile::Kind::picture ? QStringLiteral("image") : QStringLiteral("audio");
            printLine(QStringLiteral("[POIPackageGPXParser] Ignoring ") + what + QStringLiteral(" path ") + *path
                + QStringLiteral(" referenced by waypoint ") + uuidText(waypoint.id) + QStringLiteral(" in ")
                + folderName(m_packageURL) + QStringLiteral(": not a file of the package."));
            leaveOut(waypoint, kind, *path, POIPackageAssetPaths::isAssetPath(*path));
            return std::nullopt;
        }
        return path;
    }

    // Remembers a reference dropped above, so that whoever uses the package can say what
    // went missing. A reference of the right form that still names no file of the package
    // went through a link leading out of it.
    void leaveOut(const POIPackageWaypoint& waypoint, POIPackageLeftOutFile::Kind kind, const QString& fileName,
        bool hasTheFormOfAFile)
    {
        const bool linkLeadsOut = hasTheFormOfAFile && !m_packageFolder.isEmpty();
        leftOutFiles.append({ waypoint.name, kind, fileName,
            linkLeadsOut ? linkLeadsOutReason(QDir::cleanPath(m_packageFolder)) : notAFileOfThePackageReason() });
    }

    // Id and name are set before the files are checked, since the log lines and leaveOut take them
    // from the waypoint. Points are appended in document order.
    void finishWaypoint()
    {
        if (!m_wpt.lat || !m_wpt.lon)
            return;
        POIPackageWaypoint waypoint;
        // A point stored without an id gets a new one on each read, so ids from two reads of such
        // a file do not match.
        waypoint.id = m_wpt.id.value_or(QUuid::createUuid());
        waypoint.name = m_wpt.name.value_or(QString());
        waypoint.coordinate = Coordinate { *m_wpt.lat, *m_wpt.lon };
        waypoint.symbol = POIPackageSymbolReference::fromEncoded(m_wpt.symbolRaw.value_or(QString()));
        if (const auto file = waypoint.symbol.packageFileName()) {
            const bool plain = POIPackageAssetPaths::isPlainFileName(*file);
            if (!plain || !POIPackageAssetPaths::resolveAsset(m_packageFolder, QStringLiteral("symbols/") + *file)) {
                printLine(QStringLiteral("[POIPackageGPXParser] Ignoring symbol ") + waypoint.symbol.encoded()
                    + QStringLiteral(" of waypoint ") + uuidText(waypoint.id) + QStringLiteral(" in ")
                    + folderName(m_packageURL) + QStringLiteral(": not a file of the package."));
                leaveOut(waypoint, POIPackageLeftOutFile::Kind::symbol, *file, plain);
                // A default waypoint supplies the symbol, so the fallback is the one a new point
                // starts with. This comes after the messages, which still name the dropped symbol.
                waypoint.symbol = POIPackageWaypoint().symbol;
            }
        }
        waypoint.comment = m_wpt.comment;
        waypoint.description = m_wpt.description;
        waypoint.proximityDistanceMeters = m_wpt.proximity;
        waypoint.imageRelativePath = checkedAssetPath(m_wpt.imagePath, POIPackageLeftOutFile::Kind::picture, waypoint);
        waypoint.audioRelativePath = checkedAssetPath(m_wpt.audioPath, POIPackageLeftOutFile::Kind::sound, waypoint);
        // A reference that points into the package but whose file is absent is only logged: the
        // path stays in the waypoint and leftOutFiles gets no entry. Paths dropped above are unset
        // by now and are not reported twice.
        reportMissing(waypoint.imageRelativePath, u"image", waypoint.id);
        reportMissing(waypoint.audioRelativePath, u"audio", waypoint.id);
        waypoints.append(std::move(waypoint));
    }

    void reportMissing(const std::optional<QString>& path, QStringView kind, const QUuid& id) const
    {
        if (!path)
            return;
        const auto file = POIPackageAssetPaths::resolveAsset(m_packageFolder, *path);
        if (file && QFileInfo::exists(*file))
            return;
        printLine(QStringLiteral("[POIPackageGPXParser] Missing ") + kind.toString() + QStringLiteral(" asset ") + *path
            + QStringLiteral(" referenced by waypoint ") + uuidText(id) + QStringLiteral(" in ")
            + folderName(m_packageURL) + u'.');
    }

    QUrl m_packageURL;
    QString m_packageFolder;
    QString m_textBuffer;
    // Each inner flag is set only while its outer one is on: the package block needs the metadata
    // extensions, the waypoint extension needs the waypoint's extensions, and a link needs a
    // waypoint.
    bool m_inMetadata = false;
    bool m_inMetadataExtensions = false;
    bool m_inPOIPackage = false;
    bool m_inWpt = false;
    bool m_inWptExtensions = false;
    bool m_inWaypointExtension = false;
    bool m_inLink = false;
    std::optional<QString> m_categoryName;
    std::optional<QString> m_categoryModeRaw;
    WaypointFields m_wpt;
    std::optional<QString> m_currentLinkHref;
    std::optional<QString> m_currentLinkType;
};

} // namespace

QString POIPackageGPXParser::write(const POIPackage& package)
{
    QString out = gpx::documentStart(gpx::TripExtensionsVersion::none, true);
    out += QStringLiteral("  <metadata>\n    <extensions>\n      <gpxwl:POIPackage>\n");
    appendElement(out, 8, u"gpxwl:FileType", rawValue(package.fileType));
    if (package.categoryMode.isNamed()) {
        appendElement(out, 8, u"gpxwl:CategoryMode", QStringLiteral("Named"));
        appendElement(out, 8, u"gpxwl:CategoryName", escaped(package.categoryMode.name()));
    } else {
        appendElement(out, 8, u"gpxwl:CategoryMode", QStringLiteral("PerSymbolType"));
    }
    out += QStringLiteral("      </gpxwl:POIPackage>\n    </extensions>\n  </metadata>\n");
    for (const POIPackageWaypoint& waypoint : package.waypoints)
        out += writeWaypoint(waypoint);
    out += QStringLiteral("</gpx>\n");
    return out;
}

// The order name, cmt, desc, link, sym, extensions is the one the GPX 1.1 schema prescribes, so a
// new element has to go in at its place.
QString POIPackageGPXParser::writeWaypoint(const POIPackageWaypoint& waypoint)
{
    QString out = QStringLiteral("  <wpt lat=\"") + gpx::latitudeText(waypoint.coordinate.latitude)
        + QStringLiteral("\" lon=\"") + gpx::longitudeText(waypoint.coordinate.longitude) + QStringLiteral("\">\n");
    appendElement(out, 4, u"name", escaped(waypoint.name));
    if (hasText(waypoint.comment))
        appendElement(out, 4, u"cmt", escaped(*waypoint.comment));
    if (hasText(waypoint.description))
        appendElement(out, 4, u"desc", escaped(*waypoint.description));
    // The type text is how endElement tells a picture from a sound, so both sides must use the
    // same two texts.
    if (hasText(waypoint.imageRelativePath))
        appendLink(out, *waypoint.imageRelativePath, u"image/jpeg");
    if (hasText(waypoint.audioRelativePath))
        appendLink(out, *waypoint.audioRelativePath, u"audio/mpeg");
    appendElement(out, 4, u"sym", escaped(waypoint.symbol.encoded()));
    out += QStringLiteral("    <extensions>\n");
    // A distance below 1 is not written, so a 0 in the package comes back as no distance at all.
    if (waypoint.proximityDistanceMeters && *waypoint.proximityDistanceMeters >= 1) {
        out += QStringLiteral("      <gpxx:WaypointExtension>\n");
        appendElement(out, 8, u"gpxx:Proximity", QString::number(*waypoint.proximityDistanceMeters));
        out += QStringLiteral("      </gpxx:WaypointExtension>\n");
    }
    appendElement(out, 6, u"gpxwl:WaypointID", uuidText(waypoint.id));
    out += QStringLiteral("    </extensions>\n  </wpt>\n");
    return out;
}

// A document the GPX reader rejects is reported as a POIPackageStoreError, and points gathered
// before the error are not returned.
POIPackageGPXParser::Contents POIPackageGPXParser::read(const QByteArray& data, const QUrl& packageURL)
{
    ParserDelegate delegate(packageURL);
    try {
        GPXEventReader::readDocument(data, delegate);
    } catch (const GPXImportParserError& error) {
        throw POIPackageStoreError::invalidGPX(error.reason());
    }
    Contents contents;
    contents.fileType = delegate.packageFileType.value_or(POIPackageFileType::poi);
    // Set when the block's end tag is seen, so a block that is present has a mode even without
    // child elements.
    if (delegate.packageCategoryMode) {
        contents.categoryMode = *delegate.packageCategoryMode;
    } else {
        printLine(QStringLiteral("[POIPackageGPXParser] No gpxwl:POIPackage block found in ") + folderName(packageURL)
            + QStringLiteral("; defaulting to FileType=POI, CategoryMode=Named('Imported')."));
        contents.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Imported"));
    }
    contents.waypoints = std::move(delegate.waypoints);
    contents.leftOutFiles = std::move(delegate.leftOutFiles);
    return contents;
}

} // namespace wl
