/*
 * Turns the events of one pass over a GPX file into waypoints, routes, tracks and metadata. A
 * start tag sets flags and resets its item's fields, text gathers in m_currentText, and the end
 * tag stores the value or appends the finished item. Children of a point beyond the few known ones
 * are captured as XML text, and the content of the metadata is kept as XML besides being read. The
 * handlers share these flags, captures and the namespace scope, so every start has to be matched
 * by its end. After the pass takeDocument assembles the result and puts the import defaults where
 * the file gave nothing.
 */
#include "formats/gpx/GPXImportParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXElementText.h"
#include "formats/gpx/GPXTime.h"

#include <QSet>

#include <cstring>

#include <utility>

namespace wl {

using namespace Qt::StringLiterals;

namespace {

// The start tag as text: name and attributes as written, values escaped. Attributes
// keep their order in the file.
void appendStartTag(QString& out, QStringView name, const GPXAttributes& attributes)
{
    // An empty element is written as a start and an end tag too, since the events do not tell the
    // two spellings apart.
    out += u'<';
    out += name;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        out += u' ';
        out += attributes.name(i);
        out += QLatin1String("=\"");
        gpx::appendEscapedKeepingApostrophes(out, attributes.value(i));
        out += u'"';
    }
    out += u'>';
}

void appendEndTag(QString& out, QStringView name)
{
    out += QLatin1String("</");
    out += name;
    out += u'>';
}

// The children a waypoint or route point reads through its own fields; a name missing here is
// captured as XML instead. Adding a name therefore also takes it out of the extra XML, and it is
// lost unless dispatchEnd stores it.
bool isKnownPointChild(QStringView name, QStringView own)
{
    return name == own || name == u"name" || name == u"sym" || name == u"extensions";
}

// Shorter than the list for waypoints: a track point has no field for a name or symbol, so those
// are captured as XML with its other children.
bool isKnownTrackPointChild(QStringView name)
{
    return name == u"trkpt" || name == u"ele" || name == u"time" || name == u"extensions";
}

std::optional<QString> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Whether a name is this one, compared inline: the hot paths compare every element's name
// with a few.
template <std::size_t size> bool is(QStringView name, const char16_t (&wanted)[size])
{
    // The array's size counts the closing zero, so u"ele" has size 4 and matches a name of 3
    // units. The lengths are compared first, which keeps memcmp inside both texts.
    return name.size() == qsizetype(size - 1) && std::memcmp(name.utf16(), wanted, (size - 1) * sizeof(char16_t)) == 0;
}

// Sets an optional member from an optional a call returned, part by part: copied whole,
// GCC writes the returned registers to the stack in two halves and reads them back as one,
// a stall for every number and time of a large file.
template <typename T> void setFrom(std::optional<T>& to, std::optional<T> from)
{
    // An empty source clears the target, so a value that could not be read does not leave an
    // earlier one standing.
    if (from)
        to = *from;
    else
        to.reset();
}

} // namespace

using gpx::ElementText;
using gpx::isAsciiBlank;

GPXImportParser::GPXImportParser(ImportDefaults defaults)
    : m_defaults(std::move(defaults))
{
}

GPXImportDocument GPXImportParser::parse(const QByteArray& data)
{
    // The pass has to finish before takeDocument runs: the handlers fill the members while it goes
    // on, and the count of elements left out is known only at its end. An exception from the pass
    // leaves here without a document.
    m_elementsOutOfPlace = GPXEventReader::readDocument(data, *this).elementsOutOfPlace;
    return takeDocument();
}

GPXImportDocument GPXImportParser::parse(QIODevice& device)
{
    m_elementsOutOfPlace = GPXEventReader::readDocument(device, *this).elementsOutOfPlace;
    return takeDocument();
}

void GPXImportParser::keepDocumentField(QStringView name, QStringView value)
{
    static const QSet<QString> fields { u"name"_s, u"desc"_s, u"author"_s, u"email"_s, u"url"_s, u"urlname"_s,
        u"time"_s, u"keywords"_s };
    const QString key = name.toString();
    if (fields.contains(key) && !m_documentFields.contains(key))
        m_documentFields.insert(key, value.toString());
}

// Builds metadata from the fields kept directly under the root, for a file without a metadata
// element. The typed fields and the XML are filled side by side, so the XML reads as the inside of
// a GPX 1.1 metadata element. Nothing is returned when no such field was met.
std::optional<GPXImportMetadata> GPXImportParser::gpx10Metadata() const
{
    if (m_documentFields.isEmpty())
        return std::nullopt;
    // Tells an absent field from an empty one: an element that was there without text yields an
    // empty string, not nothing.
    auto field = [this](const QString& key) -> std::optional<QString> {
        const auto found = m_documentFields.constFind(key);
        return found == m_documentFields.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    auto element = [](QString& out, QLatin1StringView name, const QString& text) {
        out += u'<';
        out += name;
        out += u'>';
        gpx::appendEscapedKeepingApostrophes(out, text);
        out += "</"_L1;
        out += name;
        out += u'>';
    };
    // GPX 1.1's order: name, desc, author (a person with name and email), link, time,
    // keywords, bounds.
    GPXImportMetadata metadata;
    QString raw;
    metadata.name = field(u"name"_s);
    if (metadata.name)
        element(raw, "name"_L1, *metadata.name);
    metadata.description = field(u"desc"_s);
    if (metadata.description)
        element(raw, "desc"_L1, *metadata.description);
    metadata.author = field(u"author"_s);
    // GPX 1.0 writes the address whole; GPX 1.1 splits it at its last "@".
    const std::optional<QString> email = field(u"email"_s);
    // The last "@" splits the address: "a@b@c" has it at 3, giving the id "a@b" and the domain
    // "c". Without an email the position is -1.
    const qsizetype at = email ? email->lastIndexOf(u'@') : -1;
    // Both parts must have text: "@c" has its "@" at 0 and "a@" at size - 1, and both are left
    // out. The test also fails when there is no email, so the lines below may dereference it.
    const bool emailFits = at > 0 && at < email->size() - 1;
    // An email alone is enough for an author element, which then has no name in it.
    if (metadata.author || emailFits) {
        raw += "<author>"_L1;
        if (metadata.author)
            element(raw, "name"_L1, *metadata.author);
        if (emailFits) {
            raw += "<email id=\""_L1;
            gpx::appendEscapedKeepingApostrophes(raw, email->left(at));
            raw += "\" domain=\""_L1;
            gpx::appendEscapedKeepingApostrophes(raw, email->mid(at + 1));
            raw += "\"/>"_L1;
        }
        raw += "</author>"_L1;
    }
    // The link needs its address: a urlname without a url, or with an empty one, is not written.
    if (const std::optional<QString> url = field(u"url"_s); url && !url->isEmpty()) {
        raw += "<link href=\""_L1;
        gpx::appendEscapedKeepingApostrophes(raw, *url);
        raw += "\">"_L1;
        if (const std::optional<QString> text = field(u"urlname"_s))
            element(raw, "text"_L1, *text);
        raw += "</link>"_L1;
    }
    if (const std::optional<QString> time = field(u"time"_s)) {
        // A time that does not parse is left out of the XML as well, so the field and the XML
        // agree. One that parses is written with the text of the file, not reformatted.
        metadata.time = parseGPXTime(*time);
        if (metadata.time)
            element(raw, "time"_L1, *time);
    }
    if (const std::optional<QString> keywords = field(u"keywords"_s))
        element(raw, "keywords"_L1, *keywords);
    // startTag kept the bounds as a start tag; its closing bracket is cut off and replaced by the
    // ending of an empty element, as bounds hold only attributes.
    if (const std::optional<QString> bounds = field(u"bounds"_s))
        raw += bounds->chopped(1) + "/>"_L1;
    // The XML can be empty although a field was met, for instance when the file gives only a
    // urlname or a time that does not parse.
    metadata.rawXML = unlessEmpty(raw);
    return metadata;
}

// Routes are converted here, where the defaults are filled in, while waypoints got theirs at their
// end tags. A metadata element takes precedence over the GPX 1.0 fields, and the two are not
// merged.
GPXImportDocument GPXImportParser::takeDocument()
{
    GPXImportDocument document;
    document.waypoints = m_waypoints;
    document.routes.reserve(m_routes.size());
    for (const ParsedRoute& route : std::as_const(m_routes))
        document.routes.append(convertRoute(route));
    document.tracks.reserve(m_tracks.size());
    for (ParsedTrack& parsed : m_tracks) {
        GPXImportTrack track;
        track.name = parsed.name;
        // Moved, not copied, since the segments hold the bulk of a large file. The parsed tracks
        // are hollow afterwards and are cleared below.
        track.segments = std::move(parsed.segments);
        document.tracks.append(std::move(track));
    }
    m_tracks.clear();
    document.metadata = m_metadata ? m_metadata : gpx10Metadata();
    document.gpxOpenTag = m_gpxOpenTag;
    document.elementsOutOfPlace = m_elementsOutOfPlace;
    return document;
}

// Returns false for a capture that is not active, which lets startTag try the waypoint's, the
// route point's and the track point's in turn until one takes the element. The depth counts the
// open elements of the capture, its outermost included, and endCapture counts it down.
bool GPXImportParser::continueCapture(Capture& capture, QStringView name, const GPXAttributes& attributes)
{
    if (!capture.active)
        return false;
    ++capture.depth;
    appendStartTag(capture.xml, name, attributes);
    keepPrefixesMeaning(capture, name, attributes);
    return true;
}

void GPXImportParser::beginCapture(Capture& capture, QStringView name, const GPXAttributes& attributes)
{
    // The XML is not cleared here, because all captured children of one point follow each other in
    // the same text; dispatchStart empties it when the next point starts.
    capture.active = true;
    capture.depth = 1;
    // The place right behind the name in the tag about to be appended, so it must be worked out
    // before appendStartTag. With "ele" as the first child it is 0 + 1 + 3 = 4; if 12 characters
    // are already there, "cmt" gives 12 + 1 + 3 = 16. Later text is only appended behind it, so
    // the place stays right until endCapture uses it.
    capture.declarationsAt = capture.xml.size() + 1 + name.size();
    capture.declarations.clear();
    capture.declaredHere.clear();
    capture.declaredInside.clear();
    appendStartTag(capture.xml, name, attributes);
    keepPrefixesMeaning(capture, name, attributes);
}

// A captured child leaves the document around it, so prefixes declared further out would lose
// their meaning. This collects the ones its tags and attributes use, for endCapture to declare on
// the child itself.
void GPXImportParser::keepPrefixesMeaning(Capture& capture, QStringView name, const GPXAttributes& attributes)
{
    QStringList declared;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const QByteArrayView attribute = attributes.utf8Name(i);
        // The six characters of "xmlns:" are cut off, leaving the prefix: "xmlns:abc" gives "abc".
        // A plain "xmlns" declares no prefix and is passed over.
        if (attribute.startsWith("xmlns:"))
            declared.append(QString::fromUtf8(attribute.sliced(6)));
    }
    // Pushed even when empty, one list per open element, because endCapture pops one at each end
    // tag. It comes before the checks below so that a prefix declared on this very element counts
    // as declared.
    capture.declaredInside.push_back(std::move(declared));
    const auto prefixOf = [](QStringView qualified) {
        const qsizetype colon = qualified.indexOf(u':');
        return colon < 0 ? QStringView() : qualified.first(colon);
    };
    declareOnChild(capture, prefixOf(name));
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        // The attributes that declare prefixes contain a colon too, but they use no prefix that
        // would need a declaration.
        const QByteArrayView attribute = attributes.utf8Name(i);
        if (attribute.contains(':') && !attribute.startsWith("xmlns:"))
            declareOnChild(capture, prefixOf(attributes.name(i)));
    }
}

void GPXImportParser::declareOnChild(Capture& capture, QStringView prefix)
{
    // The application's own prefixes name the application's namespaces here (the reader
    // hands their elements over by namespace), and every writer binds them itself.
    if (prefix.isEmpty() || prefix == u"xml" || gpx::undeclaredVocabulary(prefix) != gpx::Vocabulary::other)
        return;
    // A declaration on an open element of the capture travels with the XML, and adding one for it
    // on the outermost child would be superfluous. A prefix found in none of them takes its
    // meaning from outside the capture.
    for (const QStringList& declared : capture.declaredInside) {
        if (declared.contains(prefix))
            return;
    }
    // Two declarations of one prefix on the same tag would make the XML ill-formed.
    if (capture.declaredHere.contains(prefix))
        return;
    // The scope already includes the current element, since startTag enters it before any capture.
    // A prefix that nothing binds is left without a declaration.
    const QByteArray* uri = m_scope.uri(prefix.toUtf8());
    if (!uri || uri->isEmpty())
        return;
    capture.declaredHere.append(prefix.toString());
    // The leading blank parts the declaration from the element's name, as the text is inserted
    // directly behind it.
    capture.declarations += " xmlns:"_L1;
    capture.declarations += prefix;
    capture.declarations += "=\""_L1;
    gpx::appendEscapedKeepingApostrophes(capture.declarations, QString::fromUtf8(*uri));
    capture.declarations += u'"';
}

void GPXImportParser::startTag(QStringView name, const GPXAttributes& attributes)
{
    // Entered for every element, before any of the returns below, as endElement leaves the scope
    // once for each. The captures also look up prefixes in it.
    m_scope.startElement(attributes);
    // Together with the clearing at every end tag this makes an element's value the text since the
    // last tag: text in front of a child element is not part of it.
    m_currentText.clear();
    // The root has depth 1, so depth 2 is a child of gpx, where GPX 1.0 puts its bounds. Those
    // inside a metadata element stand at depth 3 and are kept with its XML.
    if (++m_depth == 2 && name == u"bounds") {
        QString bounds;
        appendStartTag(bounds, name, attributes);
        m_documentFields.insert(u"bounds"_s, bounds);
    }

    // What nearly every point of a large track holds: nothing to do before it ends.
    if (insidePlainTrackPoint() && (is(name, u"ele") || is(name, u"time")))
        return;

    // While a capture is open, everything below it belongs to it, whatever its name, and must not
    // reach dispatchStart.
    if (capturing()
        && (continueCapture(m_waypointExtra, name, attributes) || continueCapture(m_routePointExtra, name, attributes)
            || continueCapture(m_track.pointExtra, name, attributes)))
        return;

    // Extensions are excluded because their elements are read one by one in dispatchStart and
    // dispatchEnd. The depth is not checked, so an element nested in a name or symbol starts a
    // capture too.
    Capture* begins = nullptr;
    if (m_parsingWaypoint && !m_parsingExtensions && !isKnownPointChild(name, u"wpt"))
        begins = &m_waypointExtra;
    else if (m_parsingRoutePoint && !m_parsingExtensions && !isKnownPointChild(name, u"rtept"))
        begins = &m_routePointExtra;
    else if (m_track.parsingPoint && !m_parsingExtensions && !isKnownTrackPointChild(name))
        begins = &m_track.pointExtra;
    if (begins) {
        beginCapture(*begins, name, attributes);
        return;
    }

    // Inside the metadata only its own fields are read (at its end): an element there named
    // like a waypoint or route is another vocabulary's, never one of the document's items.
    if (!m_parsingMetadata)
        dispatchStart(name, attributes);

    // dispatchStart has just set the flag when the element is the metadata itself, so its own tag
    // is excluded by name; it is kept in m_metadataOpenTag. The nesting is 1 for a direct child
    // and 2 for an element inside one.
    if (m_parsingMetadata && name != u"metadata") {
        ++m_metadataNesting;
        appendStartTag(m_metadataRawXML, name, attributes);
        if (m_metadataNesting == 1 && name == u"author") {
            m_parsingMetadataAuthor = true;
            m_metadataAuthorName.reset();
        }
    }
}

// Opens an item and clears what the one before it left, so that a missing child ends up as a
// missing value and not as its neighbour's. Elements without a branch here need nothing before
// their end tag.
void GPXImportParser::dispatchStart(QStringView name, const GPXAttributes& attributes)
{
    // Tested first because track points far outnumber the other items of a large file.
    if (is(name, u"trkpt")) {
        m_track.parsingPoint = true;
        setFrom(m_track.pointLat, gpx::latitudeAttribute(attributes));
        setFrom(m_track.pointLon, gpx::longitudeAttribute(attributes));
        m_track.pointElevation.reset();
        m_track.pointTime.reset();
        // Emptied for each point; in Qt truncate(0) can keep the buffer for the next one, where
        // clear() gives it up.
        m_track.pointExtra.xml.truncate(0);
    } else if (name == u"gpx") {
        QString tag;
        appendStartTag(tag, name, attributes);
        m_gpxOpenTag = tag;
    } else if (name == u"metadata") {
        m_parsingMetadata = true;
        m_metadataNesting = 0;
        m_metadataRawXML.clear();
        m_metadataOpenTag.clear();
        appendStartTag(m_metadataOpenTag, name, attributes);
    } else if (name == u"wpt") {
        m_parsingWaypoint = true;
        m_waypointLat = gpx::latitudeAttribute(attributes);
        m_waypointLon = gpx::longitudeAttribute(attributes);
        m_waypointName.reset();
        m_waypointSymbol.reset();
        m_waypointCustomSymbol.reset();
        m_waypointComment.reset();
        m_waypointDescription.reset();
        m_waypointExtra.xml.clear();
    } else if (name == u"rte") {
        m_parsingRoute = true;
        m_routeName.reset();
        m_routePoints.clear();
        m_routeTransportMode.reset();
    } else if (name == u"rtept") {
        m_parsingRoutePoint = true;
        m_routePointLat = gpx::latitudeAttribute(attributes);
        m_routePointLon = gpx::longitudeAttribute(attributes);
        // A fresh point also drops what trp or gpxx elements outside a route point may have
        // written into the old one.
        m_routePoint = ParsedRoutePoint {};
        m_routePointExtra.xml.clear();
    } else if (name == u"trk") {
        startTrack();
    } else if (name == u"trkseg") {
        m_track.parsingSegment = true;
        m_track.points.clear();
    } else if (name == u"extensions") {
        // A plain flag is enough, since the reader lets no GPX extensions element through inside
        // another.
        m_parsingExtensions = true;
    } else if (name == u"trp:Trip") {
        m_parsingTripExtension = true;
    } else if (name == u"trp:ViaPoint") {
        // The hint records that the file said which kind of point this is. If both marks occur in
        // one point, the later one decides.
        m_routePoint.isViaPoint = true;
        m_routePoint.hasTripExtensionHint = true;
    } else if (name == u"trp:ShapingPoint") {
        m_routePoint.isViaPoint = false;
        m_routePoint.hasTripExtensionHint = true;
    } else if (name == u"gpxx:RoutePointExtension") {
        m_parsingRoutePointExtension = true;
    } else if (name == u"gpxwl:AdventurousOptions") {
        m_parsingAdventurousOptions = true;
    } else if (name == u"gpxx:rpt") {
        const auto lat = gpx::latitudeAttribute(attributes);
        const auto lon = gpx::longitudeAttribute(attributes);
        // A road point lacking either coordinate is skipped, and the others keep their order in
        // the file.
        if (lat && lon)
            m_routePoint.extensionPoints.append(Coordinate { *lat, *lon });
    }
}

void GPXImportParser::characters(QStringView text)
{
    // Converted so that both kinds of text event go through the same trimming and capturing.
    utf8Characters(text.toUtf8());
}

void GPXImportParser::utf8Characters(QByteArrayView text)
{
    // Texts are read trimmed: the blanks in front of one (or between elements) are not kept.
    // Most texts are numbers and times, which start with no blank.
    QByteArrayView kept = text;
    // Text may come in pieces: a piece of blanks leaves m_currentText empty, and the next one is
    // trimmed again. Once something is kept, blanks in front of a later piece belong to the value.
    // Trailing blanks are left for ElementText to trim.
    if (m_currentText.empty() && !text.isEmpty() && isAsciiBlank(text.front()))
        kept = gpx::withoutLeadingBlanks(text);
    if (!kept.isEmpty())
        m_currentText.append(kept.data(), std::size_t(kept.size()));
    // Passes the untrimmed text, because the kept XML should hold the blanks the file has.
    if (capturing() || m_parsingMetadata)
        keepAsXML(text);
}

void GPXImportParser::keepAsXML(QByteArrayView text)
{
    // The text arrives with its entities already resolved, so a bare "&" has to be escaped again
    // before it goes back into XML.
    const QString converted = QString::fromUtf8(text);
    if (m_waypointExtra.active)
        gpx::appendEscapedKeepingApostrophes(m_waypointExtra.xml, converted);
    if (m_routePointExtra.active)
        gpx::appendEscapedKeepingApostrophes(m_routePointExtra.xml, converted);
    if (m_track.pointExtra.active)
        gpx::appendEscapedKeepingApostrophes(m_track.pointExtra.xml, converted);
    if (m_parsingMetadata)
        gpx::appendEscapedKeepingApostrophes(m_metadataRawXML, converted);
}

// Counterpart of beginCapture and continueCapture, returning false for a capture that is not
// active. The comment and description pointers may be null, as for track points, whose cmt and
// desc then exist only in the XML.
bool GPXImportParser::endCapture(Capture& capture, QStringView name, ElementText& value,
    std::optional<QString>* comment, std::optional<QString>* description)
{
    if (!capture.active)
        return false;
    --capture.depth;
    appendEndTag(capture.xml, name);
    capture.declaredInside.pop_back();
    if (capture.depth == 0) {
        // Done only now because any element inside the child may have added a declaration. An
        // empty text is inserted when none was needed.
        capture.xml.insert(capture.declarationsAt, capture.declarations);
        // Only the outermost element of a capture gets here, so a cmt nested in another child is
        // not taken for the point's comment. An empty one leaves an earlier comment in place; a
        // later one with text replaces it.
        if (comment && !value.isEmpty() && name == u"cmt")
            *comment = value.toString();
        if (description && !value.isEmpty() && name == u"desc")
            *description = value.toString();
        capture.active = false;
    }
    return true;
}

void GPXImportParser::endElement(QStringView name)
{
    m_scope.endElement();
    // Only a view of m_currentText, so the buffer may be cleared only after the last use of the
    // value. Each way out of this method therefore clears it as its final step.
    ElementText value(QByteArrayView(m_currentText.data(), qsizetype(m_currentText.size())));
    // Compares the depth before counting it down: 2 means that a child of the root is ending. GPX
    // 1.1 items pass through here too, but keepDocumentField ignores their names.
    if (m_depth-- == 2)
        keepDocumentField(name, value.view());

    // The counterpart of the early return in startTag: these two elements opened nothing there, so
    // only their value is stored here.
    if (insidePlainTrackPoint()) {
        if (is(name, u"ele")) {
            setFrom(m_track.pointElevation, value.number());
            m_currentText.clear();
            return;
        }
        if (is(name, u"time")) {
            setFrom(m_track.pointTime, value.timeMSecs());
            m_currentText.clear();
            return;
        }
    }

    // A captured element ends here, and dispatchEnd must not read it as a field of the item around
    // it.
    if (capturing()
        && (endCapture(m_waypointExtra, name, value, &m_waypointComment, &m_waypointDescription)
            || endCapture(m_routePointExtra, name, value, &m_routePoint.comment, &m_routePoint.description)
            || endCapture(m_track.pointExtra, name, value, nullptr, nullptr))) {
        m_currentText.clear();
        return;
    }

    bool directMetadataChild = false;
    if (m_parsingMetadata && name != u"metadata") {
        // Taken before the nesting is counted down: a direct child still has 1 here.
        directMetadataChild = m_metadataNesting == 1;
        // A GPX 1.1 author is a person: the name element inside it names the author.
        if (m_metadataNesting == 2 && m_parsingMetadataAuthor && name == u"name")
            m_metadataAuthorName = value.toString();
        --m_metadataNesting;
        appendEndTag(m_metadataRawXML, name);
    }

    dispatchEnd(name, value, directMetadataChild);
    m_currentText.clear();
}

// Stores the value or closes the item that dispatchStart opened. Several names serve more than one
// parent, so the flags decide where a value goes, and the order in which they are tested matters.
void GPXImportParser::dispatchEnd(QStringView name, ElementText& value, bool directMetadataChild)
{
    // Other elements inside the metadata live on only in its XML; without this return, one named
    // like an item would change that item's state.
    if (m_parsingMetadata && name != u"metadata" && name != u"name" && name != u"desc" && name != u"author"
        && name != u"time")
        return;
    if (is(name, u"trkpt")) {
        // Points outside a segment are dropped.
        if (m_track.parsingSegment && m_track.pointLat && m_track.pointLon) {
            m_track.points.emplaceBack(
                GPXTrackPoint { Coordinate { *m_track.pointLat, *m_track.pointLon }, m_track.pointElevation,
                    m_track.pointTime ? GPXTrackPoint::Time(QDateTime::fromMSecsSinceEpoch(*m_track.pointTime, Qt::UTC))
                                      : GPXTrackPoint::Time(),
                    m_track.pointExtra.xml.isEmpty() ? GPXTrackPoint::ExtraXML()
                                                     : GPXTrackPoint::ExtraXML(m_track.pointExtra.xml) });
        }
        m_track.parsingPoint = false;
    } else if (name == u"ele") {
        if (m_track.parsingPoint)
            m_track.pointElevation = value.number();
    } else if (name == u"time") {
        if (m_parsingMetadata)
            m_metadataTime = value.time();
        else if (m_track.parsingPoint)
            m_track.pointTime = value.timeMSecs();
    } else if (name == u"metadata") {
        m_parsingMetadata = false;
        // The XML holds the inside of the element and the open tag is kept apart, so a writer can
        // bring back the attributes as well.
        m_metadata = GPXImportMetadata { m_metadataName, m_metadataDesc, m_metadataAuthor, m_metadataTime,
            unlessEmpty(m_metadataRawXML), m_metadataOpenTag };
    } else if (name == u"name") {
        // The route point is tested before the route because both flags are set while one is open.
        // A track takes a name only outside its segments.
        const bool insideItem = m_parsingRoute || m_parsingWaypoint || m_parsingRoutePoint || m_track.index >= 0;
        if (m_parsingMetadata && !insideItem && directMetadataChild)
            m_metadataName = value.toString();
        else if (m_parsingRoutePoint)
            m_routePoint.name = value.toString();
        else if (m_parsingRoute)
            m_routeName = value.toString();
        else if (m_parsingWaypoint)
            m_waypointName = value.toString();
        else if (m_track.index >= 0 && !m_track.parsingSegment)
            m_track.name = value.toString();
    } else if (name == u"desc") {
        // Serves the metadata alone: the desc of a waypoint or route point is captured and reaches
        // its field through endCapture.
        if (m_parsingMetadata)
            m_metadataDesc = value.toString();
    } else if (name == u"author") {
        if (m_parsingMetadata && directMetadataChild) {
            // Text of its own (an older plain-text author) comes first, else the person's name.
            m_metadataAuthor = value.isEmpty() && m_metadataAuthorName ? *m_metadataAuthorName : value.toString();
            m_parsingMetadataAuthor = false;
        }
    } else if (name == u"sym") {
        if (m_parsingWaypoint)
            m_waypointSymbol = value.toString();
        else if (m_parsingRoutePoint)
            m_routePoint.symbol = value.toString();
    } else if (name == u"wpt") {
        // A waypoint needs both coordinates, which finishWaypoint dereferences without a check;
        // otherwise it is dropped.
        if (m_waypointLat && m_waypointLon)
            finishWaypoint();
        m_parsingWaypoint = false;
    } else if (name == u"rtept") {
        if (m_routePointLat && m_routePointLon) {
            m_routePoint.lat = *m_routePointLat;
            m_routePoint.lon = *m_routePointLon;
            // The captured XML is handed over when the point ends, since its last child may have
            // added to it.
            m_routePoint.extraFieldsXML = unlessEmpty(m_routePointExtra.xml);
            m_routePoints.append(m_routePoint);
        }
        m_parsingRoutePoint = false;
    } else if (name == u"rte") {
        // Appended even without points, and the transport mode stays unset if the route had none,
        // so that convertRoute can apply the default.
        m_routes.append(ParsedRoute { m_routeName, m_routePoints, m_routeTransportMode });
        m_parsingRoute = false;
    } else if (name == u"trkseg") {
        // The segment keeps a list of its own size; the gathering list keeps its room.
        m_track.segments.append(GPXTrackSegment { QList<GPXTrackPoint>(m_track.points.cbegin(), m_track.points.cend()) });
        m_track.points.clear();
        m_track.parsingSegment = false;
    } else if (name == u"trk") {
        endTrack();
    } else if (name == u"extensions") {
        m_parsingExtensions = false;
    } else if (name == u"trp:Trip") {
        m_parsingTripExtension = false;
    } else if (name == u"trp:TransportationMode") {
        // The mode belongs to the route and counts only inside its trp:Trip.
        if (m_parsingTripExtension)
            m_routeTransportMode = transportationModeFromGpxText(value.view());
    } else if (name == u"trp:CalculationMode") {
        if (m_parsingRoutePoint)
            m_routePoint.calculationMode = value.toString();
    } else if (name == u"trp:AdventurousLevel") {
        if (m_parsingRoutePoint) {
            // A level that cannot be read leaves the field unset, and the route's conversion then
            // uses the default.
            if (const auto level = gpx::adventurousLevel(value.view()))
                m_routePoint.adventurousLevel = *level;
        }
    } else if (name == u"gpxx:RoutePointExtension") {
        m_parsingRoutePointExtension = false;
    } else if (name == u"gpxx:Subclass") {
        if (m_parsingRoutePointExtension) {
            if (auto bytes = gpx::subclassBytes(value.view()))
                m_routePoint.subclass = std::move(*bytes);
        }
    } else if (name == u"gpxwl:AdventurousOptions") {
        m_parsingAdventurousOptions = false;
    } else if (name == u"gpxwl:ScenicRoads") {
        // The three option flags need both an open gpxwl:AdventurousOptions and an open route
        // point; elsewhere they are ignored.
        if (m_parsingAdventurousOptions && m_parsingRoutePoint)
            m_routePoint.scenicRoads = gpx::optionFlag(value.view());
    } else if (name == u"gpxwl:PopularPaths") {
        if (m_parsingAdventurousOptions && m_parsingRoutePoint)
            m_routePoint.popularPaths = gpx::optionFlag(value.view());
    } else if (name == u"gpxwl:HillsCurves") {
        if (m_parsingAdventurousOptions && m_parsingRoutePoint)
            m_routePoint.hillsCurves = gpx::optionFlag(value.view());
    } else if (name == u"gpxwl:PoiSymbol") {
        if (m_parsingWaypoint)
            m_waypointCustomSymbol = value.isEmpty() ? std::nullopt : std::optional<QString>(value.toString());
    }
}

void GPXImportParser::startTrack()
{
    // The points of a segment gather in a list kept from segment to segment, so that it grows
    // once to the longest segment; a track inside another starts one of its own, since the
    // outer track's points are still open.
    QList<GPXTrackPoint> points;
    // An index of 0 or more means that a track is still open. Its whole state goes on the stack
    // together with the extensions flag, which is cleared so that the inner track does not start
    // as if inside extensions.
    if (m_track.index >= 0) {
        m_track.parsingExtensions = m_parsingExtensions;
        m_outerTracks.push_back(std::move(m_track));
        m_parsingExtensions = false;
    } else {
        points = std::move(m_track.points);
        points.clear();
    }
    m_track = TrackState {};
    m_track.points = std::move(points);
    // The size before the append is the new track's place: 0 for the first, 1 for the second.
    // Reserving the place at the start keeps tracks in the order of their start tags, even if one
    // inside another ends first.
    m_track.index = m_tracks.size();
    m_tracks.append(ParsedTrack {});
}

void GPXImportParser::endTrack()
{
    if (m_track.index < 0)
        return;
    ParsedTrack& track = m_tracks[m_track.index];
    // Fills the place that startTrack reserved, with the name and segments gathered since.
    track.name = std::move(m_track.name);
    track.segments = std::move(m_track.segments);
    // With no outer track waiting, the state is reset, which also marks that no track is open;
    // only the emptied point list is carried over for its memory.
    if (m_outerTracks.empty()) {
        QList<GPXTrackPoint> points = std::move(m_track.points);
        points.clear();
        m_track = TrackState {};
        m_track.points = std::move(points);
        return;
    }
    // The outer track goes on where it stopped, with its open segment, its points and its
    // extensions flag.
    m_track = std::move(m_outerTracks.back());
    m_outerTracks.pop_back();
    m_parsingExtensions = m_track.parsingExtensions;
}

void GPXImportParser::finishWaypoint()
{
    GPXImportWaypoint waypoint;
    // The fallback is for a missing name element only; an empty one gives an empty name.
    waypoint.name = m_waypointName.value_or(QStringLiteral("Waypoint"));
    waypoint.editedName = waypoint.name;
    waypoint.coordinate = Coordinate { *m_waypointLat, *m_waypointLon };
    waypoint.symbol = m_waypointSymbol;
    // The symbol keeps what the file said, possibly nothing, while the resolved one has a value in
    // either case.
    waypoint.resolvedSymbol = m_waypointSymbol.value_or(m_defaults.waypointSymbol);
    waypoint.poiSymbol = m_waypointCustomSymbol;
    waypoint.sourceType = WaypointSourceType::standalone;
    waypoint.shouldImport = true;
    waypoint.proximityAlertEnabled = false;
    waypoint.proximityAlertDistance = 100;
    waypoint.duplicateStatus = WaypointDuplicateStatus::none;
    waypoint.extraFieldsXML = unlessEmpty(m_waypointExtra.xml);
    waypoint.comment = m_waypointComment;
    waypoint.description = m_waypointDescription;
    m_waypoints.append(std::move(waypoint));
}

// Fills in the defaults for what the file left open. It changes no state of the parser, so the
// parsed routes stay as they were read.
GPXImportRoute GPXImportParser::convertRoute(const ParsedRoute& parsed) const
{
    GPXImportRoute route;
    route.name = parsed.name.value_or(QStringLiteral("Unnamed Route"));
    route.disambiguatedName = route.name;
    route.resolvedName = route.name;
    route.transportationMode = parsed.transportMode.value_or(m_defaults.transportationMode);
    route.hasNameConflict = false;
    route.shouldImport = true;
    route.hasRoutePointExtensions = false;
    route.canGenerateRoutePointExtensions = false;
    route.generateRoutePointExtensions = true;
    route.exportAsGPXRoute = true;
    route.exportAsTripFile = false;
    route.points.reserve(parsed.points.size());
    for (qsizetype i = 0; i < parsed.points.size(); ++i) {
        const ParsedRoutePoint& p = parsed.points[i];
        GPXImportRoutePoint point;
        point.coordinate = Coordinate { p.lat, p.lon };
        point.name = p.name;
        point.isViaPoint = p.isViaPoint;
        point.hasTripExtensionHint = p.hasTripExtensionHint;
        // The default applies in two cases: the point gave no calculation mode, or its text is
        // none that gpx::calculationMode knows.
        point.routingMode = (p.calculationMode ? gpx::calculationMode(*p.calculationMode) : std::nullopt)
                                .value_or(m_defaults.routingMode);
        point.adventurousLevel = p.adventurousLevel.value_or(m_defaults.adventurousLevel);
        point.scenicRoads = p.scenicRoads.value_or(m_defaults.scenicRoads);
        point.popularPaths = p.popularPaths.value_or(m_defaults.popularPaths);
        point.hillsAndCurves = p.hillsCurves.value_or(m_defaults.hillsAndCurves);
        // A subclass without road-snapping points describes no road and is dropped.
        if (!p.extensionPoints.isEmpty())
            point.routePointExtension = GPXRoutePointExtension { p.extensionPoints, p.subclass };
        // The last point has no next point for a road to lead to, so lacking an extension does not
        // count as missing. Of three points where only the first has road points, the statuses are
        // available, missing, available.
        const bool last = i == parsed.points.size() - 1;
        point.extensionStatus = point.routePointExtension || last ? RoutePointExtensionStatus::available
                                                                  : RoutePointExtensionStatus::missing;
        point.symbol = p.symbol;
        point.extraFieldsXML = p.extraFieldsXML;
        point.comment = p.comment;
        point.description = p.description;
        route.points.append(std::move(point));
    }
    return route;
}

} // namespace wl
