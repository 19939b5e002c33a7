/*
 * Builds the bytes of a trip file from the inside out. Value encoders produce plain value bytes,
 * encodeRecord() frames them with name, length and datatype, and block() puts a counted header
 * before a body of finished records. Routes nest further: points go into a handle record, each
 * handle into a container, and the containers into the mAllRoutes value. The file header is
 * written with a zero length, so patchSubLength() has to run once everything has been appended. No
 * state is kept between calls.
 */
#include "formats/trip/TripRecordEncoder.h"

#include "formats/trip/Semicircles.h"
#include "formats/trip/TripBytes.h"
#include "formats/trip/TripDatatype.h"
#include "formats/trip/TripEncodingError.h"

namespace wl {

using namespace tripbytes;

namespace {

constexpr qsizetype maxU32 = qsizetype(0xFFFFFFFFu);

// Must run before a length is narrowed to quint32, which would silently drop the upper bits. The
// text in `what` opens the error sentence.
void requireU32Length(qsizetype length, const QString& what)
{
    if (length > maxU32)
        throw TripEncodingError(TripEncodingError::Kind::valueTooLarge,
            QStringLiteral("%1 is too large for a trip file (%2 bytes).").arg(what, QString::number(length)));
}

// toUcs4() joins surrogate pairs, so a character outside the basic plane takes four bytes, not
// eight. Neither a length nor a terminator is added.
QByteArray utf32le(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    QByteArray out;
    out.reserve(scalars.size() * 4);
    for (const uint scalar : scalars)
        appendU32LE(out, scalar);
    return out;
}

// Prepends the 13-byte block header shared by the file, locations and route containers.
QByteArray block(const char (&magic)[5], quint32 itemCount, const QByteArray& body)
{
    // The stored length covers the 0x0A byte, the item count and the body, but not the magic or
    // the length word itself: a 100-byte body gives 105 in a block of 113 bytes.
    requireU32Length(body.size() + 5, QStringLiteral("A block"));
    QByteArray out;
    out.reserve(TripRecordEncoder::headerSize + body.size());
    // The explicit size matters because the route container's magic consists of zero bytes, which
    // would otherwise end the string.
    out.append(magic, 4);
    appendU32BE(out, quint32(body.size() + 5));
    out.append(char(0x0A));
    appendU32BE(out, itemCount);
    out.append(body);
    return out;
}

// The byte order choice applies to the elements; the length word stays big-endian in both cases.
QByteArray cardinalArrayValue(const std::vector<quint32>& values, bool littleEndian)
{
    // The length is counted in bytes, so the element count must fit a quarter of 32 bits.
    if (values.size() > 0x3FFFFFFFu)
        throw TripEncodingError(TripEncodingError::Kind::valueTooLarge,
            QStringLiteral("A number array is too long for a trip file (%1 elements).").arg(values.size()));
    QByteArray out;
    out.reserve(4 + qsizetype(values.size()) * 4);
    appendU32BE(out, quint32(values.size() * 4));
    for (const quint32 v : values)
        littleEndian ? appendU32LE(out, v) : appendU32BE(out, v);
    return out;
}

} // namespace

// Besides name and value, a record takes 10 bytes: initiator, two length words and the datatype.
// The value length counts the datatype, so "mAttr" with a four-byte value stores 5 and is 19 bytes
// long.
QByteArray TripRecordEncoder::encodeRecord(const QString& name, quint8 datatype, const QByteArray& value)
{
    const QByteArray nameBytes = name.toUtf8();
    requireU32Length(nameBytes.size(), QStringLiteral("The record name"));
    requireU32Length(value.size() + 1, QStringLiteral("The value of %1").arg(name));
    QByteArray out;
    out.reserve(10 + nameBytes.size() + value.size());
    out.append(char(tripdatatype::recordInitiator));
    appendU32BE(out, quint32(nameBytes.size()));
    out.append(nameBytes);
    appendU32BE(out, quint32(value.size() + 1));
    out.append(char(datatype));
    out.append(value);
    return out;
}

QByteArray TripRecordEncoder::encodeString(const QString& text)
{
    const QByteArray characters = utf32le(text);
    // The prefix is a 16-bit byte count, so 16383 characters (65532 bytes) still fit and 16384 do
    // not. An empty text becomes just two zero bytes.
    if (characters.size() > maxStringBytes)
        throw TripEncodingError(TripEncodingError::Kind::textTooLong,
            QStringLiteral("The text \u201C%1\u2026\u201D is too long for a trip file (%2 characters; at most %3).")
                .arg(text.left(40), QString::number(characters.size() / 4), QString::number(maxStringBytes / 4)));
    QByteArray out;
    out.reserve(2 + characters.size());
    appendU16BE(out, quint16(characters.size()));
    out.append(characters);
    return out;
}

QByteArray TripRecordEncoder::encodeCardinalArray(const std::vector<quint32>& values)
{
    return cardinalArrayValue(values, false);
}

QByteArray TripRecordEncoder::encodeRawCardinalArray(const std::vector<quint32>& values)
{
    return cardinalArrayValue(values, true);
}

QByteArray TripRecordEncoder::encodePosition(GarminDeviceType deviceType, double latitude, double longitude)
{
    // The XT3 keeps one more leading zero word than the earlier models.
    const int words = deviceType == GarminDeviceType::zumoXT3 ? 4 : 3;
    QByteArray out;
    out.reserve(4 + words * 4);
    appendU32BE(out, quint32(words * 4));
    // Two of the words are the coordinates and the rest are zero: the XT3 gets a length of 16 and
    // two zero words, other models 12 and one.
    for (int i = 0; i < words - 2; ++i)
        appendU32BE(out, 0);
    appendU32LE(out, Semicircles::fromDegrees(latitude).word);
    appendU32LE(out, Semicircles::fromDegrees(longitude).word);
    return out;
}

// Writes ten fixed records followed by the caller's extra ones. Each entry of extraRecords must be
// exactly one finished record, since the block header counts it as one.
QByteArray TripRecordEncoder::encodeLocation(const QString& name, bool isViaPoint, GarminDeviceType deviceType,
    const std::vector<QByteArray>& extraRecords, double latitude, double longitude)
{
    using namespace tripdatatype;
    auto cardinalValue = [](quint32 v) {
        QByteArray b;
        appendU32BE(b, v);
        return b;
    };
    const QByteArray falseByte(1, '\0');
    const QByteArray shapingCenter = encodeRecord(
        QStringLiteral("mShapingCenter"), cardinalArray, encodeRawCardinalArray({ 0x80000000u, 0x80000000u }));
    const QByteArray attr = encodeRecord(QStringLiteral("mAttr"), cardinal, cardinalValue(isViaPoint ? 0 : 1));
    const QByteArray isDFSPoint = encodeRecord(QStringLiteral("mIsDFSPoint"), boolean, falseByte);
    const QByteArray duration = encodeRecord(QStringLiteral("mDuration"), cardinal, cardinalValue(0xFFFFFFFFu));
    const QByteArray arrival = encodeRecord(QStringLiteral("mArrival"), cardinal, cardinalValue(0));
    const QByteArray position
        = encodeRecord(QStringLiteral("mScPosn"), cardinalArray, encodePosition(deviceType, latitude, longitude));
    const QByteArray address = encodeRecord(QStringLiteral("mAddress"), string, encodeString(QString()));
    const QByteArray travelapse = encodeRecord(QStringLiteral("mIsTravelapseDestination"), boolean, falseByte);
    const QByteArray shapingRadius
        = encodeRecord(QStringLiteral("mShapingRadius"), cardinal, cardinalValue(0x80000000u));
    const QByteArray nameRecord = encodeRecord(QStringLiteral("mName"), string, encodeString(name));

    QByteArray body;
    // Both branches hold the same ten records and differ only in order. Adding or removing one
    // means changing both, and the 10 used for the item count below.
    if (deviceType == GarminDeviceType::zumoXT3)
        body = isDFSPoint + travelapse + shapingRadius + shapingCenter + duration + arrival + position + attr + address
            + nameRecord;
    else
        body = shapingCenter + attr + isDFSPoint + duration + arrival + position + address + travelapse + shapingRadius
            + nameRecord;
    for (const QByteArray& extra : extraRecords)
        body.append(extra);
    // Keeps 10 plus the number of extra records within the 32-bit item count.
    if (extraRecords.size() > 0xFFFFFFFFu - 10)
        throw TripEncodingError(
            TripEncodingError::Kind::valueTooLarge, QStringLiteral("A location has too many records."));
    return block("LCTN", quint32(10 + extraRecords.size()), body);
}

// The fields before the address add up to 48 bytes, with the full coordinate words at 16 and 20;
// 484 address bytes complete the 532. The route reader uses these same offsets, so the layouts
// must change together.
QByteArray TripRecordEncoder::encodeRoutePoint(const QString& name, double latitude, double longitude)
{
    const quint32 lat = Semicircles::fromDegrees(latitude).word;
    const quint32 lon = Semicircles::fromDegrees(longitude).word;
    // Byte 0 is the lowest: for 0x12345678, k = 3 gives 0x12 and k = 1 gives 0x56.
    auto byteOf = [](quint32 v, int k) { return char((v >> (8 * k)) & 0xFF); };

    QByteArray out;
    out.reserve(routePointSize);
    out.append("\x00\x00\x01\x80", 4); // MapSegment
    out.append("\x00\xF0\xFF\xFF", 4); // RoadId
    out.append(char(3)); // PointType: route point
    // The navigator packs the upper bytes of both words ahead of the full words.
    const char packed[7]
        = { byteOf(lat, 3), byteOf(lon, 3), 0, byteOf(lat, 1), byteOf(lat, 2), byteOf(lon, 1), byteOf(lon, 2) };
    out.append(packed, 7);
    appendU32LE(out, lat);
    appendU32LE(out, lon);
    out.append("\x51\x59\x04\x69", 4); // UdbDirMagic
    out.append("\xFF\xFF", 2); // Time: none
    out.append(QByteArray(18, '\0'));
    // The address field is fixed-size: a longer name is cut at a whole character.
    out.append(utf32le(name).left(routePointAddressSize));
    // Pads to the fixed size: a five-character name leaves 532 - 68 = 464 zero bytes. A name of
    // 121 characters or more fills the field, leaving no padding and no terminating zero.
    out.append(QByteArray(routePointSize - out.size(), '\0'));
    return out;
}

QByteArray TripRecordEncoder::encodeRouteHandle(const std::vector<LocationData>& points, GarminDeviceType deviceType)
{
    // The point count is stored in 16 bits and would wrap beyond this limit.
    if (qsizetype(points.size()) > maxSegmentPoints)
        throw TripEncodingError(TripEncodingError::Kind::tooManyPoints,
            QStringLiteral("A route segment has %1 points; a trip file holds at most %2 points between two via points.")
                .arg(points.size())
                .arg(maxSegmentPoints));
    const int unknown3 = deviceType == GarminDeviceType::zumoXT3 ? 1452 : 1448;
    QByteArray blob;
    // Two points on an XT3 give 4 + 150 + 2 + 1452 + 1064 = 2672 bytes. The reader derives the
    // size of the block after the count from this total, so the parts must add up exactly.
    blob.reserve(4 + 150 + 2 + unknown3 + qsizetype(points.size()) * routePointSize);
    blob.append(QByteArray(4 + 150, '\0')); // CalcStatus 0: not calculated; Unknown2
    appendU16LE(blob, quint16(points.size()));
    blob.append(QByteArray(unknown3, '\0'));
    for (const LocationData& point : points)
        blob.append(encodeRoutePoint(point.name, point.coordinate.latitude, point.coordinate.longitude));

    QByteArray value;
    value.reserve(4 + blob.size());
    appendU32BE(value, quint32(blob.size()));
    value.append(blob);
    return encodeRecord(QStringLiteral("mUdbDataHndl"), tripdatatype::udbHandle, value);
}

// The item count is fixed at 1, so the argument must be a single handle record.
QByteArray TripRecordEncoder::encodeRouteContainer(const QByteArray& handleRecord)
{
    return block("\0\0\0\0", 1, handleRecord);
}

// Containers follow the order of the segments, and an empty segment still gets one with a point
// count of zero, so positions stay aligned with the input.
QByteArray TripRecordEncoder::encodeAllRoutes(
    const std::vector<std::vector<LocationData>>& segments, GarminDeviceType deviceType)
{
    QByteArray value;
    appendU32BE(value, quint32(segments.size()));
    for (const auto& segment : segments)
        value.append(encodeRouteContainer(encodeRouteHandle(segment, deviceType)));
    return encodeRecord(QStringLiteral("mAllRoutes"), tripdatatype::list, value);
}

// Each element is a datatype byte followed by its value, the two-byte layout that the
// route-preference patches compute their offsets from. Two items make 4 + 4 = 8 bytes.
QByteArray TripRecordEncoder::encodeByteList(const QByteArray& items)
{
    QByteArray out;
    out.reserve(4 + items.size() * 2);
    appendU32BE(out, quint32(items.size()));
    for (const char item : items) {
        out.append(char(tripdatatype::byte));
        out.append(item);
    }
    return out;
}

// Elements take five bytes here: the datatype and a big-endian float.
QByteArray TripRecordEncoder::encodeSingleList(const std::vector<float>& items)
{
    QByteArray out;
    out.reserve(4 + qsizetype(items.size()) * 5);
    appendU32BE(out, quint32(items.size()));
    for (const float item : items) {
        out.append(char(tripdatatype::single));
        appendFloatBE(out, item);
    }
    return out;
}

QByteArray TripRecordEncoder::encodeHeader(quint32 recordCount)
{
    // The explicit 9 keeps the zero bytes of the length placeholder, which patchSubLength() fills
    // in later.
    QByteArray out("TRPL\0\0\0\0\x0A", 9);
    appendU32BE(out, recordCount);
    return out;
}

void TripRecordEncoder::patchSubLength(QByteArray& file)
{
    requireU32Length(file.size() - 8, QStringLiteral("The trip file"));
    // The length leaves out the magic and the length word, so a 1000-byte file stores 992. An
    // array too short to hold both is left unchanged.
    if (file.size() >= 8)
        putU32BE(file, 4, quint32(file.size() - 8));
}

} // namespace wl
