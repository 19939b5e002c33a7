#include "import/WizardGPXWriter.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXTime.h"
#include "import/GPXMetadataChild.h"
#include "import/GPXSchemaValues.h"
#include "import/GPXStartTag.h"

#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace wl {

namespace {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWizardGPXWriter, "Wanderloom.WizardGPXWriter", QtInfoMsg)

QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// One element at the top of a piece of raw XML, with the comments just before it.
// Offsets are those of the raw text.
struct RawChild {
    QString name;
    qsizetype leadingStart = 0; // first comment before the element, else the element
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype innerStart = 0;
    qsizetype innerEnd = 0;
};

struct RawChildren {
    QList<RawChild> children;
    // Comments after the last element.
    qsizetype trailingStart = -1;
    qsizetype trailingEnd = -1;
};

// The top-level elements of raw XML that the import reader kept; nothing when the text is
// not well-formed. Text between the elements is not kept: GPX point types hold no mixed
// content.
std::optional<RawChildren> splitChildren(const QString& raw)
{
    static constexpr qsizetype wrapperLength = 3; // "<r>"
    const QString wrapped = "<r>"_L1 + raw + "</r>"_L1;
    QXmlStreamReader reader(wrapped);
    reader.setNamespaceProcessing(false);
    RawChildren result;
    RawChild current;
    qsizetype depth = 0;
    qsizetype previousEnd = 0;
    qsizetype pendingStart = -1;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        qsizetype offset = reader.characterOffset() - wrapperLength;
        // Text ends where the next tag begins, but the reader reports it after having taken
        // that tag's "<" (text never holds a literal "<", so one before the offset is it).
        if (token == QXmlStreamReader::Characters && offset > 0 && wrapped.at(offset + wrapperLength - 1) == u'<')
            --offset;
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                current = RawChild {};
                current.name = reader.qualifiedName().toString();
                current.start = previousEnd;
                current.leadingStart = pendingStart >= 0 ? pendingStart : previousEnd;
                current.innerStart = offset;
                pendingStart = -1;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2) {
                current.innerEnd = previousEnd;
                current.end = offset;
                result.children.append(current);
            }
            --depth;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1 && pendingStart < 0)
                pendingStart = previousEnd;
            break;
        case QXmlStreamReader::Invalid:
            return std::nullopt;
        default:
            break;
        }
        previousEnd = offset;
    }
    if (reader.hasError())
        return std::nullopt;
    if (pendingStart >= 0) {
        result.trailingStart = pendingStart;
        result.trailingEnd = raw.size();
    }
    return result;
}

// The place of each child of the GPX 1.1 wptType (wpt, rtept, trkpt) in the schema's
// sequence; -1 for an element that the type does not have.
int pointChildRank(QStringView name)
{
    static constexpr std::array<QStringView, 19> order { u"ele", u"time", u"magvar", u"geoidheight", u"name", u"cmt",
        u"desc", u"src", u"link", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop", u"ageofdgpsdata",
        u"dgpsid", u"extensions" };
    const auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : int(it - order.begin());
}

constexpr int rankEle = 0;
constexpr int rankTime = 1;
constexpr int rankName = 4;
constexpr int rankCmt = 5;
constexpr int rankDesc = 6;
constexpr int rankSym = 9;
constexpr int rankLink = 8;
constexpr int rankExtensions = 18;

QString prefixOf(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon > 0 ? qualifiedName.left(colon).toString() : QString();
}

// The namespace declarations of a start tag: prefix to URI, the default namespace under "".
QHash<QString, QString> declaredNamespaces(const QXmlStreamAttributes& attributes)
{
    QHash<QString, QString> declared;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        if (name == u"xmlns")
            declared.insert(QString(), attribute.value().toString());
        else if (name.startsWith(u"xmlns:"))
            declared.insert(name.mid(6).toString(), attribute.value().toString());
    }
    return declared;
}

QHash<QString, QString> declaredNamespaces(const QString& openTag)
{
    const std::optional<GPXStartTag> tag = GPXStartTag::read(openTag);
    return tag ? tag->declarations() : QHash<QString, QString>();
}

// The text of the one element `xml` holds, entities resolved.
QString elementText(const QString& xml)
{
    QXmlStreamReader reader("<r>"_L1 + xml + "</r>"_L1);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && ++depth == 2)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return {};
}

// Whose kept element a log line speaks of.
constexpr QStringView pointOwner = u"a point's";
constexpr QStringView metadataOwner = u"the metadata's";

void logLeftOut(QStringView owner, QStringView name, QStringView why)
{
    QString line = "Left out "_L1;
    line += owner;
    line += " <"_L1;
    line += name;
    line += "> element: "_L1;
    line += why;
    qCInfo(lcWizardGPXWriter).noquote() << line;
}

// A kept element made fit for the written file: every prefix it uses has to be declared. A
// declaration that only the source's opening tag held is put on the element itself (a GPX
// 1.0 file's own tag is not written again, and a kept 1.1 tag may be replaced by a new one).
// A `foreign` element is one for an extensions element: it has to stand in a namespace
// other than GPX 1.1's (extensions hold only such elements); an unprefixed element of a
// GPX 1.0 file stays in the GPX 1.0 namespace that way. A GPX element of its own place
// keeps the written default namespace. Nothing, with a log line, when that cannot be done.
//
// A prefix the written opening tag declares counts as declared only when the source meant
// the same namespace by it: a source may bind trp or gpxx to a namespace of its own, while
// the written tag binds them to the trip extensions the writer puts there.
std::optional<QString> declaredElement(const QString& xml, const QString& name,
    const WizardGPXWriter::NamespaceScope& scope, bool foreign, QStringView owner)
{
    QXmlStreamReader reader("<r>"_L1 + xml + "</r>"_L1);
    reader.setNamespaceProcessing(false);
    QList<QSet<QString>> open;
    QHash<QString, QString> own;
    QSet<QString> undeclared;
    int depth = 0;
    auto check = [&](QStringView qualifiedName) {
        const QString prefix = prefixOf(qualifiedName);
        if (prefix.isEmpty() || prefix == u"xml")
            return;
        for (const QSet<QString>& declared : std::as_const(open)) {
            if (declared.contains(prefix))
                return;
        }
        const auto written = scope.written.constFind(prefix);
        const auto source = scope.source.constFind(prefix);
        if (written != scope.written.cend() && (source == scope.source.cend() || *source == *written))
            return;
        undeclared.insert(prefix);
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth == 1)
                continue;
            const QHash<QString, QString> declared = declaredNamespaces(reader.attributes());
            if (depth == 2)
                own = declared;
            open.append(QSet<QString>(declared.keyBegin(), declared.keyEnd()));
            check(reader.qualifiedName());
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                const QStringView attributeName = attribute.qualifiedName();
                if (attributeName != u"xmlns" && !attributeName.startsWith(u"xmlns:"))
                    check(attributeName);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth-- >= 2)
                open.removeLast();
        }
    }
    if (reader.hasError()) {
        logLeftOut(owner, name, u"not well-formed");
        return std::nullopt;
    }

    const QString prefix = prefixOf(name);
    QString additions;
    QString uri;
    // An element of its own place keeps the written default namespace; its prefixes were
    // checked with those of its content.
    if (foreign) {
        if (own.contains(prefix)) {
            uri = own.value(prefix);
        } else if (!prefix.isEmpty()) {
            // The source's meaning first; its declaration is added below when the written
            // tag binds the prefix otherwise.
            uri = scope.source.value(prefix, scope.written.value(prefix));
        } else {
            uri = scope.source.value(prefix);
            if (prefix.isEmpty() && !uri.isEmpty())
                additions += " xmlns=\""_L1 + gpx::escaped(uri) + u'"';
        }
        if (uri.isEmpty() || uri == QStringView(gpx::gpxNamespace)) {
            logLeftOut(owner, name, u"GPX 1.1 has no place for it and it has no namespace of its own");
            return std::nullopt;
        }
    }
    QStringList missing(undeclared.begin(), undeclared.end());
    missing.sort();
    for (const QString& other : std::as_const(missing)) {
        const QString otherURI = scope.source.value(other);
        if (otherURI.isEmpty()) {
            logLeftOut(owner, name, u"its prefix \""_s + other + u"\" is declared nowhere"_s);
            return std::nullopt;
        }
        additions += " xmlns:"_L1 + other + "=\""_L1 + gpx::escaped(otherURI) + u'"';
    }
    QString result = xml;
    if (!additions.isEmpty()) {
        const qsizetype tag = result.indexOf(u'<' + name);
        if (tag < 0)
            return std::nullopt;
        result.insert(tag + 1 + name.size(), additions);
    }
    return result;
}

std::optional<QString> foreignElement(const QString& xml, const QString& name,
    const WizardGPXWriter::NamespaceScope& scope, QStringView owner = pointOwner)
{
    return declaredElement(xml, name, scope, true, owner);
}

// The children of one point put together in schema order: those written from the record,
// then the kept raw ones in their place. A kept element of a kind already written is left
// out (each occurs once, except link); a GPX 1.0 url (with its urlname) becomes a link;
// kept extensions and other kept elements the type does not have go into the one
// extensions element, after the writer's own, when they stand in a namespace of their own.
class PointContent {
public:
    explicit PointContent(const WizardGPXWriter::NamespaceScope& scope)
        : m_scope(scope)
    {
    }
    void add(int rank, QString xml)
    {
        m_present[rank] = true;
        m_parts.append({ rank, std::move(xml) });
    }
    bool has(int rank) const { return m_present[rank]; }
    QString& extensions() { return m_extensions; }

    void addRaw(const std::optional<QString>& raw)
    {
        if (!raw || raw->isEmpty())
            return;
        const auto split = splitChildren(*raw);
        // Not well-formed raw XML cannot be placed; copying it would spoil the whole file.
        if (!split)
            return;
        int lastRank = 0;
        std::optional<QString> url;
        std::optional<QString> urlName;
        QString urlNameXML;
        for (const RawChild& child : split->children) {
            const QString leading = raw->mid(child.leadingStart, child.start - child.leadingStart);
            const QString xml = raw->mid(child.start, child.end - child.start);
            const int rank = pointChildRank(child.name);
            if (rank == rankExtensions) {
                m_extensions += leading;
                addForeignChildren(raw->mid(child.innerStart, child.innerEnd - child.innerStart));
                continue;
            }
            if (rank < 0) {
                // GPX 1.0 names a point's link by two elements of its own.
                if (child.name == u"url" && !url) {
                    url = elementText(xml).trimmed();
                    continue;
                }
                if (child.name == u"urlname" && !urlName) {
                    urlName = elementText(xml);
                    urlNameXML = leading + xml;
                    continue;
                }
                m_extensions += leading;
                if (const std::optional<QString> kept = foreignElement(xml, child.name, m_scope))
                    m_extensions += *kept;
                continue;
            }
            if (m_present[rank] && rank != rankLink)
                continue;
            lastRank = rank;
            if (const std::optional<QString> kept = declaredElement(xml, child.name, m_scope, false, pointOwner))
                add(rank, leading + *kept);
        }
        if (url && !url->isEmpty()) {
            QString link = "<link href=\""_L1 + gpx::escaped(*url) + "\">"_L1;
            if (urlName)
                link += "<text>"_L1 + gpx::escaped(*urlName) + "</text>"_L1;
            link += "</link>"_L1;
            add(rankLink, link);
        } else {
            if (url)
                logLeftOut(pointOwner, u"url", u"it is empty");
            // A name without an address is no link; it is kept like any other element.
            if (urlName) {
                if (const std::optional<QString> kept = foreignElement(urlNameXML, u"urlname"_s, m_scope))
                    m_extensions += *kept;
            }
        }
        if (split->trailingStart >= 0)
            m_parts.append({ lastRank, raw->mid(split->trailingStart, split->trailingEnd - split->trailingStart) });
    }

    void appendTo(QString& out)
    {
        if (!m_extensions.isEmpty())
            m_parts.append({ rankExtensions, "<extensions>"_L1 + m_extensions + "</extensions>"_L1 });
        std::stable_sort(m_parts.begin(), m_parts.end(), [](const Part& a, const Part& b) { return a.rank < b.rank; });
        for (const Part& part : m_parts)
            out += part.xml;
    }

private:
    // The children of a kept extensions element, each only in a namespace of its own.
    void addForeignChildren(const QString& inner)
    {
        const auto split = splitChildren(inner);
        if (!split) {
            logLeftOut(pointOwner, u"extensions", u"not well-formed");
            return;
        }
        for (const RawChild& child : split->children) {
            m_extensions += inner.mid(child.leadingStart, child.start - child.leadingStart);
            if (const std::optional<QString> kept
                = foreignElement(inner.mid(child.start, child.end - child.start), child.name, m_scope))
                m_extensions += *kept;
        }
        if (split->trailingStart >= 0)
            m_extensions += inner.mid(split->trailingStart, split->trailingEnd - split->trailingStart);
    }

    struct Part {
        int rank;
        QString xml;
    };
    const WizardGPXWriter::NamespaceScope& m_scope;
    QList<Part> m_parts;
    std::array<bool, rankExtensions + 1> m_present {};
    QString m_extensions;
};

QString element(QLatin1StringView name, QStringView text)
{
    QString out;
    out += u'<';
    out += name;
    out += u'>';
    out += gpx::escaped(text);
    out += "</"_L1;
    out += name;
    out += u'>';
    return out;
}

// Fixed notation of the shortest text that reads back as the same double, appended
// without a temporary string (a large track writes a million of them). The largest finite
// double has 309 integer digits.
void appendDecimal(QString& out, double value)
{
    std::array<char, 400> buffer {};
    const auto [end, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 2, value, std::chars_format::fixed);
    if (error != std::errc {}) {
        out += "0.0"_L1;
        return;
    }
    char* last = end;
    if (std::isfinite(value) && std::find(buffer.data(), end, '.') == end) {
        *last++ = '.';
        *last++ = '0';
    }
    out += QLatin1StringView(buffer.data(), last - buffer.data());
}

void appendCoordinateAttributes(QString& out, const Coordinate& coordinate)
{
    out += " lat=\""_L1;
    appendDecimal(out, coordinate.latitude);
    out += "\" lon=\""_L1;
    // GPX 1.1 longitudes lie in [-180, 180): the antimeridian is written as its western twin.
    appendDecimal(out, coordinate.longitude == 180.0 ? -180.0 : coordinate.longitude);
    out += u'"';
}

// Room for one track point without kept children: three numbers of the largest
// magnitude (a finite double has at most 309 integer digits) and the tags around them.
constexpr qsizetype maxAsciiPointBytes = 1600;

// A short run of ASCII text written into memory the caller provides, without allocation.
class AsciiBuffer {
public:
    explicit AsciiBuffer(char* data)
        : m_data(data)
    {
    }
    void add(const char* text)
    {
        while (*text)
            m_data[m_size++] = *text++;
    }
    void addDecimal(double value)
    {
        const auto [end, error]
            = std::to_chars(m_data + m_size, m_data + m_size + 400, value, std::chars_format::fixed);
        if (error != std::errc {}) {
            add("0.0");
            return;
        }
        const char* start = m_data + m_size;
        const bool whole = std::find(start, static_cast<const char*>(end), '.') == end;
        m_size = end - m_data;
        if (whole && std::isfinite(value))
            add(".0");
    }
    void addDigits(qint64 value, int width)
    {
        std::array<char, 24> digits {};
        int count = 0;
        quint64 rest = value < 0 ? quint64(-value) : quint64(value);
        do {
            digits[count++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (value < 0)
            m_data[m_size++] = '-';
        for (int pad = count; pad < width; ++pad)
            m_data[m_size++] = '0';
        while (count > 0)
            m_data[m_size++] = digits[--count];
    }
    // RFC 3339 in UTC with milliseconds, from the milliseconds since the epoch
    // (QDateTime's own conversions are slow for a million points).
    void addTime(const QDateTime& time)
    {
        const qint64 msecs = time.toMSecsSinceEpoch();
        constexpr qint64 msecsPerDay = 86'400'000;
        qint64 days = msecs / msecsPerDay;
        qint64 msOfDay = msecs % msecsPerDay;
        if (msOfDay < 0) {
            msOfDay += msecsPerDay;
            --days;
        }
        // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
        const qint64 z = days + 719'468;
        const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
        const qint64 dayOfEra = z - era * 146'097;
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const qint64 mp = (5 * dayOfYear + 2) / 153;
        const qint64 day = dayOfYear - (153 * mp + 2) / 5 + 1;
        const qint64 month = mp < 10 ? mp + 3 : mp - 9;
        const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        addDigits(year, 4);
        m_data[m_size++] = '-';
        addDigits(month, 2);
        m_data[m_size++] = '-';
        addDigits(day, 2);
        m_data[m_size++] = 'T';
        addDigits(msOfDay / 3'600'000, 2);
        m_data[m_size++] = ':';
        addDigits(msOfDay / 60'000 % 60, 2);
        m_data[m_size++] = ':';
        addDigits(msOfDay / 1000 % 60, 2);
        m_data[m_size++] = '.';
        addDigits(msOfDay % 1000, 3);
        m_data[m_size++] = 'Z';
    }
    QLatin1StringView view() const { return QLatin1StringView(m_data, m_size); }
    qsizetype size() const { return m_size; }

private:
    char* m_data;
    qsizetype m_size = 0;
};

void appendTime(QString& out, const QDateTime& time)
{
    std::array<char, 64> storage;
    AsciiBuffer buffer(storage.data());
    buffer.add("<time>");
    buffer.addTime(time);
    buffer.add("</time>");
    out += buffer.view();
}

QString suffixed(const QString& name, const std::optional<QString>& suffix)
{
    return suffix ? name + *suffix : name;
}

QString newOpenTag(bool tripExtensionsV2, bool ownExtensions)
{
    const QString trpNamespace = str(tripExtensionsV2 ? gpx::trpV2Namespace : gpx::trpV1Namespace);
    const QString trpSchema = str(tripExtensionsV2 ? gpx::trpV2SchemaLocation : gpx::trpV1SchemaLocation);
    QString tag = "<gpx version=\"1.1\" creator=\""_L1 + str(gpx::creator) + "\" xmlns=\""_L1 + str(gpx::gpxNamespace)
        + "\" xmlns:gpxx=\""_L1 + str(gpx::gpxxNamespace) + "\" xmlns:trp=\""_L1 + trpNamespace + "\" xmlns:xsi=\""_L1
        + str(gpx::xsiNamespace) + u'"';
    if (ownExtensions)
        tag += " xmlns:gpxwl=\""_L1 + str(gpx::gpxwlNamespace) + u'"';
    tag += " xsi:schemaLocation=\""_L1 + str(gpx::gpxNamespace) + u' ' + str(gpx::gpxSchemaLocation) + u' '
        + str(gpx::gpxxNamespace) + u' ' + str(gpx::gpxxSchemaLocation) + u' ' + trpNamespace + u' ' + trpSchema;
    if (ownExtensions)
        tag += QChar(u' ') + str(gpx::gpxwlNamespace) + u' ' + str(gpx::gpxwlSchemaLocation);
    tag += "\">"_L1;
    return tag;
}

// The kept opening tag may be reused only when it opens GPX 1.1: a 1.0 tag (or none that
// parses, or a self-closed one) around 1.1 content would make the file invalid.
bool isGpx11OpenTag(const GPXStartTag& tag)
{
    const GPXStartTag::Attribute* xmlns = tag.attribute(u"xmlns");
    const GPXStartTag::Attribute* version = tag.attribute(u"version");
    return tag.name == u"gpx" && !tag.selfClosed && xmlns && xmlns->value == QStringView(gpx::gpxNamespace) && version
        && version->value == u"1.1";
}

// The namespace a prefix of the writer's own elements has to name in the written file;
// nothing for any other prefix.
std::optional<QString> ownPrefixNamespace(QStringView prefix, bool tripExtensionsV2, bool ownExtensions)
{
    if (prefix == QStringView(gpx::gpxxPrefix))
        return str(gpx::gpxxNamespace);
    if (prefix == u"trp")
        return str(tripExtensionsV2 ? gpx::trpV2Namespace : gpx::trpV1Namespace);
    if (ownExtensions && prefix == QStringView(gpx::gpxwlPrefix))
        return str(gpx::gpxwlNamespace);
    return std::nullopt;
}

bool namesOwnNamespace(QStringView prefix, QStringView uri)
{
    if (prefix == u"trp") // either version: a version 2 declaration is never turned back
        return uri == QStringView(gpx::trpV1Namespace) || uri == QStringView(gpx::trpV2Namespace);
    if (prefix == QStringView(gpx::gpxxPrefix))
        return uri == QStringView(gpx::gpxxNamespace);
    return uri == QStringView(gpx::gpxwlNamespace);
}

// What becomes of one attribute of a kept GPX 1.1 opening tag. GPX 1.1 gives its gpx
// element version and creator and nothing else besides namespace declarations and the
// schema instance's schemaLocation: every other attribute would make the file invalid.
enum class TagAttribute { keep, leaveOut, undeclared, rebind };

TagAttribute judged(const GPXStartTag::Attribute& attribute, const QHash<QString, QString>& declared,
    bool tripExtensionsV2, bool ownExtensions)
{
    const QString& name = attribute.name;
    if (name == u"version" || name == u"creator" || name == u"xmlns")
        return TagAttribute::keep;
    const QString prefix = prefixOf(name);
    if (prefix == u"xmlns") {
        const QStringView declaredPrefix = QStringView(name).mid(6);
        // An empty namespace name declares nothing a namespace-aware reader takes.
        if (attribute.value.isEmpty() || declaredPrefix == u"xmlns" || declaredPrefix == u"xml")
            return TagAttribute::leaveOut;
        if (ownPrefixNamespace(declaredPrefix, tripExtensionsV2, ownExtensions)
            && !namesOwnNamespace(declaredPrefix, attribute.value))
            return TagAttribute::rebind;
        return TagAttribute::keep;
    }
    if (prefix.isEmpty() || prefix == u"xml")
        return TagAttribute::leaveOut;
    const auto uri = declared.constFind(prefix);
    if (uri == declared.cend() || uri->isEmpty())
        return TagAttribute::undeclared;
    if (*uri == QStringView(gpx::xsiNamespace) && QStringView(name).mid(prefix.size() + 1) == u"schemaLocation"
        && !ownPrefixNamespace(prefix, tripExtensionsV2, ownExtensions))
        return TagAttribute::keep;
    return TagAttribute::leaveOut;
}

void logAttributes(const QStringList& names, QStringView why)
{
    if (names.isEmpty())
        return;
    // A hostile tag may bring thousands: the line names the first few.
    constexpr qsizetype named = 10;
    QString line = names.size() == 1
        ? u"Left out the source's gpx attribute "_s
        : u"Left out "_s + QString::number(names.size()) + u" attributes of the source's gpx tag, "_s;
    line += names.mid(0, named).join(u", "_s);
    if (names.size() > named)
        line += u" and "_s + QString::number(names.size() - named) + u" more"_s;
    line += u": "_s;
    line += why;
    qCInfo(lcWizardGPXWriter).noquote() << line;
}

// The source's GPX 1.1 opening tag as it stood, amended: attributes GPX 1.1 does not give
// it left out, a missing creator added, the prefixes of the writer's own elements bound to
// their namespaces (a source's other meaning of them stays on its own elements, see
// declaredElement), and the declarations the content needs added. The tag is read once and
// copied piece by piece.
QString amendedOpenTag(const QString& text, const GPXStartTag& tag, bool tripExtensionsV2, bool ownExtensions)
{
    const QHash<QString, QString> sourceDeclared = tag.declarations();
    QSet<QString> declared;
    QStringList undeclaredNames;
    QStringList unknownNames;
    QStringList reboundPrefixes;
    const bool ownLocationWanted = ownExtensions && !text.contains(str(gpx::gpxwlNamespace));
    QString out;
    out.reserve(text.size() + 512);
    qsizetype from = 0;
    for (const GPXStartTag::Attribute& attribute : tag.attributes) {
        const TagAttribute verdict = judged(attribute, sourceDeclared, tripExtensionsV2, ownExtensions);
        switch (verdict) {
        case TagAttribute::keep:
            if (attribute.name.startsWith(u"xmlns:"))
                declared.insert(attribute.name.mid(6));
            if (ownLocationWanted && attribute.name == u"xsi:schemaLocation" && text[attribute.end - 1] == u'"') {
                out += QStringView(text).sliced(from, attribute.end - 1 - from);
                out += QChar(u' ') + str(gpx::gpxwlNamespace) + u' ' + str(gpx::gpxwlSchemaLocation);
                from = attribute.end - 1;
            }
            break;
        case TagAttribute::rebind: {
            const QString prefix = attribute.name.mid(6);
            declared.insert(prefix);
            reboundPrefixes.append(prefix + u" ("_s + attribute.value + u')');
            out += QStringView(text).sliced(from, attribute.valueStart - from);
            out += gpx::escaped(*ownPrefixNamespace(prefix, tripExtensionsV2, ownExtensions));
            from = attribute.end - 1;
            break;
        }
        case TagAttribute::undeclared:
        case TagAttribute::leaveOut:
            (verdict == TagAttribute::undeclared ? undeclaredNames : unknownNames).append(attribute.name);
            out += QStringView(text).sliced(from, attribute.start - from);
            from = attribute.end;
            break;
        }
    }
    out += QStringView(text).sliced(from);
    logAttributes(undeclaredNames, u"its prefix is declared nowhere");
    logAttributes(unknownNames, u"GPX 1.1 gives its gpx element no such attribute");
    if (!reboundPrefixes.isEmpty()) {
        qCInfo(lcWizardGPXWriter).noquote() << u"The source's gpx tag bound "_s + reboundPrefixes.join(u", "_s)
                + u" to another namespace: the written file binds it to the writer's own elements, the source's "
                  "elements keep theirs"_s;
    }

    QString additions;
    if (!tag.attribute(u"creator"))
        additions += " creator=\""_L1 + str(gpx::creator) + u'"';
    if (!declared.contains(str(gpx::gpxxPrefix)))
        additions += " xmlns:gpxx=\""_L1 + str(gpx::gpxxNamespace) + u'"';
    if (!declared.contains(u"trp"_s)) {
        additions += " xmlns:trp=\""_L1 + str(tripExtensionsV2 ? gpx::trpV2Namespace : gpx::trpV1Namespace) + u'"';
    } else if (tripExtensionsV2 && out.contains("TripExtensions/v1"_L1)) {
        // A version 2 declaration is never turned back: version 1 content reads as version 2.
        out.replace(str(gpx::trpV1Namespace), str(gpx::trpV2Namespace));
    }
    if (ownExtensions && !declared.contains(str(gpx::gpxwlPrefix)))
        additions += " xmlns:gpxwl=\""_L1 + str(gpx::gpxwlNamespace) + u'"';
    if (tripExtensionsV2)
        out.replace("TripExtensionsv1.xsd"_L1, "TripExtensionsv2.xsd"_L1);
    if (!additions.isEmpty())
        out.insert(out.lastIndexOf(u'>'), additions);
    return out;
}

QString routePoint(const GPXImportRoutePoint& point, bool isLast, bool tripExtensionsV2, bool ownExtensions,
    const WizardGPXWriter::NamespaceScope& scope)
{
    QString out = "<rtept"_L1;
    appendCoordinateAttributes(out, point.coordinate);
    out += u'>';
    PointContent content(scope);
    if (point.name)
        content.add(rankName, element("name"_L1, *point.name));
    if (point.symbol)
        content.add(rankSym, element("sym"_L1, *point.symbol));
    QString& extensions = content.extensions();
    if (point.isViaPoint) {
        extensions += "<trp:ViaPoint><trp:CalculationMode>"_L1;
        if (point.routingMode != RoutingMode::adventurous || tripExtensionsV2)
            extensions += gpx::calculationModeText(point.routingMode);
        extensions += "</trp:CalculationMode>"_L1;
        if (point.routingMode == RoutingMode::adventurous && tripExtensionsV2) {
            extensions += "<trp:AdventurousLevel>"_L1;
            extensions += gpx::adventurousLevelText(point.adventurousLevel).value_or(u"Adventurous"_s);
            extensions += "</trp:AdventurousLevel>"_L1;
        }
        extensions += "</trp:ViaPoint>"_L1;
        if (point.routingMode == RoutingMode::adventurous && ownExtensions) {
            extensions += "<gpxwl:AdventurousOptions><gpxwl:ScenicRoads>"_L1;
            extensions += gpx::optionFlagText(point.scenicRoads);
            extensions += "</gpxwl:ScenicRoads><gpxwl:PopularPaths>"_L1;
            extensions += gpx::optionFlagText(point.popularPaths);
            extensions += "</gpxwl:PopularPaths><gpxwl:HillsCurves>"_L1;
            extensions += gpx::optionFlagText(point.hillsAndCurves);
            extensions += "</gpxwl:HillsCurves></gpxwl:AdventurousOptions>"_L1;
        }
    } else {
        extensions += "<trp:ShapingPoint/>"_L1;
    }
    // The road shape leads to the next point: the last point has none to lead to.
    if (!isLast && point.routePointExtension) {
        extensions += "<gpxx:RoutePointExtension>"_L1;
        if (point.routePointExtension->subclass) {
            extensions += "<gpxx:Subclass>"_L1;
            extensions += QString::fromLatin1(point.routePointExtension->subclass->toBase64());
            extensions += "</gpxx:Subclass>"_L1;
        }
        for (const Coordinate& sub : point.routePointExtension->subPoints) {
            extensions += "<gpxx:rpt"_L1;
            appendCoordinateAttributes(extensions, sub);
            extensions += "/>"_L1;
        }
        extensions += "</gpxx:RoutePointExtension>"_L1;
    }
    content.addRaw(point.extraFieldsXML);
    // The reader keeps cmt and desc in the raw children; a record without them in its raw
    // XML still has its comment and description written.
    if (point.comment && !content.has(rankCmt))
        content.add(rankCmt, element("cmt"_L1, *point.comment));
    if (point.description && !content.has(rankDesc))
        content.add(rankDesc, element("desc"_L1, *point.description));
    content.appendTo(out);
    out += "</rtept>"_L1;
    return out;
}

// The place of each child GPX 1.1 gives metadata in the schema's sequence; -1 for another.
int metadataChildRank(QStringView name)
{
    static constexpr std::array<QStringView, 9> order { u"name", u"desc", u"author", u"copyright", u"link", u"time",
        u"keywords", u"bounds", u"extensions" };
    const auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : int(it - order.begin());
}

constexpr int metadataRankName = 0;
constexpr int metadataRankLink = 4;
constexpr int metadataRankTime = 5;
constexpr int metadataRankBounds = 7;
constexpr int metadataRankExtensions = 8;

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The layout between two kept children of an element that holds elements only: white
// space, comments and processing instructions stay, text does not (`droppedText` is set).
QString layoutOnly(QStringView gap, bool& droppedText)
{
    QString out;
    qsizetype pos = 0;
    while (pos < gap.size()) {
        if (gap.sliced(pos).startsWith(u"<!--") || gap.sliced(pos).startsWith(u"<?")) {
            const bool comment = gap[pos + 1] == u'!';
            const qsizetype close = gap.indexOf(comment ? u"-->" : u"?>", pos);
            const qsizetype end = close < 0 ? gap.size() : close + (comment ? 3 : 2);
            out += gap.sliced(pos, end - pos);
            pos = end;
            continue;
        }
        if (gap.sliced(pos).startsWith(u"<![CDATA[")) {
            const qsizetype close = gap.indexOf(u"]]>", pos);
            const qsizetype end = close < 0 ? gap.size() : close + 3;
            droppedText = true;
            pos = end;
            continue;
        }
        qsizetype end = gap.indexOf(u'<', pos + 1);
        if (end < 0)
            end = gap.size();
        const QStringView text = gap.sliced(pos, end - pos);
        if (std::all_of(text.begin(), text.end(), isXmlSpace))
            out += text;
        else
            droppedText = true;
        pos = end;
    }
    return out;
}

// A kept bounds element as GPX 1.1 wants it: the four limits within their ranges and
// nothing else. Rebuilt from its limits when it carries more; nothing when a limit is
// missing or out of range.
std::optional<QString> checkedBounds(const QString& xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) { }
    static constexpr std::array<QStringView, 4> limits { u"minlat", u"minlon", u"maxlat", u"maxlon" };
    std::array<QString, 4> values;
    std::array<bool, 4> found {};
    bool clean = true;
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        const QStringView name = attribute.qualifiedName();
        const auto it = std::find(limits.begin(), limits.end(), name);
        if (it != limits.end()) {
            const auto index = std::size_t(it - limits.begin());
            found[index] = true;
            values[index] = attribute.value().toString().trimmed();
        } else if (name != u"xmlns" && !name.startsWith(u"xmlns:")) {
            clean = false;
        }
    }
    // boundsType has no content, not even white space.
    reader.readNext();
    clean = clean && reader.tokenType() == QXmlStreamReader::EndElement;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const std::optional<double> value = found[i] ? schemaDecimal(values[i]) : std::nullopt;
        const bool latitude = i % 2 == 0;
        if (!value || (latitude ? std::abs(*value) > 90.0 : (*value < -180.0 || *value >= 180.0))) {
            logLeftOut(metadataOwner, u"bounds",
                u"it needs minlat and maxlat within ±90, minlon and maxlon within [-180, 180), and nothing else"_s);
            return std::nullopt;
        }
    }
    if (clean)
        return xml;
    QString out = "<bounds"_L1;
    for (std::size_t i = 0; i < limits.size(); ++i)
        out += u' ' + limits[i].toString() + u"=\""_s + gpx::escaped(values[i]) + u'"';
    out += "/>"_L1;
    return out;
}

// A kept time element whose value is an XML Schema date and time; one the import reads
// all the same (an offset beyond ±14:00) is written in UTC, another is left out.
std::optional<QString> checkedTime(const QString& xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) { }
    const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (!reader.hasError() && isSchemaDateTime(text))
        return xml;
    if (const std::optional<QDateTime> time = reader.hasError() ? std::nullopt : parseGPXTime(text.trimmed())) {
        QString out;
        appendTime(out, *time);
        return out;
    }
    logLeftOut(metadataOwner, u"time", u"\""_s + text.left(64) + u"\" is no date and time"_s);
    return std::nullopt;
}

// The namespaces of a new opening tag, for the pieces written without a document.
const WizardGPXWriter::NamespaceScope& defaultScope(bool ownExtensions)
{
    static const WizardGPXWriter::NamespaceScope withOwn
        = WizardGPXWriter::namespaceScope(std::nullopt, newOpenTag(true, true));
    static const WizardGPXWriter::NamespaceScope withoutOwn
        = WizardGPXWriter::namespaceScope(std::nullopt, newOpenTag(true, false));
    return ownExtensions ? withOwn : withoutOwn;
}

} // namespace

WizardGPXWriter::NamespaceScope WizardGPXWriter::namespaceScope(
    const std::optional<QString>& sourceOpenTag, const QString& writtenOpenTag)
{
    NamespaceScope scope;
    scope.written = declaredNamespaces(writtenOpenTag);
    if (sourceOpenTag)
        scope.source = declaredNamespaces(*sourceOpenTag);
    return scope;
}

QString WizardGPXWriter::decimalText(double value)
{
    QString text;
    appendDecimal(text, value);
    return text;
}

QString WizardGPXWriter::namespaces(const std::optional<QString>& openTag, bool tripExtensionsV2, bool ownExtensions)
{
    if (!openTag)
        return newOpenTag(tripExtensionsV2, ownExtensions);
    const std::optional<GPXStartTag> tag = GPXStartTag::read(*openTag);
    if (!tag || !isGpx11OpenTag(*tag))
        return newOpenTag(tripExtensionsV2, ownExtensions);
    return amendedOpenTag(*openTag, *tag, tripExtensionsV2, ownExtensions);
}

QString WizardGPXWriter::metadata(
    const std::optional<GPXImportMetadata>& metadata, const QString& displayName, const NamespaceScope* scope)
{
    const QString nameElement = element("name"_L1, displayName);
    if (metadata && metadata->rawXML && !metadata->rawXML->isEmpty()) {
        const QString& raw = *metadata->rawXML;
        // Declarations on the metadata element itself hold for everything in it.
        NamespaceScope inScope = scope ? *scope : defaultScope(false);
        // What each prefix means to the source's metadata, to read its children by their
        // namespaces: the metadata's own declarations over the source's, over the written
        // tag's for prefixes the source does not declare. Unprefixed children are GPX's
        // unless the metadata element itself redeclares the default namespace (a GPX 1.0
        // file's fields come as GPX 1.1 metadata, whatever the 1.0 tag's default).
        QHash<QString, QString> reading = inScope.written;
        for (auto it = inScope.source.cbegin(); it != inScope.source.cend(); ++it)
            reading.insert(it.key(), it.value());
        reading.insert(QString(), str(gpx::gpxNamespace));
        if (metadata->openTag) {
            if (const std::optional<GPXStartTag> tag = GPXStartTag::read(*metadata->openTag)) {
                const QHash<QString, QString> declared = tag->declarations();
                for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
                    reading.insert(it.key(), it.value());
                    if (!it.value().isEmpty())
                        inScope.source.insert(it.key(), it.value());
                }
            }
        }
        if (const auto split = splitChildren(raw)) {
            // The children go in the schema's order, each once (link as often as it comes),
            // with the white space and comments before it; the metadata's own name element
            // is replaced (never the name of its author or of a link inside it: those are
            // not children here), and an element GPX 1.1 has no place for in metadata goes
            // into its one extensions element, last, in a namespace of its own as in a
            // point. Layout before an element that is not kept stays where it stood.
            struct Part {
                int rank;
                QString xml;
            };
            QList<Part> parts { { metadataRankName, nameElement } };
            std::array<bool, metadataRankExtensions + 1> present {};
            QString extensions;
            bool droppedText = false;
            int lastRank = metadataRankName;
            qsizetype from = 0;
            for (const RawChild& child : split->children) {
                const QString layout = layoutOnly(QStringView(raw).sliced(from, child.start - from), droppedText);
                from = child.end;
                const QString xml = raw.mid(child.start, child.end - child.start);
                const std::optional<GPXMetadataChild> read = GPXMetadataChild::read(xml, reading);
                if (!read) {
                    parts.append({ lastRank, layout });
                    logLeftOut(metadataOwner, child.name, u"not well-formed, or a prefix in it is declared nowhere");
                    continue;
                }
                const int rank = read->namespaceUri() == QStringView(gpx::gpxNamespace)
                    ? metadataChildRank(read->localName())
                    : -1;
                if (rank == metadataRankExtensions) {
                    parts.append({ lastRank, layout });
                    // The written extensions element is a new one: what the source's declared
                    // holds for its children and goes onto them.
                    NamespaceScope inExtensions = inScope;
                    if (const std::optional<GPXStartTag> tag
                        = GPXStartTag::read(QStringView(raw).sliced(child.start, child.innerStart - child.start))) {
                        const QHash<QString, QString> declared = tag->declarations();
                        for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
                            if (!it.value().isEmpty())
                                inExtensions.source.insert(it.key(), it.value());
                        }
                    }
                    const QString inner = raw.mid(child.innerStart, child.innerEnd - child.innerStart);
                    if (const auto innerSplit = splitChildren(inner)) {
                        for (const RawChild& grandchild : innerSplit->children) {
                            if (const std::optional<QString> foreign
                                = foreignElement(inner.mid(grandchild.start, grandchild.end - grandchild.start),
                                    grandchild.name, inExtensions, metadataOwner))
                                extensions += *foreign;
                        }
                    }
                    continue;
                }
                if (rank < 0) {
                    parts.append({ lastRank, layout });
                    if (const std::optional<QString> foreign = foreignElement(xml, child.name, inScope, metadataOwner))
                        extensions += *foreign;
                    continue;
                }
                if (rank == metadataRankName) {
                    parts.append({ lastRank, layout });
                    continue;
                }
                if (present[rank] && rank != metadataRankLink) {
                    parts.append({ lastRank, layout });
                    logLeftOut(metadataOwner, child.name, u"GPX 1.1 gives metadata only one, the first is kept");
                    continue;
                }
                std::optional<QString> value = read->mended(xml);
                if (value && rank == metadataRankTime)
                    value = checkedTime(*value);
                else if (value && rank == metadataRankBounds)
                    value = checkedBounds(*value);
                // A child rebuilt in the written file's default namespace needs no declaration;
                // one copied as written may need the source's.
                std::optional<QString> written = !value ? std::nullopt
                    : *value == xml ? declaredElement(*value, child.name, inScope, false, metadataOwner)
                                    : value;
                if (!written) {
                    parts.append({ lastRank, layout });
                    continue;
                }
                present[rank] = true;
                lastRank = rank;
                parts.append({ rank, layout + *written });
            }
            parts.append({ metadataRankExtensions, layoutOnly(QStringView(raw).sliced(from), droppedText) });
            if (droppedText)
                qCInfo(lcWizardGPXWriter).noquote() << u"Left out text between the metadata's elements: GPX 1.1 "
                                                       "metadata holds elements only"_s;
            std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.rank < b.rank; });
            QString out = "<metadata>"_L1;
            for (const Part& part : std::as_const(parts))
                out += part.xml;
            if (!extensions.isEmpty())
                out += "<extensions>"_L1 + extensions + "</extensions>"_L1;
            out += "</metadata>"_L1;
            return out;
        }
        // Raw XML that is not well-formed cannot be copied without spoiling the file; the
        // fields the reader took from it are written instead.
    }
    QString out = "<metadata>"_L1 + nameElement;
    if (metadata) {
        if (metadata->description)
            out += element("desc"_L1, *metadata->description);
        // GPX 1.1 author is a person: its name is an element of its own.
        if (metadata->author)
            out += "<author>"_L1 + element("name"_L1, *metadata->author) + "</author>"_L1;
        if (metadata->time && metadata->time->isValid())
            appendTime(out, *metadata->time);
    }
    out += "</metadata>"_L1;
    return out;
}

QString WizardGPXWriter::waypoint(
    const GPXImportWaypoint& waypoint, bool ownExtensions, const NamespaceScope* scope)
{
    QString out = "<wpt"_L1;
    appendCoordinateAttributes(out, waypoint.coordinate);
    out += u'>';
    PointContent content(scope ? *scope : defaultScope(ownExtensions));
    content.add(rankName, element("name"_L1, waypoint.editedName));
    content.add(rankSym, element("sym"_L1, waypoint.resolvedSymbol));
    if (ownExtensions && waypoint.poiSymbol)
        content.extensions() += "<gpxwl:PoiSymbol>"_L1 + gpx::escaped(*waypoint.poiSymbol) + "</gpxwl:PoiSymbol>"_L1;
    content.addRaw(waypoint.extraFieldsXML);
    if (waypoint.comment && !content.has(rankCmt))
        content.add(rankCmt, element("cmt"_L1, *waypoint.comment));
    if (waypoint.description && !content.has(rankDesc))
        content.add(rankDesc, element("desc"_L1, *waypoint.description));
    content.appendTo(out);
    out += "</wpt>"_L1;
    return out;
}

QString WizardGPXWriter::route(const GPXImportRoute& route, bool tripExtensionsV2,
    const std::optional<QString>& nameSuffix, bool ownExtensions, const NamespaceScope* scope)
{
    QString out = "<rte>"_L1 + element("name"_L1, suffixed(route.resolvedName, nameSuffix))
        + "<extensions><trp:Trip><trp:TransportationMode>"_L1
        + gpx::transportationModeText(route.transportationMode).value_or(u"Motorcycling"_s)
        + "</trp:TransportationMode></trp:Trip></extensions>"_L1;
    for (qsizetype i = 0; i < route.points.size(); ++i)
        out += routePoint(route.points[i], i + 1 == route.points.size(), tripExtensionsV2, ownExtensions,
            scope ? *scope : defaultScope(ownExtensions));
    out += "</rte>"_L1;
    return out;
}

void WizardGPXWriter::appendTrackPoint(QByteArray& out, const GPXTrackPoint& point, const NamespaceScope* scope)
{
    const bool hasElevation = point.elevation && std::isfinite(*point.elevation);
    const bool hasTime = point.time && point.time->isValid();
    if (!point.extraFieldsXML || point.extraFieldsXML->isEmpty()) {
        // The common point is written as ASCII straight into the output's own memory (grown
        // uninitialised, then cut to what was written): many small appends, or a copy
        // through a buffer of its own, cost more than the formatting on a large track.
        const qsizetype at = out.size();
        out.resize(at + maxAsciiPointBytes);
        AsciiBuffer buffer(out.data() + at);
        buffer.add("<trkpt lat=\"");
        buffer.addDecimal(point.coordinate.latitude);
        buffer.add("\" lon=\"");
        buffer.addDecimal(point.coordinate.longitude == 180.0 ? -180.0 : point.coordinate.longitude);
        buffer.add("\">");
        if (hasElevation) {
            buffer.add("<ele>");
            buffer.addDecimal(*point.elevation);
            buffer.add("</ele>");
        }
        if (hasTime) {
            buffer.add("<time>");
            buffer.addTime(*point.time);
            buffer.add("</time>");
        }
        buffer.add("</trkpt>");
        out.resize(at + buffer.size());
        return;
    }
    QString text = "<trkpt"_L1;
    appendCoordinateAttributes(text, point.coordinate);
    text += u'>';
    PointContent content(scope ? *scope : defaultScope(false));
    if (hasElevation)
        content.add(rankEle, "<ele>"_L1 + decimalText(*point.elevation) + "</ele>"_L1);
    if (hasTime) {
        QString time;
        appendTime(time, *point.time);
        content.add(rankTime, time);
    }
    content.addRaw(point.extraFieldsXML);
    content.appendTo(text);
    text += "</trkpt>"_L1;
    out += text.toUtf8();
}

void WizardGPXWriter::appendTrackPoint(QString& out, const GPXTrackPoint& point, const NamespaceScope* scope)
{
    QByteArray bytes;
    appendTrackPoint(bytes, point, scope);
    out += QString::fromUtf8(bytes);
}

QString WizardGPXWriter::track(
    const GPXImportTrack& track, const std::optional<QString>& nameSuffix, const NamespaceScope* scope)
{
    QByteArray out;
    out.reserve(64 + track.pointCount() * 110);
    appendTrack(out, track, nameSuffix, scope);
    return QString::fromUtf8(out);
}

void WizardGPXWriter::appendTrack(QByteArray& out, const GPXImportTrack& track,
    const std::optional<QString>& nameSuffix, const NamespaceScope* scope)
{
    out += "<trk>";
    if (track.name)
        out += element("name"_L1, suffixed(*track.name, nameSuffix)).toUtf8();
    else if (nameSuffix)
        out += element("name"_L1, nameSuffix->trimmed()).toUtf8();
    for (const GPXTrackSegment& segment : track.segments) {
        out += "<trkseg>";
        for (const GPXTrackPoint& point : segment.points)
            appendTrackPoint(out, point, scope);
        out += "</trkseg>";
    }
    out += "</trk>";
}

QByteArray WizardGPXWriter::documentBytes(const std::optional<QString>& openTag,
    const std::optional<GPXImportMetadata>& metadata, const QString& name, const QList<GPXImportWaypoint>& waypoints,
    const QList<GPXImportRoute>& routes, const QList<GPXImportTrack>& tracks, bool tripExtensionsV2,
    const std::optional<QString>& nameSuffix, bool ownExtensions)
{
    qsizetype trackPoints = 0;
    for (const GPXImportTrack& track : tracks)
        trackPoints += track.pointCount();
    QByteArray out;
    // About what a track point with elevation and time takes, so a large track is not
    // copied again and again while it grows.
    out.reserve(4096 + trackPoints * 110);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Every piece but the track points is short, and each is a whole element, so its
    // UTF-8 form joins the others exactly as the text's would.
    const QString openingTag = namespaces(openTag, tripExtensionsV2, ownExtensions);
    const NamespaceScope scope = namespaceScope(openTag, openingTag);
    out += openingTag.toUtf8();
    out += WizardGPXWriter::metadata(metadata, suffixed(name, nameSuffix), &scope).toUtf8();
    for (const GPXImportWaypoint& waypoint : waypoints)
        out += WizardGPXWriter::waypoint(waypoint, ownExtensions, &scope).toUtf8();
    for (const GPXImportRoute& route : routes)
        out += WizardGPXWriter::route(route, tripExtensionsV2, nameSuffix, ownExtensions, &scope).toUtf8();
    for (const GPXImportTrack& track : tracks)
        appendTrack(out, track, nameSuffix, &scope);
    out += "</gpx>";
    return out;
}

QString WizardGPXWriter::document(const std::optional<QString>& openTag,
    const std::optional<GPXImportMetadata>& metadata, const QString& name, const QList<GPXImportWaypoint>& waypoints,
    const QList<GPXImportRoute>& routes, const QList<GPXImportTrack>& tracks, bool tripExtensionsV2,
    const std::optional<QString>& nameSuffix, bool ownExtensions)
{
    return QString::fromUtf8(
        documentBytes(openTag, metadata, name, waypoints, routes, tracks, tripExtensionsV2, nameSuffix, ownExtensions));
}

} // namespace wl
