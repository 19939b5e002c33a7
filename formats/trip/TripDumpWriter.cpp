#include "formats/trip/TripDumpWriter.h"

#include "formats/trip/DeviceTime.h"
#include "formats/trip/TripDatatype.h"
#include "platform/CLocale.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <bit>
#include <charconv>

namespace wl {

Q_LOGGING_CATEGORY(lcTripFileDumper, "Wanderloom.TripFileDumper", QtInfoMsg)

namespace {

using HexTable = std::array<std::array<char16_t, 2>, 256>;

// Every two-digit byte of the dump comes from this table instead of being formatted.
const HexTable& hexTable()
{
    static const HexTable table = [] {
        HexTable t{};
        constexpr char16_t digits[] = u"0123456789ABCDEF";
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = {digits[i >> 4], digits[i & 0x0F]};
        return t;
    }();
    return table;
}

const QString arrow = QStringLiteral(" \u2192 ");

QString routePreferenceText(quint8 value)
{
    switch (value) {
    case 0:
        return QStringLiteral("FasterTime");
    case 1:
        return QStringLiteral("ShorterDistance");
    case 4:
        return QStringLiteral("Direct");
    case 7:
        return QStringLiteral("Adventurous");
    default:
        return QStringLiteral("Unknown");
    }
}

QString dateText(quint32 seconds)
{
    return deviceEpoch().addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// The shortest decimal text that reads back as the same float; whole numbers keep ".0".
QString shortestFloatText(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    bool plain = true;
    for (const QChar c : text)
        if (!(c.isDigit() || c == QLatin1Char('-')))
            plain = false;
    if (plain)
        text += QStringLiteral(".0");
    return text;
}

float floatFromBits(quint32 bits)
{
    return std::bit_cast<float>(bits);
}

} // namespace

TripDumpWriter::TripDumpWriter(const QByteArray& data, const QString& path)
    : m_data(data)
    , m_bytes(reinterpret_cast<const uchar*>(data.constData()))
    , m_size(data.size())
    , m_path(path)
    , m_fileName(QFileInfo(path).fileName())
    // A well-formed file dumps to about six characters per byte; far more means that
    // damaged counts make the walk go over the same bytes again and again.
    , m_budget(24 * qint64(data.size()) + 256 * 1024)
{
}

quint8 TripDumpWriter::byteAt(qint64 p) const
{
    return p >= 0 && p < m_size ? m_bytes[p] : 0;
}

quint32 TripDumpWriter::u32be(qint64 p) const
{
    if (p < 0 || m_size - p < 4)
        return 0;
    return quint32(m_bytes[p]) << 24 | quint32(m_bytes[p + 1]) << 16 | quint32(m_bytes[p + 2]) << 8 | m_bytes[p + 3];
}

quint32 TripDumpWriter::u32le(qint64 p) const
{
    if (p < 0 || m_size - p < 4)
        return 0;
    return quint32(m_bytes[p + 3]) << 24 | quint32(m_bytes[p + 2]) << 16 | quint32(m_bytes[p + 1]) << 8 | m_bytes[p];
}

quint16 TripDumpWriter::u16le(qint64 p) const
{
    if (p < 0 || m_size - p < 2)
        return 0;
    return quint16(m_bytes[p + 1] << 8 | m_bytes[p]);
}

QString TripDumpWriter::utf32Text(qint64 start, qint64 byteCount) const
{
    QString text;
    const qint64 end = std::min(start + byteCount, m_size);
    for (qint64 p = start; p >= 0 && p + 4 <= end; p += 4) {
        const quint32 unit = u32le(p);
        if (unit == 0)
            break;
        if (unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF)) {
            const char32_t scalar = unit;
            text.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return text;
}

std::optional<QString> TripDumpWriter::stringValue(qint64 valueStart, qint64 valueLength) const
{
    if (valueLength < 2)
        return std::nullopt;
    const qint64 length = qint64(byteAt(valueStart)) << 8 | byteAt(valueStart + 1);
    if (length % 4 != 0 || length + 2 > valueLength)
        return std::nullopt;
    if (length == 0)
        return QString();
    return utf32Text(valueStart + 2, length);
}

void TripDumpWriter::line(QStringView text)
{
    m_out.append(text);
    m_out.append(QLatin1Char('\n'));
}

void TripDumpWriter::appendHex2(quint8 byte)
{
    m_out.append(QStringView(hexTable()[byte].data(), 2));
}

void TripDumpWriter::appendHex(quint64 value, int width)
{
    char16_t buffer[16];
    int n = 0;
    do {
        buffer[15 - n] = u"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
        ++n;
    } while (value != 0 && n < 16);
    while (n < width && n < 16) {
        buffer[15 - n] = u'0';
        ++n;
    }
    m_out.append(QStringView(buffer + 16 - n, n));
}

void TripDumpWriter::appendNumber(qint64 value)
{
    m_out.append(QString::number(value));
}

QString TripDumpWriter::prefix(qint64 dashes)
{
    return QString(dashes, QLatin1Char('-'));
}

QString TripDumpWriter::detailIndent(qint64 dashes)
{
    return QStringLiteral("  ") + prefix(dashes) + QLatin1Char(' ');
}

QString TripDumpWriter::spaces(qint64 count)
{
    return QString(count, QLatin1Char(' '));
}

bool TripDumpWriter::overBudget()
{
    if (m_stopped)
        return true;
    if (m_out.size() <= m_budget)
        return false;
    m_stopped = true;
    line(QStringLiteral("[dump stopped: the text grew past %1 characters for a file of %2 bytes; the file is damaged]")
             .arg(m_budget)
             .arg(m_size));
    return true;
}

QString TripDumpWriter::datatypeName(quint8 datatype)
{
    switch (datatype) {
    case tripdatatype::byte:
        return QStringLiteral("Byte (0x01)");
    case tripdatatype::cardinal:
        return QStringLiteral("Cardinal (0x03)");
    case tripdatatype::single:
        return QStringLiteral("Single (0x04)");
    case tripdatatype::boolean:
        return QStringLiteral("Boolean (0x07)");
    case tripdatatype::cardinalArray:
        return QStringLiteral("Cardinal[] (0x08)");
    case tripdatatype::prefix:
        return QStringLiteral("Prefix (0x0A)");
    case tripdatatype::udbHandle:
        return QStringLiteral("UdbHandle (0x0B)");
    case tripdatatype::mapType:
        return QStringLiteral("MapType (0x0C)");
    case tripdatatype::string:
        return QStringLiteral("String (0x0E)");
    case tripdatatype::list:
        return QStringLiteral("List (0x80)");
    default:
        return cformat("Unknown (0x%02X)", datatype);
    }
}

QString TripDumpWriter::routePreferenceName(const QString& listName, quint8 value)
{
    if (listName == QLatin1String("mRoutePreferences"))
        return routePreferenceText(value);
    if (listName == QLatin1String("mRoutePreferencesAdventurousMode"))
        return QStringLiteral("Level ") + QString::number(int(value) + 1);
    return value == 100 ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

QString TripDumpWriter::run()
{
    QElapsedTimer timer;
    timer.start();
    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] File loaded: %2 bytes").arg(m_fileName).arg(m_size);
    m_out.reserve(qsizetype(std::min<qint64>(4 * m_size, m_budget)));

    QString title = m_fileName;
    title.remove(QStringLiteral(".trip"));
    line(QStringLiteral("=== Trip File Dump: \"%1\" ===").arg(title));
    line(QStringLiteral("File: ") + m_path);
    line(QStringLiteral("Size: %1 bytes").arg(m_size));
    line(u"");

    const auto header = dumpHeader();
    if (!header)
        return m_out;
    const auto [itemCount, firstRecord] = *header;
    qCInfo(lcTripFileDumper).noquote()
        << QStringLiteral("[%1] Header parsed \u2014 %2 top-level records").arg(m_fileName).arg(itemCount);
    line(u"=== RECORDS ===");

    qint64 offset = firstRecord;
    for (qint64 i = 1; i <= itemCount; ++i) {
        if (offset >= m_size || overBudget())
            break;
        qCDebug(lcTripFileDumper).noquote() << QStringLiteral("[%1] Record %2/%3 at offset 0x%4")
                                                   .arg(m_fileName)
                                                   .arg(i)
                                                   .arg(itemCount)
                                                   .arg(QString::number(offset, 16).toUpper());
        const auto next = dumpRecord(offset, 0);
        if (!next)
            break;
        line(u"");
        offset = *next;
    }

    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] Dump complete in %2s \u2014 output %3 chars")
                                              .arg(m_fileName, cformat("%.2f", double(timer.nsecsElapsed()) / 1e9))
                                              .arg(m_out.size());
    return m_out;
}

std::optional<std::pair<qint64, qint64>> TripDumpWriter::dumpHeader()
{
    if (m_size < 13) {
        line(QStringLiteral("[parse error: file too small for header (%1 bytes)]").arg(m_size));
        return std::nullopt;
    }
    QString magic;
    for (int i = 0; i < 4; ++i)
        magic.append(QLatin1Char(char(m_bytes[i])));
    for (int i = 0; i < 4; ++i)
        if (m_bytes[i] >= 0x80)
            magic = QStringLiteral("????");
    if (magic != QLatin1String("TRPL")) {
        line(QStringLiteral("[parse error: invalid magic '%1', expected TRPL]").arg(magic));
        return std::nullopt;
    }
    const quint32 itemCount = u32be(9);
    line(u"=== HEADER ===");
    line(QStringLiteral("  Magic:        ") + magic);
    line(QStringLiteral("  SubLength:    %1").arg(u32be(4)));
    m_out.append(QStringLiteral("  HeaderLength: 0x"));
    appendHex2(byteAt(8));
    line(QStringLiteral(" (%1)").arg(byteAt(8)));
    line(QStringLiteral("  Item count:   %1").arg(itemCount));
    line(u"  - Hex:");
    appendHexRows(0, 13, spaces(4));
    line(u"");
    return std::pair<qint64, qint64>{itemCount, 13};
}

std::optional<TripDumpWriter::Framing> TripDumpWriter::readFraming(qint64 o) const
{
    if (m_size - o < 5)
        return std::nullopt;
    const qint64 nameLength = u32be(o + 1);
    if (nameLength == 0 || o + 5 + nameLength > m_size)
        return std::nullopt;
    const qint64 lengthAt = o + 5 + nameLength;
    if (m_size - lengthAt < 4)
        return std::nullopt;
    const qint64 valueLengthField = u32be(lengthAt);
    if (valueLengthField == 0 || lengthAt + 4 >= m_size)
        return std::nullopt;
    Framing framing;
    framing.datatype = m_bytes[lengthAt + 4];
    framing.valueStart = lengthAt + 5;
    framing.valueLength = valueLengthField - 1;
    framing.valueEnd = framing.valueStart + framing.valueLength;
    if (framing.valueEnd > m_size)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    framing.name = decoder.decode(QByteArrayView(m_bytes + o + 5, nameLength));
    if (decoder.hasError())
        framing.name = QStringLiteral("<invalid>");
    return framing;
}

std::optional<qint64> TripDumpWriter::dumpRecord(qint64 offset, qint64 depth)
{
    const quint8 initiator = byteAt(offset);
    if (initiator != tripdatatype::recordInitiator) {
        m_out.append(QStringLiteral("[parse error at 0x"));
        appendHex(quint64(offset), 4);
        m_out.append(QStringLiteral(": expected initiator 0x09, got 0x"));
        appendHex2(initiator);
        line(u"]");
        return std::nullopt;
    }
    const auto framing = readFraming(offset);
    if (!framing)
        return std::nullopt;
    dumpValue(*framing, offset, depth);
    return framing->valueEnd;
}

void TripDumpWriter::appendHexBlock(qint64 from, qint64 to, qint64 depth)
{
    const QString indent = detailIndent(depth + 1);
    line(QString(indent + QStringLiteral("- Hex:")));
    appendHexRows(from, to, spaces(indent.size()));
}

void TripDumpWriter::appendHexRows(qint64 from, qint64 to, const QString& indent)
{
    m_out.append(indent);
    line(u"Offset   |  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F | Unicode (UTF-8)");
    to = std::min(to, m_size);
    const HexTable& table = hexTable();
    char16_t row[96];
    for (qint64 r = std::max<qint64>(from, 0); r < to; r += 16) {
        const qint64 end = std::min(r + 16, to);
        int n = 0;
        quint64 offset = quint64(r);
        for (int i = 7; i >= 0; --i) {
            row[i] = u"0123456789ABCDEF"[offset & 0xF];
            offset >>= 4;
        }
        n = 8;
        row[n++] = u' ';
        row[n++] = u'|';
        row[n++] = u' ';
        for (int c = 0; c < 16; ++c) {
            if (c > 0)
                row[n++] = u' ';
            if (c == 8)
                row[n++] = u' ';
            if (r + c < end) {
                row[n++] = table[m_bytes[r + c]][0];
                row[n++] = table[m_bytes[r + c]][1];
            } else {
                row[n++] = u' ';
                row[n++] = u' ';
            }
        }
        row[n++] = u' ';
        row[n++] = u'|';
        row[n++] = u' ';
        for (qint64 p = r; p < end; ++p) {
            const uchar b = m_bytes[p];
            row[n++] = b >= 0x20 && b <= 0x7E ? char16_t(b) : u' ';
        }
        row[n++] = u'\n';
        m_out.append(indent);
        m_out.append(QStringView(row, n));
    }
}

QString TripDumpWriter::listItemText(qint64 at, qint64 itemSize) const
{
    const quint8 type = byteAt(at);
    if (type == tripdatatype::single && itemSize == 5)
        return cformat("%.6f", double(floatFromBits(u32be(at + 1))));
    if (type == tripdatatype::cardinal && itemSize == 5)
        return cformat("0x%08X (%u)", u32be(at + 1), u32be(at + 1));
    if (type == tripdatatype::byte && itemSize == 2)
        return cformat("0x%02X (%u)", byteAt(at + 1), unsigned(byteAt(at + 1)));
    if (type == tripdatatype::boolean && itemSize == 2)
        return byteAt(at + 1) != 0 ? QStringLiteral("true") : QStringLiteral("false");
    if (itemSize == 1)
        return QStringLiteral("(no value)");
    QString text;
    text.reserve(qsizetype(3 * itemSize));
    const HexTable& table = hexTable();
    for (qint64 i = 1; i < itemSize; ++i) {
        if (i > 1)
            text.append(QLatin1Char(' '));
        text.append(QStringView(table[byteAt(at + i)].data(), 2));
    }
    return text;
}

void TripDumpWriter::dumpValue(const Framing& record, qint64 recordOffset, qint64 depth)
{
    namespace dt = tripdatatype;
    const QString& name = record.name;
    const quint8 datatype = record.datatype;
    const qint64 vs = record.valueStart;
    const qint64 vl = record.valueLength;
    const qint64 ve = record.valueEnd;
    const QString indent = detailIndent(depth + 1);
    const quint32 v = u32be(vs);
    const quint8 b = byteAt(vs);

    const bool known = datatype == dt::byte || datatype == dt::cardinal || datatype == dt::single
        || datatype == dt::boolean || datatype == dt::cardinalArray || datatype == dt::mapType
        || datatype == dt::string || datatype == dt::list;
    if (!known) {
        m_out.append(QStringLiteral("- Unknown field: \"%1\" | DataType 0x").arg(name));
        appendHex2(datatype);
        m_out.append(QStringLiteral(" | %1 bytes | Offset 0x").arg(vl));
        appendHex(quint64(recordOffset), 4);
        line(u"");
        appendHexBlock(recordOffset, ve, depth);
        return;
    }

    QString head = prefix(depth + 1) + QLatin1Char(' ') + name.leftJustified(38) + QStringLiteral(" | ")
        + datatypeName(datatype).leftJustified(18) + QStringLiteral(" | Offset 0x");
    m_out.append(head);
    appendHex(quint64(recordOffset), 4);
    auto endHead = [this] { line(u""); };
    auto valueLine = [this, &indent](const QString& text) { line(QString(indent + text)); };
    auto hexBlock = [&] { appendHexBlock(recordOffset, ve, depth); };

    switch (datatype) {
    case dt::boolean:
        endHead();
        valueLine(QStringLiteral("Value: ")
            + (vl < 1 ? QStringLiteral("<empty>") : b != 0 ? QStringLiteral("true") : QStringLiteral("false")));
        hexBlock();
        return;
    case dt::string: {
        endHead();
        const auto text = stringValue(vs, vl);
        const QString shown = text ? *text : QStringLiteral("<decode error>");
        valueLine(QStringLiteral("Value: \"") + shown + QLatin1Char('"'));
        if (!shown.isEmpty())
            hexBlock();
        return;
    }
    case dt::cardinal:
        endHead();
        if (name == QLatin1String("mTripDate") || name == QLatin1String("mArrival")
            || name == QLatin1String("mAvoidancesChangedTimeAtSave")) {
            if (v == 0)
                valueLine(QStringLiteral("Value: 0x00000000 (not set)"));
            else if (v == 0xFFFFFFFF)
                valueLine(QStringLiteral("Value: 0xFFFFFFFF (not set)"));
            else
                valueLine(QStringLiteral("Value: %1").arg(v) + arrow + dateText(v));
        } else if (name == QLatin1String("mTotalTripTime")) {
            valueLine(QStringLiteral("Value: %1s (%2h %3m %4s)").arg(v).arg(v / 3600).arg(v % 3600 / 60).arg(v % 60));
        } else if (name == QLatin1String("mAttr")) {
            const QString meaning = v == 0 ? QStringLiteral("Via")
                : v == 1 || v == 2         ? QStringLiteral("Shaping")
                                           : QStringLiteral("Unknown");
            valueLine(cformat("Value: 0x%08X (%u = ", v, v) + meaning + QLatin1Char(')'));
        } else if (vl >= 4) {
            valueLine(cformat("Value: 0x%08X (%u)", v, v));
        }
        hexBlock();
        return;
    case dt::byte:
        endHead();
        if (name == QLatin1String("mRoutePreference"))
            valueLine(cformat("Value: 0x%02X", b) + arrow + routePreferenceText(b));
        else if (name == QLatin1String("mTransportationMode"))
            valueLine(QStringLiteral("Value: %1 (expected: 9)").arg(b));
        else
            valueLine(cformat("Value: 0x%02X (%u)", b, unsigned(b)));
        hexBlock();
        return;
    case dt::single:
        endHead();
        if (vl >= 4) {
            if (name == QLatin1String("mTotalTripDistance"))
                valueLine(cformat("Value: %.3f km", double(floatFromBits(v))));
            else
                valueLine(QStringLiteral("Value: ") + shortestFloatText(floatFromBits(v)));
        }
        hexBlock();
        return;
    case dt::mapType:
        endHead();
        hexBlock();
        return;
    case dt::cardinalArray: {
        if (vl < 4) {
            endHead();
            hexBlock();
            return;
        }
        const qint64 n = v;
        const qint64 k = n / 4;
        line(QStringLiteral("  [count: %1]").arg(k));
        if (name == QLatin1String("mScPosn")) {
            if (n >= 8 && vl >= 4 * k + 4) {
                const double lat = double(qint32(u32le(vs + 4 * k - 4))) * 360.0 / 4294967296.0;
                const double lon = double(qint32(u32le(vs + 4 * k))) * 360.0 / 4294967296.0;
                valueLine(cformat("lat=%.6f  lon=%.6f", lat, lon));
            }
        } else if (name == QLatin1String("mVersionNumber")) {
            QString values = QStringLiteral("Values: [");
            const qint64 whole = std::min(k, (vl - 4) / 4);
            for (qint64 i = 0; i < whole; ++i) {
                if (i > 0)
                    values += QStringLiteral(", ");
                values += cformat("0x%08X", u32be(vs + 4 + 4 * i));
            }
            valueLine(values + QLatin1Char(']'));
        }
        hexBlock();
        return;
    }
    case dt::list:
        break;
    }

    // Lists.
    if (vl < 4) {
        endHead();
        hexBlock();
        return;
    }
    const qint64 c = v;
    if (name.startsWith(QLatin1String("mRoutePreferences"))) {
        line(QStringLiteral("  [count: %1]").arg(c));
        const qint64 m = std::min(c, (vl - 4) / 2);
        for (qint64 i = 0; i < m && !overBudget(); ++i) {
            const quint8 item = byteAt(vs + 5 + 2 * i);
            m_out.append(indent + QStringLiteral("[%1]: 0x").arg(i));
            appendHex2(item);
            line(QString(arrow + routePreferenceName(name, item)));
        }
        hexBlock();
        return;
    }
    const bool isLocations = name == QLatin1String("mLocations");
    const bool isRoutes = name == QLatin1String("mAllRoutes");
    if (isLocations || isRoutes) {
        line(QString::fromLatin1(isLocations ? "  [count: %1]" : "  [handles: %1]").arg(c));
        if (depth > maxWalkDepth) {
            valueLine(QStringLiteral("[not expanded: lists nested too deep]"));
            hexBlock();
            return;
        }
        qCInfo(lcTripFileDumper).noquote()
            << QString::fromLatin1(isLocations ? "[%1] mLocations: %2 locations" : "[%1] mAllRoutes: %2 handles")
                   .arg(m_fileName)
                   .arg(c);
        appendHexBlock(recordOffset, std::min(ve, vs + 4), depth);
        if (isLocations)
            dumpLocations(vs + 4, ve, c, depth);
        else
            dumpRouteHandles(vs + 4, c, depth);
        return;
    }
    const qint64 r = vl - 4;
    if (c > 0 && r > 0 && r >= c && r % c == 0) {
        const qint64 s = r / c;
        line(QStringLiteral("  [count: %1, item size: %2 B]").arg(c).arg(s));
        for (qint64 i = 0; i < c && !overBudget(); ++i) {
            const qint64 at = vs + 4 + i * s;
            valueLine(QStringLiteral("[%1]: ").arg(i) + datatypeName(byteAt(at)) + arrow + listItemText(at, s));
        }
    } else {
        line(QStringLiteral("  [count: %1]").arg(c));
    }
    hexBlock();
}

} // namespace wl
