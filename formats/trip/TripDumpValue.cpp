/*
 * Turns one framed record into text: a head line with name, datatype and offset, then the decoded
 * value, then in nearly every case a hex block of the whole record. dumpValue branches first on
 * the datatype and then on the record's name, since the same datatype is shown differently for
 * different names. Lists come last: route preferences and lists of equal-sized items are printed
 * here, while mLocations and mAllRoutes go to dumpLocations and dumpRouteHandles, the first of
 * which calls dumpValue again for the fields it finds. Everything is appended to m_out in reading
 * order, so the head line must be ended before a value line is written.
 */
#include "formats/trip/TripDumpWriter.h"

#include "formats/trip/DeviceTime.h"
#include "formats/trip/TripDatatype.h"
#include "platform/CLocale.h"

#include <array>
#include <bit>
#include <charconv>

// The record printer: one record's head line, decoded value lines and hex block.

namespace wl {

namespace {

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

// The seconds count from deviceEpoch(). The markers for a time that is not set are sorted out by
// the caller, as they would come out here as ordinary dates.
QString dateText(quint32 seconds)
{
    return deviceEpoch().addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// The shortest decimal text that reads back as the same float; whole numbers keep ".0".
QString shortestFloatText(float value)
{
    char buffer[64];
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Text made of digits and a minus alone gets the suffix: 12 becomes "12.0". "1.5", "1e+20",
    // "inf" and "nan" each hold another character and stay as they are.
    bool plain = true;
    for (const QChar c : text)
        if (!(c.isDigit() || c == QLatin1Char('-')))
            plain = false;
    if (plain)
        text += QStringLiteral(".0");
    return text;
}

// Takes the bits as they are, without converting the number: 0x3F800000 gives 1.0, not
// 1065353216.0.
float floatFromBits(quint32 bits)
{
    return std::bit_cast<float>(bits);
}

} // namespace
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

// The list name decides what a value means. Adventurous mode values count from zero, so 0 reads
// "Level 1". Any list not named here is taken as a list of switches, in which 100 alone means
// enabled.
QString TripDumpWriter::routePreferenceName(const QString& listName, quint8 value)
{
    if (listName == QLatin1String("mRoutePreferences"))
        return routePreferenceText(value);
    if (listName == QLatin1String("mRoutePreferencesAdventurousMode"))
        return QStringLiteral("Level ") + QString::number(int(value) + 1);
    return value == 100 ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

// Element lines are the bulk of a dump of long lists, so they are appended piece by
// piece rather than built as texts of their own.
void TripDumpWriter::appendListItemText(qint64 at, qint64 itemSize)
{
    // An item starts with its own datatype byte, so a four-byte number makes an item of 5 and a
    // one-byte value an item of 2. A type whose size does not match falls through to the raw bytes
    // at the end.
    const quint8 type = byteAt(at);
    if (type == tripdatatype::single && itemSize == 5) {
        m_out.append(cformat("%.6f", double(floatFromBits(u32be(at + 1)))));
    } else if (type == tripdatatype::cardinal && itemSize == 5) {
        m_out.append(cformat("0x%08X (%u)", u32be(at + 1), u32be(at + 1)));
    } else if (type == tripdatatype::byte && itemSize == 2) {
        m_out.append(u"0x");
        appendHex2(byteAt(at + 1));
        m_out.append(u" (");
        appendDecimal(byteAt(at + 1));
        m_out.append(u')');
    } else if (type == tripdatatype::boolean && itemSize == 2) {
        m_out.append(byteAt(at + 1) != 0 ? u"true" : u"false");
    } else if (itemSize == 1) {
        m_out.append(u"(no value)");
    } else {
        // Starts at 1 because the datatype byte is already on the line as a name.
        for (qint64 i = 1; i < itemSize; ++i) {
            if (i > 1)
                m_out.append(u' ');
            appendHex2(byteAt(at + i));
            // appendElementStart made room only once for this line, and a single item can be very
            // long.
            if (i % 1024 == 0)
                ensureRoom();
        }
    }
}

// Expects a record from readFraming, whose valueEnd lies inside the file; valueLength may be 0.
// recordOffset is the position of the record's initiator, so the hex blocks show the framing as
// well as the value. depth sets the number of dashes and limits how far nested lists are expanded.
void TripDumpWriter::dumpValue(const Framing& record, qint64 recordOffset, qint64 depth)
{
    namespace dt = tripdatatype;
    const QString& name = record.name;
    const quint8 datatype = record.datatype;
    const qint64 vs = record.valueStart;
    const qint64 vl = record.valueLength;
    const qint64 ve = record.valueEnd;
    const QString indent = detailIndent(depth + 1);
    // Both numbers are read before the length is looked at. In a value shorter than four bytes v
    // also covers bytes that follow it, and near the end of the file it is 0, so v is the value's
    // own number only when vl is at least 4.
    const quint32 v = u32be(vs);
    const quint8 b = byteAt(vs);

    // Prefix and UdbHandle have names in datatypeName but are not listed here, so records of those
    // types are printed as unknown fields with their raw bytes.
    const bool known = datatype == dt::byte || datatype == dt::cardinal || datatype == dt::single
        || datatype == dt::boolean || datatype == dt::cardinalArray || datatype == dt::mapType || datatype == dt::string
        || datatype == dt::list;
    if (!known) {
        m_out.append(QStringLiteral("- Unknown field: \"%1\" | DataType 0x").arg(name));
        appendHex2(datatype);
        m_out.append(QStringLiteral(" | %1 bytes | Offset 0x").arg(vl));
        appendHex(quint64(recordOffset), 4);
        line(u"");
        appendHexBlock(recordOffset, ve, depth);
        return;
    }

    // The line is left open after the offset so that arrays and lists can put their count on it;
    // the other types close it with endHead. leftJustified pads but does not cut, so a name longer
    // than 38 characters pushes the columns to the right.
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
        // The length is tested first because with an empty value b is already the byte after this
        // record.
        valueLine(QStringLiteral("Value: ")
            + (vl < 1        ? QStringLiteral("<empty>")
                    : b != 0 ? QStringLiteral("true")
                             : QStringLiteral("false")));
        hexBlock();
        return;
    case dt::string: {
        endHead();
        const auto text = stringValue(vs, vl);
        const QString shown = text ? *text : QStringLiteral("<decode error>");
        valueLine(QStringLiteral("Value: \"") + shown + QLatin1Char('"'));
        // The text is empty only when nothing was decoded from a well-formed value. A decode error
        // has text of its own here and so keeps its hex block, where the bytes can be looked at.
        if (!shown.isEmpty())
            hexBlock();
        return;
    }
    case dt::cardinal:
        endHead();
        // These numbers are points in time. 0 and 0xFFFFFFFF both stand for no time and must be
        // caught before dateText.
        if (name == QLatin1String("mTripDate") || name == QLatin1String("mArrival")
            || name == QLatin1String("mAvoidancesChangedTimeAtSave")) {
            if (v == 0)
                valueLine(QStringLiteral("Value: 0x00000000 (not set)"));
            else if (v == 0xFFFFFFFF)
                valueLine(QStringLiteral("Value: 0xFFFFFFFF (not set)"));
            else
                valueLine(QStringLiteral("Value: %1").arg(v) + arrow + dateText(v));
        } else if (name == QLatin1String("mTotalTripTime")) {
            // 3725 gives "3725s (1h 2m 5s)": 3725 / 3600 is 1, the remaining 125 / 60 is 2, and 5
            // are left.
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
        // The first word counts bytes, not elements, and the elements follow it from vs + 4. A
        // word of 12 therefore means three elements.
        const qint64 n = v;
        const qint64 k = n / 4;
        line(QStringLiteral("  [count: %1]").arg(k));
        if (name == QLatin1String("mScPosn")) {
            // The position is the last two elements. With n = 12, k is 3, the latitude is at vs +
            // 8 and the longitude at vs + 12, so the value must be at least 16 bytes long. n >= 8
            // makes sure that there are two elements.
            if (n >= 8 && vl >= 4 * k + 4) {
                // These words are little-endian, unlike the count before them. A full circle is
                // 2^32 units and the sign comes from the cast: 0x20000000 is 45 degrees and
                // 0xE0000000 is -45.
                const double lat = double(qint32(u32le(vs + 4 * k - 4))) * 360.0 / 4294967296.0;
                const double lon = double(qint32(u32le(vs + 4 * k))) * 360.0 / 4294967296.0;
                valueLine(cformat("lat=%.6f  lon=%.6f", lat, lon));
            }
        } else if (name == QLatin1String("mVersionNumber")) {
            QString values = QStringLiteral("Values: [");
            // The stated count is held to what the value has room for: a count of 1000 in a value
            // of 12 bytes prints two elements.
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
        // Each item takes two bytes, a datatype and the preference. A value of 10 bytes has room
        // for three items, whatever its count says.
        const qint64 m = std::min(c, (vl - 4) / 2);
        for (qint64 i = 0; i < m && !overBudget(); ++i) {
            // vs + 5 passes over the four-byte count and the first item's datatype byte.
            const quint8 item = byteAt(vs + 5 + 2 * i);
            appendElementStart(indent, i);
            m_out.append(u"0x");
            appendHex2(item);
            m_out.append(arrow);
            line(routePreferenceName(name, item));
        }
        hexBlock();
        return;
    }
    const bool isLocations = name == QLatin1String("mLocations");
    const bool isRoutes = name == QLatin1String("mAllRoutes");
    if (isLocations || isRoutes) {
        line(QString::fromLatin1(isLocations ? "  [count: %1]" : "  [handles: %1]").arg(c));
        // Fields of a location are dumped two levels deeper, so lists at depths 0, 2, 4, 6 and 8
        // are expanded and one at 10 is not.
        if (depth > maxWalkDepth) {
            valueLine(QStringLiteral("[not expanded: lists nested too deep]"));
            hexBlock();
            return;
        }
        qCInfo(lcTripFileDumper).noquote()
            << QString::fromLatin1(isLocations ? "[%1] mLocations: %2 locations" : "[%1] mAllRoutes: %2 handles")
                   .arg(m_fileName, QString::number(c));
        // The hex stops after the count because the walkers print the bytes of their blocks next
        // to the decoded lines.
        appendHexBlock(recordOffset, std::min(ve, vs + 4), depth);
        if (isLocations)
            dumpLocations(vs + 4, ve, c, depth);
        else
            dumpRouteHandles(vs + 4, c, depth);
        return;
    }
    const qint64 r = vl - 4;
    // The item size is not stored; it follows from dividing the bytes after the count evenly. A
    // value of 19 bytes with a count of 3 leaves 15, so items are 5 bytes each. When the division
    // leaves a remainder the items cannot be told apart, and only the count and the hex block are
    // shown.
    if (c > 0 && r > 0 && r >= c && r % c == 0) {
        const qint64 s = r / c;
        line(QStringLiteral("  [count: %1, item size: %2 B]").arg(c).arg(s));
        for (qint64 i = 0; i < c && !overBudget(); ++i) {
            const qint64 at = vs + 4 + i * s;
            appendElementStart(indent, i);
            m_out.append(datatypeName(byteAt(at)));
            m_out.append(arrow);
            appendListItemText(at, s);
            m_out.append(u'\n');
        }
    } else {
        line(QStringLiteral("  [count: %1]").arg(c));
    }
    hexBlock();
}

} // namespace wl
