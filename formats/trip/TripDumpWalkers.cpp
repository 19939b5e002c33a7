// The two block walkers of the dump: location blocks inside mLocations and route
// containers with their route handle blobs inside mAllRoutes.

#include "formats/trip/TripDumpWriter.h"

#include "formats/trip/TripDatatype.h"
#include "platform/CLocale.h"

#include <QStringDecoder>

namespace wl {

namespace {

constexpr qint64 udbDirSize = 532;
constexpr quint32 shortUnknown2Status = 0x0170FEFF;

QString calcStatusText(quint32 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("uncalculated");
    case 0x0170FEFF:
        return QStringLiteral("z\u016Bmo 595");
    case 0x0538FEFF:
        return QStringLiteral("z\u016Bmo XT");
    case 0x0574FEFF:
        return QStringLiteral("Tread 2");
    case 0x05D8FEFF:
        return QStringLiteral("z\u016Bmo XT2");
    default:
        return QStringLiteral("unknown");
    }
}

QString pointTypeText(quint8 type)
{
    switch (type) {
    case 0x00:
        return QStringLiteral("via");
    case 0x03:
        return QStringLiteral("route point");
    case 0x1F:
        return QStringLiteral("intermediate");
    case 0x21:
        return QStringLiteral("segment boundary");
    default:
        return QStringLiteral("unknown");
    }
}

// The cast to a signed number gives southern and western positions their minus: 0xC0000000 is -90
// degrees.
double semicircleDegrees(quint32 word)
{
    return double(qint32(word)) * 360.0 / 4294967296.0;
}

} // namespace

// from is the first byte after the list's count and to is the end of its value. A block has its
// signature at p, a length at p + 4 that counts from p + 8, the number of fields at p + 9 and the
// fields from p + 13 on.
void TripDumpWriter::dumpLocations(qint64 from, qint64 to, qint64 count, qint64 depth)
{
    const QString i2 = detailIndent(depth + 2);
    // As many blanks as the dashed indent has characters, so that hex rows line up under their
    // label.
    const QString h2 = spaces(i2.size());
    qint64 n = 0;
    qint64 p = from;
    while (n < count && !overBudget()) {
        // With 13 bytes ahead in the file, the signature and both numbers below can be read
        // directly.
        if (p + 13 > m_size || p >= to)
            return;
        // Blocks are found by their signature, so padding between them is passed over.
        if (memcmp(m_bytes + p, "LCTN", 4) != 0) {
            ++p;
            continue;
        }
        const qint64 fields = u32be(p + 9);
        // Even a length of 0 puts end at p + 8, so the walk moves forward with every block. A
        // length that is too large is caught by the checks at the top of the loops.
        const qint64 end = p + 8 + qint64(u32be(p + 4));
        qCDebug(lcTripFileDumper).noquote()
            << QStringLiteral("[%1] Location[%2] at 0x%3, %4 fields")
                   .arg(m_fileName, QString::number(n), QString::number(p, 16).toUpper(), QString::number(fields));
        m_out.append(i2 + QStringLiteral("Location[%1] (LCTN) | Offset 0x").arg(n));
        appendHex(quint64(p), 4);
        line(QStringLiteral("  [fields: %1]").arg(fields));
        line(QString(i2 + QStringLiteral("- Hex:")));
        appendHexRows(p, std::min(end, p + 13), h2);

        qint64 q = p + 13;
        // A step either passes over one byte or dumps one record, and both use up an attempt, so
        // the stated number of fields bounds the work on a block.
        for (qint64 attempt = 0; attempt < fields && !overBudget(); ++attempt) {
            if (q >= end || q >= m_size)
                break;
            if (m_bytes[q] != tripdatatype::recordInitiator) {
                ++q;
                continue;
            }
            // Without framing the start of the next field is unknown. Only this block is given up;
            // the walk goes on at its end.
            const auto record = readFraming(q);
            if (!record)
                break;
            // The initiator has just been checked, so dumpRecord is not needed. A field that is
            // itself an mLocations list comes back into this method from here, with the greater
            // depth.
            dumpValue(*record, q, depth + 2);
            line(u"");
            q = record->valueEnd;
        }
        ++n;
        p = end;
    }
}

// Containers follow one another without a search for a signature: the length at p + 4 counts from
// p + 8 and leads straight to the next one. The reads are bounded by the size of the file.
void TripDumpWriter::dumpRouteHandles(qint64 from, qint64 count, qint64 depth)
{
    const QString i2 = detailIndent(depth + 2);
    const QString h2 = spaces(i2.size());
    const QString i3 = detailIndent(depth + 3);
    const QString h3 = spaces(i3.size());
    qint64 p = from;
    for (qint64 i = 0; i < count && !overBudget(); ++i) {
        if (p + 13 > m_size)
            return;
        const qint64 end = p + 8 + qint64(u32be(p + 4));
        const qint64 container = p;
        // Every early exit below goes on with the next container.
        p = end;

        m_out.append(i2 + QStringLiteral("UdbHandle[%1] | Offset 0x").arg(i));
        appendHex(quint64(container), 4);
        line(u"");

        // The key record is looked for at offset 13 first and then in the 19 bytes after it, but
        // not past the container. -1 means that none was found, and the container then gets only
        // its heading.
        qint64 r = -1;
        if (byteAt(container + 13) == tripdatatype::recordInitiator) {
            r = container + 13;
        } else {
            for (qint64 x = container + 14; x <= container + 32 && x < end && x < m_size; ++x) {
                if (m_bytes[x] == tripdatatype::recordInitiator) {
                    r = x;
                    break;
                }
            }
        }
        if (r < 0 || r + 5 > m_size)
            continue;
        const qint64 nameLength = u32be(r + 1);
        if (nameLength == 0 || r + 5 + nameLength > m_size)
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString name = decoder.decode(QByteArrayView(m_bytes + r + 5, nameLength));
        if (decoder.hasError())
            name = QStringLiteral("<invalid>");
        // k is where the name ends. The value length takes four bytes there and the datatype one,
        // so the handle size is at k + 5 and the status at k + 9.
        const qint64 k = r + 5 + nameLength;
        if (k + 9 > m_size)
            continue;
        const qint64 handleSize = u32be(k + 5);
        line(QString(i2 + QStringLiteral("Record key: ") + name));
        line(QString(i2 + QStringLiteral("UdbHandleSize: %1").arg(handleSize)));

        if (k + 13 > m_size)
            continue;
        const quint32 status = u32le(k + 9);
        // The length of this stretch is not stored but follows from the status. It has to be
        // settled first, because the number of dirs comes right after it.
        const qint64 unknown2 = status == shortUnknown2Status ? 76 : 150;
        line(QString(i2 + cformat("CalcStatus: 0x%08X (", status) + calcStatusText(status) + QLatin1Char(')')));
        line(QString(i2 + QStringLiteral("Unknown2: %1 bytes").arg(unknown2)));

        const qint64 countAt = k + 13 + unknown2;
        if (countAt + 2 > m_size)
            continue;
        const qint64 dirCount = u16le(countAt);
        // handleSize counts from the status on: four bytes of status, unknown2, two bytes of dir
        // count, a gap and the dirs. With unknown2 = 150 and two dirs, 6 + 150 + 1064 is 1220, so
        // a size of 1240 leaves a gap of 20. The lower limit of 0 keeps a size that is too small
        // from moving the dirs back over the count.
        const qint64 unknown3 = std::max<qint64>(0, handleSize - 6 - unknown2 - udbDirSize * dirCount);
        line(QString(i2 + QStringLiteral("UdbDirCount: %1").arg(dirCount)));
        line(QString(i2 + QStringLiteral("Unknown3: %1 bytes").arg(unknown3)));

        const qint64 s = countAt + 2 + unknown3;
        if (s > m_size)
            continue;
        qCInfo(lcTripFileDumper).noquote()
            << QStringLiteral("[%1] UdbHandle[%2]: %3 dirs, calcStatus=0x%4")
                   .arg(m_fileName, QString::number(i), QString::number(dirCount), cformat("%08X", status));
        line(QString(i2 + QStringLiteral("- Hex:")));
        // Covers the container up to the first dir; each dir prints its own bytes below.
        appendHexRows(container, s, h2);

        for (qint64 j = 0; j < dirCount && !overBudget(); ++j) {
            const qint64 u = s + udbDirSize * j;
            // A dir that is cut off by the end of the file ends the loop, so the fixed offsets
            // below stay inside the file.
            if (u + udbDirSize > m_size)
                break;
            line(u"");
            m_out.append(i3 + QStringLiteral("UdbDir[%1] | Offset 0x").arg(j));
            appendHex(quint64(u), 4);
            line(u"");
            const quint8 pointType = byteAt(u + 8);
            line(QString(i3
                + cformat("MapSegment: 0x%08X  RoadId: 0x%08X  PointType: 0x%02X (", u32be(u), u32be(u + 4), pointType)
                + pointTypeText(pointType) + QLatin1Char(')')));
            line(QString(i3
                + cformat("Lat: %.6f  Lon: %.6f", semicircleDegrees(u32le(u + 16)), semicircleDegrees(u32le(u + 20)))));
            const quint16 time = u16le(u + 28);
            line(QString(i3 + cformat("UdbDirMagic: 0x%08X  Time: ", u32be(u + 24))
                + (time == 0xFFFF ? QStringLiteral("n/a") : QStringLiteral("%1s").arg(time))));
            // The text field runs from 48 to the end of the dir, 48 + 484 = 532. Offset 52 is its
            // second four-byte unit; the two bytes tested there choose the fixed word, and
            // otherwise the field is decoded as text.
            const QString address
                = byteAt(u + 52) == 0x47 && byteAt(u + 53) == 0x4E ? QStringLiteral("Turn") : utf32Text(u + 48, 484);
            if (!address.isEmpty())
                line(QString(i3 + QStringLiteral("Address: \"") + address + QLatin1Char('"')));
            line(QString(i3 + QStringLiteral("- Hex:")));
            appendHexRows(u, u + udbDirSize, h3);
        }
        line(u"");
    }
}

} // namespace wl
