// The record walk of GPIFileParser. Offsets are 64-bit throughout so that no stated
// length (at most 2^32 − 1) can wrap an addition; every read checks the end of the data.

#include "formats/gpi/GPIFileParser.h"

#include "formats/gpi/GPIFileBuffer.h"
#include "formats/gpi/GPITextDecoder.h"
#include "platform/ApplicationEnd.h"
#include "platform/StandardOutput.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace wl::GPIFileParser {

namespace {

constexpr quint16 extraFlag = 8;
constexpr double semicircleDegrees = 360.0 / 4294967296.0;
constexpr double cameraUnitDegrees = 360.0 / 16777216.0;

QString degrees(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString optionalNumber(const auto& value)
{
    return value ? QStringLiteral("Optional(%1)").arg(*value) : QStringLiteral("nil");
}

QString orDash(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("-");
}

QString hex(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

QString cutShortAt(qint64 offset)
{
    return QStringLiteral("The file is cut short or damaged at byte %1, where a record runs past its end, so any "
                          "points after it could not be read.")
        .arg(offset);
}

struct Header1 {
    qint64 next = 0;
    quint8 marker = 0;
};

struct Header2 {
    qint64 next = 0;
    quint16 codePage = 65001;
};

class RecordWalk {
public:
    // With a `buffer`, `data` is its bytes, and the walk lets go of them behind itself.
    RecordWalk(const QByteArray& data, bool log, GPIFileBuffer* buffer = nullptr)
        : m_data(data)
        , m_count(data.size())
        , m_log(log)
        , m_buffer(buffer)
        , m_budget(2 * m_count + (qint64(1) << 20))
    {
    }

    Result run(const POISymbolBitmapCache::Scope& scope);

private:
    void print(const QString& line) const { printLine(QStringLiteral("[GPI] ") + line); }
    quint8 byteAt(qint64 at) const { return at >= 0 && at < m_count ? quint8(m_data[at]) : 0; }
    quint16 u16(qint64 at) const { return readUInt16LE(m_data, at); }
    quint32 u32(qint64 at) const { return readUInt32LE(m_data, at); }
    QString preview(qint64 at, qint64 maximum) const { return hexPreview(m_data, at, maximum); }
    QByteArray copy(qint64 at, qint64 length);
    bool spend(qint64 bytes);

    std::optional<Header1> parseHeader1();
    std::optional<Header2> parseHeader2(qint64 offset);
    std::optional<QString> readLString(qint64& position, qint64 end);
    std::optional<QString> readPString(qint64& position, qint64 end);
    QString decode(qint64 at, qint64 length);
    std::optional<std::pair<QString, Coordinate>> parseWaypointMain(qint64 mainStart, qint64 mainEnd);
    WaypointExtraData parseWaypointSubRecords(qint64 start, qint64 waypointEnd);
    std::optional<QByteArray> parseImage(qint64 start, qint64 end);
    void readMedia(qint64 payloadStart, qint64 mainLength, qint64 mainEnd, qint64 recordEnd);
    void readSpeedCamera(qint64 payloadStart, qint64 mainLength);
    Result finish(const POISymbolBitmapCache::Scope& scope, qint64 finalOffset);
    std::optional<qint64> lstringEnd(qint64 position, qint64 end) const;
    qint64 afterOtherLanguages(qint64 at, qint64 stringStart, qint64 end) const;
    void noteDamage(QString sentence);
    qsizetype countPoints(qint64 offset) const;
    ParsedPOIWaypoint& addPoint(AssetReferences references);
    QUuid pointId(qsizetype index) const;
    AssetReferences referencesOf(qsizetype index) const;

    const QByteArray& m_data;
    const qint64 m_count;
    const bool m_log;
    GPIFileBuffer* const m_buffer;
    // Bytes copied or decoded so far may not exceed twice the file (plus a margin). A
    // sound file copies each byte once; records whose length is below their main length
    // overlap what follows, and a chain of them could otherwise copy the file again and
    // again. When the budget runs out the walk stops, keeping what it read.
    qint64 m_budget;
    bool m_exhausted = false;
    std::unique_ptr<GPITextDecoder> m_decoder;
    // The points' identities are made from this one, see pointId().
    const QUuid m_idBase = QUuid::createUuid();

    QHash<quint16, QString> m_categoriesById;
    QHash<quint16, QByteArray> m_bitmapsById;
    QHash<quint8, QByteArray> m_soundsByNumber;
    // The results, built in place, and what each still needs from the asset stage.
    QList<ParsedPOIWaypoint> m_waypoints;
    // In 8 bytes a point; photos, which few points carry, apart by point index.
    struct PointAssets {
        enum Present : quint8 { category = 1, bitmap = 2, sound = 4 };
        quint16 categoryRefId = 0;
        quint16 bitmapRefId = 0;
        quint8 soundNbr = 0;
        quint8 present = 0;
    };
    std::vector<PointAssets> m_assets;
    std::vector<std::pair<qsizetype, QList<QByteArray>>> m_imagesOfPoints;
    quint8 m_areaAlertByte = 0;
    std::optional<QString> m_firstCategory;
    qsizetype m_unreadPoints = 0;
    QStringList m_damage;
};

std::optional<Header1> RecordWalk::parseHeader1()
{
    if (m_count < 8) {
        if (m_log)
            print(QStringLiteral("Header1: too short count=%1").arg(m_count));
        return std::nullopt;
    }
    const quint16 type = u16(0);
    const quint16 flags = u16(2);
    const qint64 length = u32(4);
    const bool hasExtra = flags & extraFlag;
    if (m_log)
        print(QStringLiteral("Header1: type=%1 flags=%2 length=%3 hasExtra=%4")
                  .arg(type)
                  .arg(flags)
                  .arg(length)
                  .arg(hasExtra ? QStringLiteral("true") : QStringLiteral("false")));
    const qint64 end = length + (hasExtra ? 12 : 8);
    if (end > m_count) {
        if (m_log)
            print(hasExtra ? QStringLiteral("Header1: overflow with extra need %1 have %2").arg(end).arg(m_count)
                           : QStringLiteral("Header1: overflow need %1 have %2").arg(end).arg(m_count));
        return std::nullopt;
    }
    // The scramble marker sits at offset 13 of the main part.
    const qint64 markerOffset = hasExtra ? 25 : 21;
    Header1 header { end, byteAt(markerOffset) };
    if (m_log)
        print(QStringLiteral("Header1: obfuscation=%1 at offset %2").arg(header.marker).arg(markerOffset));
    return header;
}

std::optional<Header2> RecordWalk::parseHeader2(qint64 offset)
{
    if (offset < 0 || offset + 8 > m_count) {
        if (m_log)
            print(QStringLiteral("Header2: invalid offset=%1 count=%2").arg(offset).arg(m_count));
        return std::nullopt;
    }
    const quint16 type = u16(offset);
    const quint16 flags = u16(offset + 2);
    const qint64 length = u32(offset + 4);
    const bool hasExtra = flags & extraFlag;
    if (m_log)
        print(QStringLiteral("Header2: type=%1 flags=%2 length=%3 hasExtra=%4")
                  .arg(type)
                  .arg(flags)
                  .arg(length)
                  .arg(hasExtra ? QStringLiteral("true") : QStringLiteral("false")));
    const qint64 payloadStart = offset + (hasExtra ? 12 : 8);
    if (payloadStart + length > m_count) {
        if (m_log)
            print(hasExtra
                    ? QStringLiteral("Header2: overflow with extra")
                    : QStringLiteral("Header2: overflow need %1 have %2").arg(payloadStart + length).arg(m_count));
        return std::nullopt;
    }
    Header2 header;
    header.next = payloadStart + length;
    if (payloadStart + 10 <= m_count)
        header.codePage = u16(payloadStart + 8);
    if (m_log)
        print(QStringLiteral("Header2: codePage=%1 (0x%2)").arg(header.codePage).arg(hex(header.codePage, 4)));
    return header;
}

bool RecordWalk::spend(qint64 bytes)
{
    if (bytes > m_budget) {
        if (m_log && !m_exhausted)
            print(QStringLiteral("break: read budget exhausted"));
        m_exhausted = true;
        return false;
    }
    m_budget -= bytes;
    return true;
}

QByteArray RecordWalk::copy(qint64 at, qint64 length)
{
    if (!spend(length))
        return QByteArray();
    // Always a copy of its own: the data may be a buffer that goes after the walk.
    return QByteArray(m_data.constData() + at, qsizetype(length));
}

QString RecordWalk::decode(qint64 at, qint64 length)
{
    if (!spend(length))
        return QString();
    return m_decoder->decode(QByteArray::fromRawData(m_data.constData() + at, qsizetype(length)));
}

std::optional<QString> RecordWalk::readLString(qint64& position, qint64 end)
{
    if (position < 0 || position + 8 > end || position + 8 > m_count) {
        if (m_log)
            print(QStringLiteral("      readLString: not enough for header pos=%1 end=%2 count=%3 need 8")
                      .arg(position)
                      .arg(end)
                      .arg(m_count));
        return std::nullopt;
    }
    const qint64 n = u16(position + 6);
    if (m_log)
        print(QStringLiteral("      LString at pos=%1 lCountry=%2 country=[%3,%4] lChars=%5")
                  .arg(position)
                  .arg(u32(position))
                  .arg(byteAt(position + 4))
                  .arg(byteAt(position + 5))
                  .arg(n));
    position += 8;
    if (position + n > end || position + n > m_count) {
        if (m_log)
            print(QStringLiteral("      readLString: lChars=%1 overflow pos+lChars=%2 end=%3 count=%4")
                      .arg(n)
                      .arg(position + n)
                      .arg(end)
                      .arg(m_count));
        return std::nullopt;
    }
    const QString text = decode(position, n);
    if (m_log)
        print(QStringLiteral("      LString decoded '%1' (%2 bytes)").arg(text, QString::number(n)));
    // The first language is the one kept; the others are passed over, so that what follows
    // the string is read from where it really starts.
    const qint64 after = afterOtherLanguages(position + n, position - 8, end);
    if (m_log && after != position + n)
        print(QStringLiteral("      LString: further languages passed over up to pos=%1").arg(after));
    position = after;
    return text;
}

std::optional<QString> RecordWalk::readPString(qint64& position, qint64 end)
{
    if (position < 0 || position + 2 > end || position + 2 > m_count) {
        if (m_log)
            print(QStringLiteral("      readPString: not enough for length pos=%1 end=%2").arg(position).arg(end));
        return std::nullopt;
    }
    const qint64 n = u16(position);
    position += 2;
    if (position + n > end || position + n > m_count) {
        if (m_log)
            print(QStringLiteral("      readPString: len=%1 overflow pos+len=%2 end=%3")
                      .arg(n)
                      .arg(position + n)
                      .arg(end));
        return std::nullopt;
    }
    const QString text = decode(position, n);
    if (m_log)
        print(QStringLiteral("      PString decoded '%1' (%2 bytes)").arg(text, QString::number(n)));
    position += n;
    return text;
}

std::optional<std::pair<QString, Coordinate>> RecordWalk::parseWaypointMain(qint64 mainStart, qint64 mainEnd)
{
    if (mainEnd - mainStart < 11) {
        if (m_log)
            print(QStringLiteral("      parseWaypointMain: too short mainEnd-mainStart=%1 need 11")
                      .arg(mainEnd - mainStart));
        return std::nullopt;
    }
    const quint32 latRaw = u32(mainStart);
    const quint32 lonRaw = u32(mainStart + 4);
    const Coordinate coordinate { double(qint32(latRaw)) * semicircleDegrees,
        double(qint32(lonRaw)) * semicircleDegrees };
    if (m_log)
        print(QStringLiteral("      latRaw=%1 lonRaw=%2 -> lat=%3 lon=%4 dummy1=%5 hasAlert=%6")
                  .arg(latRaw)
                  .arg(lonRaw)
                  .arg(degrees(coordinate.latitude), degrees(coordinate.longitude))
                  .arg(u16(mainStart + 8))
                  .arg(byteAt(mainStart + 10)));
    qint64 position = mainStart + 11;
    std::optional<QString> name = readLString(position, mainEnd);
    if (!name || name->isEmpty()) {
        if (m_log)
            print(QStringLiteral("      LString failed or empty, using fallback 'POI'"));
        name = QStringLiteral("POI");
    }
    return std::make_pair(*name, coordinate);
}

std::optional<QByteArray> RecordWalk::parseImage(qint64 start, qint64 end)
{
    if (start + 5 > end || start + 5 > m_count) {
        if (m_log)
            print(QStringLiteral("      Image: too short"));
        return std::nullopt;
    }
    const qint64 length = u32(start + 1);
    const qint64 imageStart = start + 5;
    if (imageStart + length > end || imageStart + length > m_count) {
        if (m_log)
            print(QStringLiteral("      Image: imgLen=%1 overflow").arg(length));
        return std::nullopt;
    }
    QByteArray image = copy(imageStart, length);
    if (m_exhausted)
        return std::nullopt;
    if (m_log)
        print(QStringLiteral("      Image: %1 bytes, first2=%2")
                  .arg(length)
                  .arg(image.size() >= 2 ? QStringLiteral("%1 %2").arg(hex(uchar(image[0]), 2), hex(uchar(image[1]), 2))
                                         : QStringLiteral("?")));
    return image;
}

WaypointExtraData RecordWalk::parseWaypointSubRecords(qint64 start, qint64 waypointEnd)
{
    WaypointExtraData extra;
    const qint64 limit = std::min(waypointEnd, m_count);
    qint64 position = start;
    while (!m_exhausted && position + 4 <= limit) {
        const quint16 type = u16(position);
        const quint16 flags = u16(position + 2);
        const qint64 headerSize = (flags & extraFlag) ? 12 : 8;
        if (position + headerSize > waypointEnd)
            break;
        const qint64 length = u32(position + 4);
        const qint64 mainLength = (flags & extraFlag) ? qint64(u32(position + 8)) : length;
        const qint64 payload = position + headerSize;
        const qint64 mainEnd = payload + mainLength;
        const qint64 end = payload + length;
        if (payload > m_count || end > m_count)
            break;

        switch (type) {
        case 3: {
            extra.hasAlert = true;
            if (mainLength >= 2) {
                const quint16 distance = payload + 2 <= m_count ? u16(payload) : 0;
                extra.proximityMeters = distance != 0 ? std::optional<quint16>(distance) : std::nullopt;
            }
            if (mainLength >= 11 && byteAt(payload + 10) != 0)
                extra.soundNbr = byteAt(payload + 10);
            break;
        }
        case 4:
            if (mainLength >= 2)
                extra.bitmapRefId = u16(payload);
            break;
        case 6:
            if (mainLength >= 2)
                extra.categoryRefId = u16(payload);
            break;
        case 10: {
            qint64 at = payload;
            extra.comment = readLString(at, mainEnd);
            if (m_log)
                print(QStringLiteral("      Comment: '%1'").arg(extra.comment.value_or(QStringLiteral("<nil>"))));
            break;
        }
        case 11:
        case 12: {
            if (payload + 2 > end) {
                if (type == 11)
                    extra.address.reset();
                else
                    extra.contact.reset();
                break;
            }
            const quint16 mask = u16(payload);
            qint64 at = payload + 2;
            auto field = [&](quint16 bit, bool lstring) -> std::optional<QString> {
                if (!(mask & bit))
                    return std::nullopt;
                return lstring ? readLString(at, end) : readPString(at, end);
            };
            if (type == 11) {
                GPIPOIAddress address;
                address.city = field(1, true);
                address.country = field(2, true);
                address.state = field(4, true);
                address.postalCode = field(8, false);
                address.street = field(16, true);
                address.houseNumber = field(32, false);
                if (m_log)
                    print(QStringLiteral(
                        "      Address flags=0x%1 city=%2 country=%3 state=%4 zip=%5 street=%6 houseNr=%7")
                              .arg(hex(mask, 4), orDash(address.city), orDash(address.country), orDash(address.state),
                                  orDash(address.postalCode), orDash(address.street), orDash(address.houseNumber)));
                extra.address = address;
            } else {
                GPIPOIContact contact;
                contact.phone = field(1, false);
                contact.phone2 = field(2, false);
                contact.fax = field(4, false);
                contact.email = field(8, false);
                contact.link = field(16, false);
                if (m_log)
                    print(QStringLiteral("      Contact flags=0x%1 phone=%2 email=%3 link=%4")
                              .arg(hex(mask, 4), orDash(contact.phone), orDash(contact.email), orDash(contact.link)));
                extra.contact = contact;
            }
            break;
        }
        case 13:
            if (std::optional<QByteArray> image = parseImage(payload, mainEnd))
                extra.imageDataList.append(*image);
            break;
        case 14: {
            if (payload + 1 > mainEnd || payload + 1 > m_count) {
                extra.poiDescription.reset();
                break;
            }
            const quint8 kind = byteAt(payload);
            qint64 at = payload + 1;
            std::optional<QString> text = kind == 6 ? readPString(at, mainEnd) : readLString(at, mainEnd);
            std::optional<QString> url;
            if (kind == 7 && text)
                url = readPString(at, mainEnd);
            if (m_log)
                print(QStringLiteral("      Description: unknown16=%1 text='%2' url=%3")
                          .arg(kind)
                          .arg(text.value_or(QString()), orDash(url)));
            if (text && !text->isEmpty())
                extra.poiDescription = GPIPOIDescription { *text, url };
            else
                extra.poiDescription.reset();
            break;
        }
        default: {
            GPIRawExtraRecord raw { type, copy(position, end - position) };
            if (m_exhausted)
                break;
            if (m_log)
                print(QStringLiteral("      extra sub-record type %1: captured raw (%2 bytes)")
                          .arg(type)
                          .arg(raw.data.size()));
            extra.rawExtraRecords.append(raw);
            break;
        }
        }
        position = end;
    }
    return extra;
}

void RecordWalk::readMedia(qint64 payloadStart, qint64 mainLength, qint64 mainEnd, qint64 recordEnd)
{
    auto failed = [this](const QString& why) {
        if (m_log) {
            if (!why.isEmpty())
                print(why);
            print(QStringLiteral("    Audio (type 18) parse FAILED or truncated"));
        }
    };
    if (mainLength == 0)
        return failed(QString());
    const quint8 soundNumber = byteAt(payloadStart);
    if (mainEnd >= recordEnd)
        return failed(QStringLiteral("      Audio: no extra payload"));
    if (recordEnd - mainEnd < 10)
        return failed(QStringLiteral("      Audio: extra too short (%1 bytes, need ≥ 10)").arg(recordEnd - mainEnd));
    const qint64 mp3Length = u32(mainEnd + 6);
    const qint64 mp3Start = mainEnd + 10;
    if (mp3Length == 0 || mp3Start + mp3Length > recordEnd || mp3Start + mp3Length > m_count)
        return failed(QStringLiteral("      Audio: dataLen=%1 overflow (mp3Start=%2 extraEnd=%3)")
                          .arg(mp3Length)
                          .arg(mp3Start)
                          .arg(recordEnd));
    QByteArray mp3 = copy(mp3Start, mp3Length);
    if (m_exhausted)
        return;
    m_soundsByNumber.insert(soundNumber, mp3);
    if (m_log)
        print(QStringLiteral("    Audio (type 18) soundNbr=%1 mp3Bytes=%2").arg(soundNumber).arg(mp3Length));
}

void RecordWalk::readSpeedCamera(qint64 payloadStart, qint64 mainLength)
{
    if (mainLength < 12) {
        ++m_unreadPoints;
        if (m_log)
            print(QStringLiteral("    -> cyclops parse FAILED"));
        return;
    }
    // Two corners of the camera's box in signed 24-bit units of 2^24 per full circle;
    // the camera stands at its centre.
    const double a = readInt24LE(m_data, payloadStart);
    const double b = readInt24LE(m_data, payloadStart + 3);
    const double c = readInt24LE(m_data, payloadStart + 6);
    const double d = readInt24LE(m_data, payloadStart + 9);
    ParsedPOIWaypoint& camera = addPoint({});
    camera.name = QStringLiteral("Safety Camera");
    camera.coordinate = { (a + c) / 2 * cameraUnitDegrees, (b + d) / 2 * cameraUnitDegrees };
    camera.hasProximityAlert = true;
    if (m_log)
        print(QStringLiteral("    -> cyclops #%1 'Safety Camera' lat=%2 lon=%3")
                  .arg(m_waypoints.size())
                  .arg(degrees(camera.coordinate.latitude), degrees(camera.coordinate.longitude)));
}

ParsedPOIWaypoint& RecordWalk::addPoint(AssetReferences references)
{
    PointAssets& assets = m_assets.emplace_back();
    if (references.categoryRefId) {
        assets.categoryRefId = *references.categoryRefId;
        assets.present |= PointAssets::category;
    }
    if (references.bitmapRefId) {
        assets.bitmapRefId = *references.bitmapRefId;
        assets.present |= PointAssets::bitmap;
    }
    if (references.soundNbr) {
        assets.soundNbr = *references.soundNbr;
        assets.present |= PointAssets::sound;
    }
    if (!references.imageDataList.isEmpty())
        m_imagesOfPoints.emplace_back(m_waypoints.size(), std::move(references.imageDataList));
    return m_waypoints.emplaceBack(pointId(m_waypoints.size()));
}

// One random identity per read, with the point's index in its last four bytes: distinct
// within the read, fresh at every read as a random one per point would be, and made
// without asking the system for randomness once per point, which took a third of the
// time of reading a large file.
QUuid RecordWalk::pointId(qsizetype index) const
{
    QUuid id = m_idBase;
    const auto number = quint32(index);
    for (int i = 0; i < 4; ++i)
        id.data4[4 + i] ^= uchar(number >> (8 * i));
    return id;
}

AssetReferences RecordWalk::referencesOf(qsizetype index) const
{
    AssetReferences references;
    const PointAssets& assets = m_assets[size_t(index)];
    if (assets.present & PointAssets::category)
        references.categoryRefId = assets.categoryRefId;
    if (assets.present & PointAssets::bitmap)
        references.bitmapRefId = assets.bitmapRefId;
    if (assets.present & PointAssets::sound)
        references.soundNbr = assets.soundNbr;
    const auto images = std::lower_bound(m_imagesOfPoints.begin(), m_imagesOfPoints.end(), index,
        [](const std::pair<qsizetype, QList<QByteArray>>& entry, qsizetype at) { return entry.first < at; });
    if (images != m_imagesOfPoints.end() && images->first == index)
        references.imageDataList = images->second;
    return references;
}

// Where an LString at `position` ends, when it lies wholly before `end`; as readLString
// checks it, without decoding.
std::optional<qint64> RecordWalk::lstringEnd(qint64 position, qint64 end) const
{
    if (position < 0 || position + 8 > end || position + 8 > m_count)
        return std::nullopt;
    const qint64 textEnd = position + 8 + u16(position + 6);
    if (textEnd > end || textEnd > m_count)
        return std::nullopt;
    return afterOtherLanguages(textEnd, position, end);
}

// A string may hold its text in several languages: after the leading total, one entry per
// language of a two-letter code, a 16-bit length and the text, the total covering them all.
// From `at`, the end of the string's first entry, this passes over the entries after it and
// gives where the string ends. It stops before anything that is not such an entry lying
// wholly within the total, `end` and the data, so a total that is wrong never leads the
// walk past the records that follow the string.
qint64 RecordWalk::afterOtherLanguages(qint64 at, qint64 stringStart, qint64 end) const
{
    const qint64 stringEnd = std::min({ stringStart + 4 + qint64(u32(stringStart)), end, m_count });
    auto isLetter = [](quint8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    while (at + 4 <= stringEnd && isLetter(byteAt(at)) && isLetter(byteAt(at + 1))) {
        const qint64 next = at + 4 + u16(at + 2);
        if (next > stringEnd)
            break;
        at = next;
    }
    return at;
}

// What made the walk pass over part of the file, for the account of the points it could not
// read: the first few places, which are enough to tell the rider.
void RecordWalk::noteDamage(QString sentence)
{
    constexpr qsizetype maximumSentences = 5;
    if (m_damage.size() < maximumSentences && !m_damage.contains(sentence))
        m_damage.append(std::move(sentence));
}

// How many points the walk from `offset` can give at most: the walk's own steps between
// records, without reading the records. Points that the read budget cuts off are counted
// too, so this is an upper bound, and never more than one point per 19 bytes.
qsizetype RecordWalk::countPoints(qint64 offset) const
{
    qsizetype points = 0;
    while (offset + 4 <= m_count) {
        const qint64 headerSize = (u16(offset + 2) & extraFlag) ? 12 : 8;
        if (offset + headerSize > m_count)
            break;
        const quint16 type = u16(offset);
        const qint64 length = u32(offset + 4);
        const qint64 mainLength = headerSize == 12 ? qint64(u32(offset + 8)) : length;
        const qint64 payloadStart = offset + headerSize;
        const qint64 mainEnd = payloadStart + mainLength;
        if (mainEnd > m_count)
            break;
        qint64 next = payloadStart + length;
        switch (type) {
        case 9:
            next = lstringEnd(payloadStart, mainEnd).value_or(mainEnd);
            break;
        case 8:
            next = mainEnd;
            break;
        case 2:
            if (mainLength >= 11)
                ++points;
            break;
        case 19:
            if (mainLength >= 12)
                ++points;
            break;
        case 0xFFFF:
            return points;
        default:
            break;
        }
        offset = next;
    }
    return points;
}

Result RecordWalk::run(const POISymbolBitmapCache::Scope& scope)
{
    if (m_log) {
        print(QStringLiteral("========== parse start data.count=%1").arg(m_count));
        print(QStringLiteral("first 48 bytes (hex): ") + preview(0, 48));
    }
    Result result;
    if (m_count > maximumFileSize) {
        result.unsupportedReason
            = QStringLiteral("The POI file is too large to read (%1 bytes; at most %2 bytes are read).")
                  .arg(m_count)
                  .arg(maximumFileSize);
        if (m_log)
            print(QStringLiteral("abort: ") + *result.unsupportedReason);
        return result;
    }

    const std::optional<Header1> header1 = parseHeader1();
    if (!header1) {
        if (m_log)
            print(QStringLiteral("abort: invalid Header1"));
        return result;
    }
    if (m_log) {
        print(QStringLiteral("after Header1: offset=%1 obfuscation=%2").arg(header1->next).arg(header1->marker));
        if (header1->next >= 1 && header1->next < m_count)
            print(QStringLiteral("bytes after Header1: ") + preview(header1->next, 24));
    }
    const std::optional<Header2> header2 = parseHeader2(header1->next);
    if (!header2) {
        if (m_log)
            print(QStringLiteral("abort: invalid Header2"));
        return result;
    }
    m_decoder = std::make_unique<GPITextDecoder>(header2->codePage);
    if (m_log) {
        print(QStringLiteral("after Header2: offset=%1 codePage=%2 encoding=%3")
                  .arg(header2->next)
                  .arg(header2->codePage)
                  .arg(m_decoder->encodingName()));
        if (header2->next >= 1 && header2->next < m_count)
            print(QStringLiteral("bytes after Header2: ") + preview(header2->next, 24));
    }
    // The navigator maker scrambles the records of some files (markers 3 and 5). Read
    // as they stand they would give invented points, so such a file is refused with a
    // clear reason instead.
    if (header1->marker == 3 || header1->marker == 5) {
        result.unsupportedReason = QStringLiteral("This POI file is scrambled (obfuscation type %1) and cannot be "
                                                  "read. Only unscrambled GPI files are supported.")
                                       .arg(header1->marker);
        if (m_log)
            print(QStringLiteral("abort: scrambled file (obfuscation=%1) is not supported").arg(header1->marker));
        return result;
    }

    qint64 offset = header2->next;
    qint64 recordNumber = 0;
    // The results are large records: room for every point the file can hold is made
    // up front, so that the list never holds two copies of itself while it grows.
    const qsizetype expected = countPoints(offset);
    m_waypoints.reserve(expected);
    m_assets.reserve(size_t(expected));
    qint64 recordStart = offset;
    while (!m_exhausted && offset + 4 <= m_count) {
        stopIfApplicationEnds();
        // The walk never goes back: nothing before this record is read again.
        if (m_buffer)
            m_buffer->releaseBefore(offset);
        recordStart = offset;
        const quint16 type = u16(offset);
        const quint16 flags = u16(offset + 2);
        const bool hasExtra = flags & extraFlag;
        const qint64 headerSize = hasExtra ? 12 : 8;
        if (offset + headerSize > m_count) {
            if (m_log) {
                print(QStringLiteral(
                    "--- record #%1 at offset=%2 type=%3 (0x%4) flags=%5 headerSize=0 mainLen=0 totalPayload=-1")
                          .arg(recordNumber)
                          .arg(offset)
                          .arg(type)
                          .arg(hex(type, 2))
                          .arg(flags));
                print(QStringLiteral("break: invalid lengths headerSize=0 totalPayload=-1"));
            }
            noteDamage(cutShortAt(offset));
            break;
        }
        const qint64 length = u32(offset + 4);
        const qint64 mainLength = hasExtra ? qint64(u32(offset + 8)) : length;
        const qint64 payloadStart = offset + headerSize;
        const qint64 mainEnd = payloadStart + mainLength;
        const qint64 recordEnd = payloadStart + length;
        if (m_log) {
            print(QStringLiteral(
                "--- record #%1 at offset=%2 type=%3 (0x%4) flags=%5 headerSize=%6 mainLen=%7 totalPayload=%8")
                      .arg(recordNumber)
                      .arg(offset)
                      .arg(type)
                      .arg(hex(type, 2))
                      .arg(flags)
                      .arg(headerSize)
                      .arg(mainLength)
                      .arg(length));
            print(QStringLiteral("    record header hex: ") + preview(offset, headerSize + 8));
        }
        ++recordNumber;
        if (mainEnd > m_count) {
            if (m_log)
                print(QStringLiteral("break: main overflow mainStart=%1+mainLen=%2 > count=%3")
                          .arg(payloadStart)
                          .arg(mainLength)
                          .arg(m_count));
            noteDamage(cutShortAt(offset));
            break;
        }

        qint64 next = recordEnd;
        switch (type) {
        case 9: {
            qint64 position = payloadStart;
            if (readLString(position, mainEnd)) {
                // The records nested in the group follow the name and are walked here.
                next = position;
                if (m_log)
                    print(QStringLiteral("    POI Group: skipped LString only, nextOffset=%1").arg(next));
            } else {
                next = mainEnd;
                noteDamage(QStringLiteral("The name of a group of points at byte %1 cannot be read, so the points "
                                          "of that group could not be read.")
                               .arg(offset));
                if (m_log)
                    print(QStringLiteral("    POI Group: LString read failed, skip full payload nextOffset=%1")
                              .arg(next));
            }
            break;
        }
        case 8:
            next = mainEnd;
            if (mainLength >= 23) {
                m_areaAlertByte |= byteAt(mainEnd - 1);
                if (m_log)
                    print(QStringLiteral("    Area: alertByte accumulated=0x%1 nextOffset=%2")
                              .arg(hex(m_areaAlertByte, 2))
                              .arg(next));
            } else if (m_log) {
                print(QStringLiteral("    Area: mainLength=%1 < 23, no alert byte, nextOffset=%2")
                          .arg(mainLength)
                          .arg(next));
            }
            break;
        case 2: {
            if (m_log)
                print(QStringLiteral("    WAYPOINT main [%1..%2) hex: %3")
                          .arg(payloadStart)
                          .arg(mainEnd)
                          .arg(preview(payloadStart, std::min<qint64>(40, mainLength))));
            auto main = parseWaypointMain(payloadStart, mainEnd);
            if (!main) {
                ++m_unreadPoints;
                if (m_log)
                    print(QStringLiteral("    -> waypoint parse FAILED (parseWaypointMain returned nil)"));
                break;
            }
            WaypointExtraData extra = parseWaypointSubRecords(mainEnd, recordEnd);
            ParsedPOIWaypoint& waypoint
                = addPoint({ extra.categoryRefId, extra.bitmapRefId, extra.soundNbr, std::move(extra.imageDataList) });
            waypoint.name = std::move(main->first);
            waypoint.coordinate = main->second;
            waypoint.hasProximityAlert = extra.hasAlert;
            waypoint.proximityDistanceMeters = extra.proximityMeters;
            waypoint.comment = std::move(extra.comment);
            if (extra.address || extra.contact || extra.poiDescription || !extra.rawExtraRecords.isEmpty()) {
                GPIPointDetails& details = waypoint.editDetails();
                details.address = std::move(extra.address);
                details.contact = std::move(extra.contact);
                details.poiDescription = std::move(extra.poiDescription);
                details.rawExtraRecords = std::move(extra.rawExtraRecords);
            }
            if (m_log) {
                const AssetReferences references = referencesOf(m_waypoints.size() - 1);
                print(
                    QStringLiteral("    -> waypoint #%1 '%2' bitmapRefId=%3 soundNbr=%4 lat=%5 lon=%6")
                        .arg(m_waypoints.size())
                        .arg(waypoint.name, optionalNumber(references.bitmapRefId), optionalNumber(references.soundNbr),
                            degrees(waypoint.coordinate.latitude), degrees(waypoint.coordinate.longitude)));
            }
            break;
        }
        case 7:
            if (mainLength >= 2) {
                const quint16 identifier = u16(payloadStart);
                qint64 position = payloadStart + 2;
                if (std::optional<QString> name = readLString(position, mainEnd)) {
                    m_categoriesById.insert(identifier, *name);
                    if (!m_firstCategory)
                        m_firstCategory = *name;
                    if (m_log)
                        print(QStringLiteral("    Category id=%1 name='%2'").arg(identifier).arg(*name));
                }
            }
            break;
        case 5:
            if (mainLength >= 2) {
                const quint16 identifier = u16(payloadStart);
                QByteArray body = copy(payloadStart, mainLength);
                if (m_exhausted)
                    break;
                m_bitmapsById.insert(identifier, body);
                if (m_log)
                    print(QStringLiteral("    Bitmap id=%1 mainLength=%2").arg(identifier).arg(mainLength));
            }
            break;
        case 18:
            readMedia(payloadStart, mainLength, mainEnd, recordEnd);
            break;
        case 19:
            readSpeedCamera(payloadStart, mainLength);
            break;
        case 3:
            if (m_log)
                print(QStringLiteral("    Alert: skip full payload, nextOffset=%1").arg(next));
            break;
        case 0xFFFF:
            if (m_log)
                print(QStringLiteral("End record (0xFFFF), stopping"));
            return finish(scope, offset);
        default:
            if (m_log)
                print(QStringLiteral("    type %1 unknown: skip full payload, nextOffset=%2").arg(type).arg(next));
            break;
        }
        offset = next;
    }
    if (m_exhausted)
        noteDamage(QStringLiteral("The file is damaged at byte %1, where its records overlap one another, so any "
                                  "points after it could not be read.")
                       .arg(recordStart));
    else if (offset > m_count)
        noteDamage(cutShortAt(recordStart));
    return finish(scope, offset);
}

Result RecordWalk::finish(const POISymbolBitmapCache::Scope& scope, qint64 finalOffset)
{
    Result result;
    extractAssets(
        m_waypoints, [this](qsizetype index) { return referencesOf(index); }, m_categoriesById, m_bitmapsById,
        m_soundsByNumber, scope, m_count);
    m_assets = {};
    m_imagesOfPoints = {};
    result.waypoints = std::move(m_waypoints);
    result.areaAlertByte = m_areaAlertByte;
    result.firstCategory = m_firstCategory;
    result.unreadPoints = m_unreadPoints;
    result.damage = m_damage;
    if (m_log)
        print(QStringLiteral(
            "========== parse done waypoints.count=%1 areaAlertByte=0x%2 firstCategory=%3 finalOffset=%4")
                  .arg(result.waypoints.size())
                  .arg(hex(m_areaAlertByte, 2), m_firstCategory.value_or(QStringLiteral("<nil>")))
                  .arg(finalOffset));
    return result;
}

} // namespace

quint16 readUInt16LE(const QByteArray& data, qint64 offset)
{
    if (offset < 0 || offset + 2 > data.size())
        return 0;
    return quint16(uchar(data[offset]) | (uchar(data[offset + 1]) << 8));
}

qint32 readInt24LE(const QByteArray& data, qint64 offset)
{
    if (offset < 0 || offset + 3 > data.size())
        return 0;
    const quint32 raw = quint32(uchar(data[offset])) | (quint32(uchar(data[offset + 1])) << 8)
        | (quint32(uchar(data[offset + 2])) << 16);
    return (raw & 0x800000) ? qint32(raw) - 0x1000000 : qint32(raw);
}

quint32 readUInt32LE(const QByteArray& data, qint64 offset)
{
    if (offset < 0 || offset + 4 > data.size())
        return 0;
    return quint32(uchar(data[offset])) | (quint32(uchar(data[offset + 1])) << 8)
        | (quint32(uchar(data[offset + 2])) << 16) | (quint32(uchar(data[offset + 3])) << 24);
}

QString hexPreview(const QByteArray& data, qint64 offset, qint64 maximum)
{
    if (offset < 0 || offset >= data.size() || maximum <= 0)
        return QString();
    const qint64 end = std::min<qint64>(data.size(), offset + maximum);
    QString text;
    text.reserve(qsizetype((end - offset) * 3));
    for (qint64 i = offset; i < end; ++i) {
        if (i > offset)
            text += QLatin1Char(' ');
        text += hex(uchar(data[i]), 2);
    }
    return text;
}

bool isLoggingEnabled()
{
    return qgetenv("GPIParserLog") == "1";
}

QString shortfall(const Result& result)
{
    if (result.unreadPoints == 0 && result.damage.isEmpty())
        return QString();
    const qsizetype read = result.waypoints.size();
    const qsizetype unread = result.unreadPoints;
    QString text;
    if (result.damage.isEmpty())
        text
            = QStringLiteral("%1 of the file\u2019s %2 could be read")
                  .arg(read)
                  .arg(read + unread == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(read + unread));
    else
        text = read == 1 ? QStringLiteral("1 point of the file could be read")
                         : QStringLiteral("%1 points of the file could be read").arg(read);
    if (unread > 0)
        text += QStringLiteral("; %1 could not, as %2 too short to hold a position and a name")
                    .arg(unread)
                    .arg(unread == 1 ? QStringLiteral("its record is") : QStringLiteral("their records are"));
    text += QLatin1Char('.');
    for (const QString& sentence : result.damage)
        text += QLatin1Char(' ') + sentence;
    return text;
}

QString readNotice(const Result& result)
{
    if (result.unsupportedReason)
        return *result.unsupportedReason;
    const QString told = shortfall(result);
    return told.isEmpty() ? QString() : QStringLiteral("Not every point of this file could be read: ") + told;
}

QString textEncoding(quint16 codePage)
{
    return GPITextDecoder(codePage).encodingName();
}

Result parseWaypoints(const QByteArray& data, const POISymbolBitmapCache::Scope& scope)
{
    return RecordWalk(data, isLoggingEnabled()).run(scope);
}

std::optional<Result> parseFile(QFile& file, const POISymbolBitmapCache::Scope& scope)
{
    auto tooLarge = [](qint64 size) {
        Result refused;
        refused.unsupportedReason
            = QStringLiteral("The POI file is too large to read (%1 bytes; at most %2 bytes are read).")
                  .arg(size)
                  .arg(maximumFileSize);
        return refused;
    };
    // Refused before reading, with the reason the walk gives for such data.
    if (file.size() > maximumFileSize)
        return tooLarge(file.size());
    const std::unique_ptr<GPIFileBuffer> buffer = GPIFileBuffer::read(file, maximumFileSize);
    if (!buffer)
        return std::nullopt;
    // A file whose size told nothing (a device, one still growing) is stopped just past the limit.
    if (qint64(buffer->bytes().size()) > maximumFileSize)
        return tooLarge(buffer->bytes().size());
    return RecordWalk(buffer->bytes(), isLoggingEnabled(), buffer.get()).run(scope);
}

} // namespace wl::GPIFileParser
