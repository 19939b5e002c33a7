// The encoding primitives of GPIFileBuilder: records, texts, coordinates and the
// payloads of the address, contact and media records.

#include "formats/gpi/GPIFileBuilder.h"

#include "platform/LittleEndian.h"

#include <cmath>
#include <limits>

namespace wl {

namespace {

// Text lengths are stored in two bytes, so 65535 bytes is the most one text can hold.
constexpr qsizetype maxTextBytes = std::numeric_limits<quint16>::max();
constexpr qsizetype maxLength = std::numeric_limits<quint32>::max();

// Throws instead of narrowing, so a length field never holds a wrapped value that disagrees with
// the bytes after it.
quint32 checkedLength(qsizetype length)
{
    if (length > maxLength)
        throw GPIBuildError::recordTooLarge(length);
    return quint32(length);
}

// An unset field and an empty one count the same, so neither sets a mask bit in the payloads
// below.
bool hasText(const std::optional<QString>& field)
{
    return field && !field->isEmpty();
}

// The limit counts UTF-8 bytes, not characters: 40000 letters of two bytes each make 80000 bytes
// and are refused.
QByteArray utf8OfText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // A silently cut text would change a name on the navigator without anybody noticing.
    if (bytes.size() > maxTextBytes)
        throw GPIBuildError::textTooLong(text, bytes.size());
    return bytes;
}

} // namespace

// An empty extra part is treated like a missing one. With an extra part the record has two
// lengths, the total and then the main part's own, which marks where the extra part starts;
// without one it has a single length.
void GPIFileBuilder::writeRecord(
    QByteArray& buffer, quint16 type, quint16 flags, const QByteArray& main, const std::optional<QByteArray>& extra)
{
    appendUInt16LE(buffer, type);
    if (extra && !extra->isEmpty()) {
        // The check on the sum also covers the main part, which is why its length is cast
        // unchecked below.
        const quint32 total = checkedLength(main.size() + extra->size());
        appendUInt16LE(buffer, flags | flagHasExtraPart);
        appendUInt32LE(buffer, total);
        appendUInt32LE(buffer, quint32(main.size()));
        buffer.append(main);
        buffer.append(*extra);
    } else {
        appendUInt16LE(buffer, flags);
        appendUInt32LE(buffer, checkedLength(main.size()));
        buffer.append(main);
    }
}

// Maps a full circle onto 2^32 steps: 90 degrees gives 1073741824, and 180 gives 2^31, which wraps
// to the lowest negative value.
qint32 GPIFileBuilder::semicircles(double degrees)
{
    if (!std::isfinite(degrees))
        throw GPIBuildError::invalidCoordinate(degrees);
    constexpr double fullCircle = 4294967296.0; // 2^32
    double scaled = degrees * fullCircle / 360.0;
    // Only the low 32 bits are stored, so whole turns can go first for degrees so large
    // that the product overflows.
    if (!std::isfinite(scaled))
        scaled = std::fmod(degrees, 360.0) * fullCircle / 360.0;
    // Rounding comes before the remainder, so the result is a whole number below 2^32 in size.
    // Negative values are lifted by one circle because converting a negative double to an unsigned
    // integer is undefined.
    double low = std::fmod(std::round(scaled), fullCircle);
    if (low < 0)
        low += fullCircle;
    return qint32(quint32(low));
}

void GPIFileBuilder::writeCoordinate(QByteArray& buffer, double degrees)
{
    appendUInt32LE(buffer, quint32(semicircles(degrees)));
}

// The text is converted and checked before the first append, so a text that is too long leaves the
// buffer unchanged.
void GPIFileBuilder::writeLString(QByteArray& buffer, const QString& text)
{
    const QByteArray bytes = utf8OfText(text);
    // The outer length also covers the two tag bytes and the two-byte text length: a text of 4
    // bytes gives 8.
    appendUInt32LE(buffer, quint32(bytes.size() + 4));
    buffer.append("EN", 2);
    appendUInt16LE(buffer, quint16(bytes.size()));
    buffer.append(bytes);
}

void GPIFileBuilder::writePString(QByteArray& buffer, const QByteArray& bytes)
{
    if (bytes.size() > maxTextBytes)
        throw GPIBuildError::textTooLong(QString::fromUtf8(bytes.left(160)), bytes.size());
    appendUInt16LE(buffer, quint16(bytes.size()));
    buffer.append(bytes);
}

void GPIFileBuilder::writePString(QByteArray& buffer, const QString& text)
{
    const QByteArray bytes = utf8OfText(text);
    appendUInt16LE(buffer, quint16(bytes.size()));
    buffer.append(bytes);
}

// The fields carry no label of their own, so they must be appended in ascending bit order to match
// the mask. City and postal code alone give mask 1 + 8 = 9, with the city first. Without any text
// there is no payload.
std::optional<QByteArray> GPIFileBuilder::makeAddressPayload(const GPIPOIAddress& address)
{
    enum : quint16 { city = 1, country = 2, state = 4, postalCode = 8, street = 16, houseNumber = 32 };
    quint16 mask = 0;
    QByteArray fields;
    if (hasText(address.city)) {
        mask |= city;
        writeLString(fields, *address.city);
    }
    if (hasText(address.country)) {
        mask |= country;
        writeLString(fields, *address.country);
    }
    if (hasText(address.state)) {
        mask |= state;
        writeLString(fields, *address.state);
    }
    if (hasText(address.postalCode)) {
        mask |= postalCode;
        writePString(fields, *address.postalCode);
    }
    if (hasText(address.street)) {
        mask |= street;
        writeLString(fields, *address.street);
    }
    if (hasText(address.houseNumber)) {
        mask |= houseNumber;
        writePString(fields, *address.houseNumber);
    }
    if (mask == 0)
        return std::nullopt;
    QByteArray payload;
    appendUInt16LE(payload, mask);
    payload.append(fields);
    return payload;
}

std::optional<QByteArray> GPIFileBuilder::makeContactPayload(const GPIPOIContact& contact)
{
    // The position in this array is the mask bit, so reordering it changes the stored meaning:
    // phone and email give 1 + 8 = 9.
    const std::optional<QString>* fields[]
        = { &contact.phone, &contact.phone2, &contact.fax, &contact.email, &contact.link };
    quint16 mask = 0;
    QByteArray texts;
    for (int bit = 0; bit < 5; ++bit) {
        if (hasText(*fields[bit])) {
            mask |= quint16(1u << bit);
            writePString(texts, **fields[bit]);
        }
    }
    if (mask == 0)
        return std::nullopt;
    QByteArray payload;
    appendUInt16LE(payload, mask);
    payload.append(texts);
    return payload;
}

void GPIFileBuilder::writeMediaRecord(QByteArray& buffer, quint8 soundNumber, const QByteArray& mp3)
{
    QByteArray main;
    main.append(char(soundNumber));
    main.append(char(0x20));
    main.append(char(0x01));
    QByteArray extra;
    extra.reserve(mp3.size() + 10);
    // The 10 bytes are this length, the tag and the sound size (4 + 2 + 4), so 1000 bytes of sound
    // give 1010. The check also makes the plain cast of the size below lossless.
    appendUInt32LE(extra, checkedLength(mp3.size() + 10));
    extra.append("EN", 2);
    appendUInt32LE(extra, quint32(mp3.size()));
    extra.append(mp3);
    writeRecord(buffer, 18, 0, main, extra);
}

} // namespace wl
