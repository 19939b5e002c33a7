#include "import/WizardGPXWriter.h"

#include "formats/gpx/GPXDialect.h"

#include <QLoggingCategory>
#include <QRegularExpression>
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
    QXmlStreamReader reader(openTag);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return declaredNamespaces(reader.attributes());
    }
    return {};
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

void logLeftOut(QStringView name, QStringView why)
{
    QString line = "Left out a point's <"_L1;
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
std::optional<QString> declaredElement(
    const QString& xml, const QString& name, const WizardGPXWriter::NamespaceScope& scope, bool foreign)
{
    QXmlStreamReader reader("<r>"_L1 + xml + "</r>"_L1);
    reader.setNamespaceProcessing(false);
    QList<QSet<QString>> open;
    QHash<QString, QString> own;
    QSet<QString> undeclared;
    int depth = 0;
    auto check = [&](QStringView qualifiedName) {
        const QString prefix = prefixOf(qualifiedName);
        if (prefix.isEmpty() || prefix == u"xml" || scope.written.contains(prefix))
            return;
        for (const QSet<QString>& declared : std::as_const(open)) {
            if (declared.contains(prefix))
                return;
        }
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
        logLeftOut(name, u"not well-formed");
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
        } else if (!prefix.isEmpty() && scope.written.contains(prefix)) {
            uri = scope.written.value(prefix);
        } else {
            uri = scope.source.value(prefix);
            if (prefix.isEmpty() && !uri.isEmpty())
                additions += " xmlns=\""_L1 + gpx::escaped(uri) + u'"';
        }
        if (uri.isEmpty() || uri == QStringView(gpx::gpxNamespace)) {
            logLeftOut(name, u"GPX 1.1 has no place for it and it has no namespace of its own");
            return std::nullopt;
        }
    }
    QStringList missing(undeclared.begin(), undeclared.end());
    missing.sort();
    for (const QString& other : std::as_const(missing)) {
        const QString otherURI = scope.source.value(other);
        if (otherURI.isEmpty()) {
            logLeftOut(name, u"its prefix \""_s + other + u"\" is declared nowhere"_s);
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

std::optional<QString> foreignElement(
    const QString& xml, const QString& name, const WizardGPXWriter::NamespaceScope& scope)
{
    return declaredElement(xml, name, scope, true);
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
            if (const std::optional<QString> kept = declaredElement(xml, child.name, m_scope, false))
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
                logLeftOut(u"url", u"it is empty");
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
            logLeftOut(u"extensions", u"not well-formed");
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

// The kept opening tag may be reused only when it opens GPX 1.1: a 1.0 tag (or none that
// parses) around 1.1 content would make the file invalid.
bool isGpx11OpenTag(const QString& tag)
{
    QXmlStreamReader reader(tag + "</gpx>"_L1);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            return reader.qualifiedName() == u"gpx" && attributes.value("xmlns"_L1) == str(gpx::gpxNamespace)
                && attributes.value("version"_L1) == u"1.1";
        }
    }
    return false;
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

// A kept tag without the attributes whose prefix it never declares: no namespace-aware
// reader would take the file with them.
QString withoutUndeclaredAttributes(QString tag)
{
    QXmlStreamReader reader(tag + "</gpx>"_L1);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QHash<QString, QString> declared = declaredNamespaces(attributes);
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QString name = attribute.qualifiedName().toString();
            const QString prefix = prefixOf(name);
            if (prefix.isEmpty() || prefix == u"xml" || prefix == u"xmlns" || declared.contains(prefix))
                continue;
            const QRegularExpression pattern(
                u"\\s+"_s + QRegularExpression::escape(name) + u"\\s*=\\s*(\"[^\"]*\"|'[^']*')"_s);
            tag.remove(pattern);
            qCInfo(lcWizardGPXWriter).noquote()
                << u"Left out the source's gpx attribute "_s + name + u": its prefix is declared nowhere"_s;
        }
        break;
    }
    return tag;
}

QString amendedOpenTag(QString tag, bool tripExtensionsV2, bool ownExtensions)
{
    tag = withoutUndeclaredAttributes(std::move(tag));
    QString additions;
    if (!tag.contains("xmlns:gpxx="_L1))
        additions += " xmlns:gpxx=\""_L1 + str(gpx::gpxxNamespace) + u'"';
    if (!tag.contains("xmlns:trp="_L1)) {
        additions += " xmlns:trp=\""_L1 + str(tripExtensionsV2 ? gpx::trpV2Namespace : gpx::trpV1Namespace) + u'"';
    } else if (tripExtensionsV2 && tag.contains("TripExtensions/v1"_L1)) {
        // A version 2 declaration is never turned back: version 1 content reads as version 2.
        tag.replace(str(gpx::trpV1Namespace), str(gpx::trpV2Namespace));
    }
    if (ownExtensions && !tag.contains("xmlns:gpxwl="_L1))
        additions += " xmlns:gpxwl=\""_L1 + str(gpx::gpxwlNamespace) + u'"';
    if (tripExtensionsV2)
        tag.replace("TripExtensionsv1.xsd"_L1, "TripExtensionsv2.xsd"_L1);
    if (ownExtensions && !tag.contains(str(gpx::gpxwlNamespace))) {
        const qsizetype attribute = tag.indexOf("xsi:schemaLocation=\""_L1);
        if (attribute >= 0) {
            const qsizetype valueEnd = tag.indexOf(u'"', attribute + qsizetype(std::size("xsi:schemaLocation=\"")) - 1);
            if (valueEnd >= 0) {
                tag.insert(valueEnd, QChar(u' ') + str(gpx::gpxwlNamespace) + u' ' + str(gpx::gpxwlSchemaLocation));
            }
        }
    }
    if (!additions.isEmpty()) {
        const qsizetype close = tag.lastIndexOf(u'>');
        if (close >= 0) {
            // A self-closed tag cannot be kept open; isGpx11OpenTag refuses it before here.
            tag.insert(close, additions);
        }
    }
    return tag;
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

// The children GPX 1.1 gives metadata, besides extensions.
const QSet<QString>& metadataChildNames()
{
    static const QSet<QString> names { u"name"_s, u"desc"_s, u"author"_s, u"copyright"_s, u"link"_s, u"time"_s,
        u"keywords"_s, u"bounds"_s };
    return names;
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
    if (!openTag || !isGpx11OpenTag(*openTag))
        return newOpenTag(tripExtensionsV2, ownExtensions);
    return amendedOpenTag(*openTag, tripExtensionsV2, ownExtensions);
}

QString WizardGPXWriter::metadata(
    const std::optional<GPXImportMetadata>& metadata, const QString& displayName, const NamespaceScope* scope)
{
    const QString nameElement = element("name"_L1, displayName);
    if (metadata && metadata->rawXML && !metadata->rawXML->isEmpty()) {
        const QString& raw = *metadata->rawXML;
        const NamespaceScope& inScope = scope ? *scope : defaultScope(false);
        if (const auto split = splitChildren(raw)) {
            // The kept text stays as it was around its children (white space, comments), but
            // only the metadata's own name element is replaced (never the name of its author
            // or of a link inside it: those are not children here), and an element GPX 1.1
            // has no place for in metadata goes into its one extensions element, last, in a
            // namespace of its own as in a point.
            QString kept;
            QString extensions;
            qsizetype from = 0;
            for (const RawChild& child : split->children) {
                const QString xml = raw.mid(child.start, child.end - child.start);
                kept += raw.mid(from, child.start - from);
                from = child.end;
                if (child.name == u"name")
                    continue;
                if (child.name == u"extensions") {
                    const QString inner = raw.mid(child.innerStart, child.innerEnd - child.innerStart);
                    if (const auto innerSplit = splitChildren(inner)) {
                        for (const RawChild& grandchild : innerSplit->children) {
                            if (const std::optional<QString> foreign = foreignElement(
                                    inner.mid(grandchild.start, grandchild.end - grandchild.start), grandchild.name,
                                    inScope))
                                extensions += *foreign;
                        }
                    }
                    continue;
                }
                const bool ownPlace = metadataChildNames().contains(child.name);
                if (const std::optional<QString> written = declaredElement(xml, child.name, inScope, !ownPlace))
                    (ownPlace ? kept : extensions) += *written;
            }
            kept += raw.mid(from);
            // The new name goes first, where GPX 1.1 wants it, also when the source had its
            // name elsewhere; comments around the old one stay.
            QString out = "<metadata>"_L1 + nameElement + kept;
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
