/*
 * Decodes the value of the route list into one item per handle, each carrying its decoded points.
 * The walk steps from container to container by their declared sizes and, inside each, finds the
 * handle record, works out where the point count lies and reads the points at a fixed stride.
 * Damage does not raise an error: a handle that makes no sense is logged and skipped, and when the
 * data runs out the handles gathered so far are returned.
 */
#include "formats/trip/Semicircles.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripParserInternals.h"
#include "platform/CLocale.h"
#include "platform/StandardOutput.h"

namespace wl::TripFileParser::detail {

namespace {

constexpr qint64 routePointSize = 532;
constexpr qint64 maxRoutePoints = 10000;

// The size of the block between calcStatus and the route point count. The navigator
// writes 76 bytes for one calculation state and 150 for the others; for a status we do
// not know, the count must look plausible where it would lie.
qint64 unknown2Size(QByteArrayView v, qint64 body, quint32 calcStatus, qint64 handle)
{
    switch (calcStatus) {
    case 0x0170FEFF:
        return 76;
    case 0:
    case 0x0538FEFF:
    case 0x0574FEFF:
    case 0x05D8FEFF:
        return 150;
    default:
        break;
    }
    // The block starts after the four-byte status, so a block of z bytes puts the count at body +
    // 4 + z.
    const auto countAt = [&](qint64 z) { return body + 4 + z; };
    qint64 chosen = 150;
    // 150 stays the choice when the data is too short to test it or its count is below 10001. The
    // length test also covers the reads for 76 and 72, which lie earlier.
    if (v.size() >= countAt(150) + 4 && le32(v, countAt(150)) >= 10001) {
        if (le32(v, countAt(76)) < 10000)
            chosen = 76;
        else if (le32(v, countAt(72)) < 10000)
            chosen = 72;
    }
    printLine(QStringLiteral("[parseAllRoutes] Handle %1: Unknown calcStatus=0x").arg(handle)
        + cformat("%08X", unsigned(calcStatus)) + QStringLiteral(", auto-detected Unknown2Size=%1").arg(chosen));
    return chosen;
}

// The field must have at least 8 bytes, as bytes 4 to 7 are compared with the turn marker before
// any text is decoded.
QString decodeAddress(QByteArrayView field)
{
    if (field.sliced(4, 4) == QByteArrayView("GN\0\0", 4))
        return QStringLiteral("Turn");
    QString text;
    for (qint64 i = 0; i + 4 <= field.size(); i += 4) {
        const quint32 unit = le32(field, i);
        if (unit == 0)
            break;
        // Values that are no Unicode character, surrogates included, are dropped and decoding goes
        // on, so one bad unit does not lose the rest of the name.
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            continue;
        const char32_t scalar = unit;
        text.append(QString::fromUcs4(&scalar, 1));
    }
    return text;
}

} // namespace

// The value must hold at least four bytes, because the count is read before any check.
std::vector<TripFileItem> parseAllRoutes(QByteArrayView v)
{
    const qint64 size = v.size();
    const qint64 count = be32(v, 0);
    std::vector<TripFileItem> handles;
    qint64 p = 4;
    for (qint64 h = 1; h <= count; ++h) {
        const QString tag = QStringLiteral("[parseAllRoutes] Handle %1").arg(h);
        if (p + 13 > size) {
            printLine(tag + QStringLiteral(": Not enough data for UdbPrefix at offset %1").arg(p));
            break;
        }
        const qint64 prefixSize = be32(v, p + 4);
        const qint64 endOffset = p + 8 + prefixSize;
        printLine(tag + QStringLiteral(": start=") + cformat("0x%llX", static_cast<unsigned long long>(p))
            + QStringLiteral(", prefixSize=%1, endOffset=").arg(prefixSize)
            + cformat("0x%llX", static_cast<unsigned long long>(endOffset)));
        const qint64 start = p;
        // Moving on before the handle is examined lets every `continue` below land on the next
        // container.
        p = endOffset;

        qint64 q = start + 13;
        if (q >= size) {
            printLine(tag + QStringLiteral(": Unexpected end of data"));
            break;
        }
        // If the record does not follow the 13-byte header directly, its initiator is searched for
        // in the next 20 bytes, within the container and the data.
        if (u8(v, q) != 0x09) {
            const qint64 limit = std::min({ start + 33, endOffset, size });
            qint64 found = -1;
            for (qint64 i = q; i < limit; ++i) {
                if (u8(v, i) == 0x09) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                printLine(tag + QStringLiteral(": SKIPPED - Initiator 0x09 not found, byte at offset is 0x")
                    + cformat("%02X", unsigned(u8(v, q))));
                continue;
            }
            q = found;
        }
        if (q + 5 > size) {
            printLine(tag + QStringLiteral(": Not enough data for key length"));
            break;
        }
        const qint64 keyLength = be32(v, q + 1);
        if (keyLength < 1 || keyLength > 20 || q + 5 + keyLength > size) {
            printLine(tag + QStringLiteral(": SKIPPED - Invalid keyLength=%1").arg(keyLength));
            continue;
        }
        const qint64 k = q + 5 + keyLength;
        // Nine bytes follow the key: the value length (4), the datatype (1) and the handle size
        // (4), which is why the size is read at k + 5.
        const qint64 body = k + 9;
        if (body + 4 > size)
            break;
        const qint64 udbHandleSize = be32(v, k + 5);
        const quint32 calcStatus = le32(v, body);
        const qint64 unknown2 = unknown2Size(v, body, calcStatus, h);
        const qint64 r = body + 4 + unknown2;
        if (r + 2 > size)
            break;
        const qint64 pointCount = le16(v, r);
        // The 6 stands for the status and the point count. A size of 2672 with two points and a
        // 150-byte block gives 2672 - 1064 - 150 - 6 = 1452. Inconsistent sizes can make this
        // negative.
        const qint64 unknown3 = udbHandleSize - routePointSize * pointCount - unknown2 - 6;
        printLine(tag
            + QStringLiteral(": udbHandleSize=%1, udbDirCount=%2, unknown3Size=%3")
                  .arg(udbHandleSize)
                  .arg(pointCount)
                  .arg(unknown3));
        if (pointCount >= maxRoutePoints) {
            printLine(tag + QStringLiteral(": SKIPPED - udbDirCount too large: %1").arg(pointCount));
            continue;
        }
        TripValue::UdbHandleWithItems handle;
        // Follows the position in the file, so skipped handles leave a gap instead of shifting
        // later segments.
        handle.segmentIndex = h - 1;
        handle.calculationStatus = calcStatus;
        // The two words at 20 and 24 end at byte 28, so a smaller or cut-off block leaves distance
        // and time unassigned.
        if (unknown3 >= 28 && size >= r + 2 + unknown3) {
            handle.distance = le32(v, r + 2 + 20);
            handle.time = le32(v, r + 2 + 24);
        }
        // A negative size counts as zero, so the points are then read from right behind the count.
        const qint64 pointsStart = r + 2 + std::max<qint64>(unknown3, 0);
        for (qint64 d = 0; d < pointCount; ++d) {
            const qint64 at = pointsStart + d * routePointSize;
            // A point cut off by the end of the data ends the loop; the whole points before it are
            // kept.
            if (at + routePointSize > size)
                break;
            const QByteArrayView point = v.sliced(at, routePointSize);
            TripFileItem item;
            item.name = QStringLiteral("UdbDir %1").arg(d + 1);
            item.value = TripValue::UdbDir { d, Semicircles::toDegrees(le32(point, 16)),
                Semicircles::toDegrees(le32(point, 20)), decodeAddress(point.sliced(48, 484)), u8(point, 8) };
            item.rawType = 0;
            item.nestingLevel = 2;
            handle.items.push_back(std::move(item));
        }
        // Logged before the handle is moved into the item, while its points can still be counted.
        printLine(tag + QStringLiteral(": Parsed %1 UdbDirs, creating items").arg(handle.items.size()));
        TripFileItem item;
        item.name = QStringLiteral("UdbHandle %1").arg(h);
        item.value = std::move(handle);
        item.rawType = 0x0B;
        item.nestingLevel = 1;
        handles.push_back(std::move(item));
    }
    return handles;
}

} // namespace wl::TripFileParser::detail
