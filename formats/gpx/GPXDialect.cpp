#include "formats/gpx/GPXDialect.h"

#include "platform/CLocale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace wl::gpx {

QString documentStart(TripExtensionsVersion trip, bool ownElements)
{
    const QString gpx = QString::fromUtf16(gpxNamespace);
    const QString gpxx = QString::fromUtf16(gpxxNamespace);
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"");
    out += QString::fromUtf16(creator) + QStringLiteral("\" xmlns=\"") + gpx + QStringLiteral("\" xmlns:gpxx=\"") + gpxx
        + u'"';
    QString locations = gpx + u' ' + QString::fromUtf16(gpxSchemaLocation) + u' ' + gpxx + u' '
        + QString::fromUtf16(gpxxSchemaLocation);
    if (trip != TripExtensionsVersion::none) {
        const bool v1 = trip == TripExtensionsVersion::v1;
        const QString ns = QString::fromUtf16(v1 ? trpV1Namespace : trpV2Namespace);
        out += QStringLiteral(" xmlns:trp=\"") + ns + u'"';
        locations += u' ' + ns + u' ' + QString::fromUtf16(v1 ? trpV1SchemaLocation : trpV2SchemaLocation);
    }
    if (ownElements) {
        const QString ns = QString::fromUtf16(gpxwlNamespace);
        out += QStringLiteral(" xmlns:gpxwl=\"") + ns + u'"';
        locations += u' ' + ns + u' ' + QString::fromUtf16(gpxwlSchemaLocation);
    }
    out += QStringLiteral(" xmlns:xsi=\"") + QString::fromUtf16(xsiNamespace)
        + QStringLiteral("\" xsi:schemaLocation=\"") + locations + QStringLiteral("\">\n");
    return out;
}

Vocabulary vocabularyOf(QByteArrayView uri, bool isDefault)
{
    if (uri.isEmpty())
        return isDefault ? Vocabulary::gpx : Vocabulary::other;
    if (gpxNamespaceVersion(uri))
        return Vocabulary::gpx;
    static const QByteArray gpxx = QString::fromUtf16(gpxxNamespace).toUtf8();
    static const QByteArray trpV1 = QString::fromUtf16(trpV1Namespace).toUtf8();
    static const QByteArray trpV2 = QString::fromUtf16(trpV2Namespace).toUtf8();
    static const QByteArray gpxwl = QString::fromUtf16(gpxwlNamespace).toUtf8();
    if (uri == gpxx)
        return Vocabulary::gpxx;
    if (uri == trpV1 || uri == trpV2)
        return Vocabulary::trp;
    if (uri == gpxwl)
        return Vocabulary::gpxwl;
    return Vocabulary::other;
}

Vocabulary undeclaredVocabulary(QStringView prefix)
{
    if (prefix.isEmpty())
        return Vocabulary::gpx;
    if (prefix == QStringView(gpxxPrefix))
        return Vocabulary::gpxx;
    if (prefix == QStringView(trpPrefix))
        return Vocabulary::trp;
    if (prefix == QStringView(gpxwlPrefix))
        return Vocabulary::gpxwl;
    return Vocabulary::other;
}

std::optional<GPXVersion> gpxNamespaceVersion(QByteArrayView uri)
{
    if (uri == "http://www.topografix.com/GPX/1/1" || uri == "https://www.topografix.com/GPX/1/1")
        return GPXVersion::gpx11;
    if (uri == "http://www.topografix.com/GPX/1/0")
        return GPXVersion::gpx10;
    return std::nullopt;
}

GPXVersion documentVersion(QByteArrayView rootNamespace, std::optional<QByteArrayView> versionAttribute)
{
    if (const std::optional<GPXVersion> version = gpxNamespaceVersion(rootNamespace))
        return *version;
    return versionAttribute == QByteArrayView("1.0") ? GPXVersion::gpx10 : GPXVersion::gpx11;
}

QStringView localName(QStringView qualifiedName)
{
    // Every element's name passes through here: a plain loop over a name of a few
    // characters costs a fraction of a general search.
    const char16_t* const name = qualifiedName.utf16();
    for (qsizetype i = 0; i < qualifiedName.size(); ++i) {
        if (name[i] == u':')
            return qualifiedName.sliced(i + 1);
    }
    return qualifiedName;
}

namespace {
// The form nearly every number in a GPX file takes, read without a library call: an
// optional minus sign, digits, and optionally a point and more digits, at most 15 digits
// in all. The digits make an integer below 2^53 and the point a power of ten up to
// 10^15, both exact as doubles, so the one division rounds the true value to the
// nearest double, as std::from_chars does. Not a number for any other text (no plain
// decimal reads as one). A plain double rather than an optional: this runs for every
// coordinate and elevation of a file, and GCC passes an optional<double> along through
// memory, which costs more than reading the digits. The text ends at `end`, or at its NUL
// for NulTerminated (an attribute value as the XML parser hands it over).
struct NulTerminated { };
template <typename Char> bool atEnd(const Char* at, const Char* end)
{
    return at == end;
}
template <typename Char> bool atEnd(const Char* at, NulTerminated)
{
    return *at == Char(0);
}
template <typename Char, typename End> double plainDecimal(const Char* at, End end)
{
    static constexpr double powersOfTen[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    constexpr int mostDigits = 15;
    constexpr double notPlain = std::numeric_limits<double>::quiet_NaN();
    const bool negative = !atEnd(at, end) && *at == Char('-');
    if (negative)
        ++at;
    // A unit below '0' wraps around to a large digit, so one comparison tells a digit.
    const auto digitAt = [](const Char* c) { return unsigned(std::make_unsigned_t<Char>(*c)) - unsigned('0'); };
    std::uint64_t digits = 0;
    qsizetype decimals = 0;
    const Char* const integerStart = at;
    for (; !atEnd(at, end) && digitAt(at) <= 9; ++at)
        digits = digits * 10 + digitAt(at);
    qsizetype count = at - integerStart;
    if (count == 0)
        return notPlain;
    if (!atEnd(at, end)) {
        if (*at != Char('.'))
            return notPlain;
        const Char* const fractionStart = ++at;
        for (; !atEnd(at, end) && digitAt(at) <= 9; ++at)
            digits = digits * 10 + digitAt(at);
        decimals = at - fractionStart;
        if (decimals == 0 || !atEnd(at, end))
            return notPlain;
        count += decimals;
    }
    if (count > mostDigits)
        return notPlain;
    const double value = double(digits) / powersOfTen[decimals];
    return negative ? -value : value;
}

// The common case without allocating: a short plain-ASCII decimal that std::from_chars
// (locale-independent) reads in full. Anything else (a sign '+', hexadecimal, blanks,
// a value out of range, a long text) goes to parseDouble, so the accepted texts and
// their values stay exactly those of parseDouble.
std::optional<double> parseNumber(QStringView text)
{
    constexpr qsizetype shortText = 64;
    if (text.isEmpty() || text.size() > shortText)
        return parseDouble(text);
    if (const double value = plainDecimal(text.utf16(), text.utf16() + text.size()); !std::isnan(value))
        return value;
    char bytes[shortText];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F)
            return std::nullopt;
        bytes[i] = char(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(bytes, bytes + text.size(), value);
    if (error == std::errc() && end == bytes + text.size())
        return value;
    return parseDouble(text);
}

// The same reading of a value the XML parser handed over as UTF-8: a non-ASCII byte ends
// it as a non-ASCII character does above.
std::optional<double> parseNumber(QByteArrayView utf8)
{
    constexpr qsizetype shortText = 64;
    if (utf8.isEmpty() || utf8.size() > shortText)
        return parseDouble(QString::fromUtf8(utf8));
    if (const double value = plainDecimal(utf8.data(), utf8.data() + utf8.size()); !std::isnan(value))
        return value;
    for (const char c : utf8) {
        if (quint8(c) > 0x7F)
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    if (error == std::errc() && end == utf8.data() + utf8.size())
        return value;
    return parseDouble(QString::fromLatin1(utf8));
}

std::optional<double> finite(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<double> inRange(std::optional<double> value, double limit)
{
    if (!value || *value < -limit || *value > limit)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> number(QStringView text)
{
    return finite(parseNumber(text));
}

std::optional<double> number(QByteArrayView utf8)
{
    // A plain decimal is always finite.
    if (const double value = plainDecimal(utf8.data(), utf8.data() + utf8.size()); !std::isnan(value))
        return value;
    return finite(parseNumber(utf8));
}

std::optional<double> latitude(QStringView text)
{
    const auto value = number(text);
    if (!value || *value < -90.0 || *value > 90.0)
        return std::nullopt;
    return value;
}

std::optional<double> longitude(QStringView text)
{
    const auto value = number(text);
    if (!value || *value < -180.0 || *value > 180.0)
        return std::nullopt;
    return value;
}

namespace {
std::optional<QStringView> attribute(const QXmlStreamAttributes& attributes, QStringView name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() == name)
            return a.value();
    }
    return std::nullopt;
}
} // namespace

std::optional<double> latitudeAttribute(const QXmlStreamAttributes& attributes)
{
    const auto text = attribute(attributes, u"lat");
    return text ? latitude(*text) : std::nullopt;
}

std::optional<double> longitudeAttribute(const QXmlStreamAttributes& attributes)
{
    const auto text = attribute(attributes, u"lon");
    return text ? longitude(*text) : std::nullopt;
}

namespace {
// Of the value as the parser hands it over: a plain decimal is read up to its NUL, and only
// another text is measured first.
std::optional<double> numberInRange(const char* utf8, double limit)
{
    if (const double value = plainDecimal(utf8, NulTerminated {}); !std::isnan(value))
        return value < -limit || value > limit ? std::nullopt : std::optional<double>(value);
    return inRange(number(QByteArrayView(utf8)), limit);
}
} // namespace

std::optional<double> latitudeAttribute(const GPXAttributes& attributes)
{
    const char* text = attributes.utf8ValueText("lat");
    return text ? numberInRange(text, 90.0) : std::nullopt;
}

std::optional<double> longitudeAttribute(const GPXAttributes& attributes)
{
    const char* text = attributes.utf8ValueText("lon");
    return text ? numberInRange(text, 180.0) : std::nullopt;
}

QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

QStringView withoutLeadingBlanks(QStringView text)
{
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks].isSpace())
        ++blanks;
    return text.sliced(blanks);
}

QByteArrayView withoutLeadingBlanks(QByteArrayView utf8)
{
    qsizetype blanks = 0;
    while (blanks < utf8.size() && (utf8[blanks] == ' ' || (utf8[blanks] >= '\t' && utf8[blanks] <= '\r')))
        ++blanks;
    return utf8.sliced(blanks);
}

std::optional<RoutingMode> calculationMode(QStringView text)
{
    const QString lower = text.toString().toLower();
    if (lower == u"fastertime")
        return RoutingMode::fasterTime;
    if (lower == u"shorterdistance")
        return RoutingMode::shorterDistance;
    if (lower == u"direct")
        return RoutingMode::direct;
    if (lower == u"adventurous")
        return RoutingMode::adventurous;
    return std::nullopt;
}

QString calculationModeText(RoutingMode mode)
{
    switch (mode) {
    case RoutingMode::fasterTime:
        return QStringLiteral("FasterTime");
    case RoutingMode::shorterDistance:
        return QStringLiteral("ShorterDistance");
    case RoutingMode::direct:
        return QStringLiteral("Direct");
    case RoutingMode::adventurous:
        return QStringLiteral("Adventurous");
    }
    return {};
}

std::optional<QString> transportationModeText(GPXTransportationMode mode)
{
    switch (mode) {
    case GPXTransportationMode::automotive:
        return QStringLiteral("Automotive");
    case GPXTransportationMode::motorcycling:
        return QStringLiteral("Motorcycling");
    case GPXTransportationMode::offroad:
        return QStringLiteral("Offroad");
    case GPXTransportationMode::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> adventurousLevel(QStringView text)
{
    const QString lower = text.toString().toLower();
    if (lower == u"faster")
        return 0;
    if (lower == u"fastandadventurous")
        return 1;
    if (lower == u"adventurous")
        return 2;
    if (lower == u"extraadventurous")
        return 3;
    if (const auto n = parseInt64(text); n && *n >= 1 && *n <= 4)
        return std::uint8_t(*n - 1);
    return std::nullopt;
}

std::optional<QString> adventurousLevelText(std::uint8_t level)
{
    switch (level) {
    case 0:
        return QStringLiteral("Faster");
    case 1:
        return QStringLiteral("FastAndAdventurous");
    case 2:
        return QStringLiteral("Adventurous");
    case 3:
        return QStringLiteral("ExtraAdventurous");
    default:
        return std::nullopt;
    }
}

bool optionFlag(QStringView text)
{
    const QString lower = text.toString().toLower();
    return lower == u"true";
}

std::optional<QByteArray> subclassBytes(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        if (!inAlphabet || padding > 0)
            return std::nullopt;
    }
    if (padding > 2)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

namespace {

// Characters XML 1.0 allows: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to
// U+FFFD and the supplementary planes. A control character or a lone surrogate written
// raw makes the whole file unreadable (readers stop at the first one), so they are dropped.
bool isAllowedInXML(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// Hands `keep` every character XML can carry, both halves of a surrogate pair at once.
template <typename Keep> void forEachWritable(QStringView text, QString& out, Keep keep)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (isAllowedInXML(c.unicode()))
            keep(c);
    }
}

void appendEscaped(QString& out, QStringView text, bool apostrophes)
{
    forEachWritable(text, out, [&](QChar c) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            if (apostrophes)
                out += QLatin1String("&apos;");
            else
                out += c;
            break;
        default:
            out += c;
        }
    });
}

} // namespace

namespace {

// Seven decimals, rounded as printf's "%.7f" rounds them (the exact value to the nearest),
// without a locale to switch to and from for every coordinate a writer prints.
QString sevenDecimals(double degrees)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, 7);
    if (error != std::errc())
        return cformat("%.7f", degrees);
    return QString::fromLatin1(text, end - text);
}

} // namespace

QString latitudeText(double degrees)
{
    return sevenDecimals(degrees);
}

QString longitudeText(double degrees)
{
    QString text = sevenDecimals(degrees);
    // GPX 1.1 longitudes lie in [-180, 180): a value that rounds up to the antimeridian is
    // written as its western twin, the same meridian.
    if (text == QLatin1String("180.0000000"))
        text = QStringLiteral("-180.0000000");
    return text;
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text, true);
    return out;
}

QString escapedKeepingApostrophes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text, false);
    return out;
}

void appendEscapedKeepingApostrophes(QString& out, QStringView text)
{
    appendEscaped(out, text, false);
}

void appendGrowing(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype needed = out.size() + bytes.size();
    if (needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
    out.append(bytes);
}

namespace {

// The bytes of the characters escaped here are never part of a longer character in UTF-8.
template <typename Entity> void appendEscapedUtf8(QByteArray& out, QByteArrayView utf8, Entity entity)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char* replacement = entity(utf8[i]);
        if (!replacement)
            continue;
        appendGrowing(out, utf8.sliced(from, i - from));
        appendGrowing(out, replacement);
        from = i + 1;
    }
    appendGrowing(out, utf8.sliced(from));
}

const char* markupEntity(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

} // namespace

void appendEscapedText(QByteArray& out, QByteArrayView utf8)
{
    appendEscapedUtf8(out, utf8, [](char c) { return c == '\'' ? "&apos;" : markupEntity(c); });
}

void appendEscapedAttributeValue(QByteArray& out, QByteArrayView utf8)
{
    appendEscapedUtf8(out, utf8, [](char c) -> const char* {
        switch (c) {
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        default:
            return markupEntity(c);
        }
    });
}

QString writableText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    forEachWritable(text, out, [&](QChar c) { out += c; });
    return out;
}

} // namespace wl::gpx
