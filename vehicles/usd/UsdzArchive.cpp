/*
 * Indexes the stored files of a zip package held in memory and hands out their bytes. The
 * constructor finds the end record at the tail, walks the directory it points to and checks each
 * entry against its local header, throwing on the first problem. What passes becomes a name,
 * offset and size in m_entries, which read() searches and data() cuts from m_bytes without
 * checking again.
 */
#include "vehicles/usd/UsdzArchive.h"

#include "vehicles/usd/UsdReadError.h"

namespace wl::usd {

namespace {

// Zip numbers are little-endian; the quint8 step keeps bytes of 0x80 and above from
// sign-extending. Callers make sure the bytes exist.
quint32 u16(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}

quint32 u32(const QByteArray& bytes, qsizetype at)
{
    return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

[[noreturn]] void damaged(const std::string& what)
{
    throw UsdReadError("The model package is damaged: " + what + ".");
}

} // namespace

UsdzArchive::UsdzArchive(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    const qsizetype size = m_bytes.size();
    constexpr qsizetype endRecordSize = 22;
    if (size < endRecordSize)
        damaged("it is too short to be a zip archive");
    // The end record sits in the last 22 bytes plus a comment of at most 65,535 bytes.
    qsizetype end = -1;
    // Searching backwards, a signature counts only if its comment length ends exactly at the end
    // of the file: in 100 bytes with an 8-byte comment, 70 + 22 + 8 = 100 matches.
    for (qsizetype at = size - endRecordSize; at >= 0 && at >= size - endRecordSize - 0xFFFF; --at) {
        if (u32(m_bytes, at) == 0x06054b50 && at + endRecordSize + qsizetype(u16(m_bytes, at + 20)) == size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        damaged("its zip directory is missing");
    const quint32 count = u16(m_bytes, end + 10);
    const qsizetype directorySize = u32(m_bytes, end + 12);
    const qsizetype directoryOffset = u32(m_bytes, end + 16);
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF)
        throw UsdReadError("The model package uses the zip64 extension, which is not supported.");
    // The offset is tested first, so the subtraction cannot go negative.
    if (directoryOffset > end || directorySize > end - directoryOffset)
        damaged("its zip directory lies outside the file");
    if (count == 0)
        damaged("it holds no files");
    qsizetype at = directoryOffset;
    const qsizetype directoryEnd = directoryOffset + directorySize;
    for (quint32 i = 0; i < count; ++i) {
        if (directoryEnd - at < 46 || u32(m_bytes, at) != 0x02014b50)
            damaged("an entry of its zip directory is cut short");
        const quint32 flags = u16(m_bytes, at + 8);
        const quint32 method = u16(m_bytes, at + 10);
        const qsizetype compressedSize = u32(m_bytes, at + 20);
        const qsizetype uncompressedSize = u32(m_bytes, at + 24);
        const qsizetype nameLength = u16(m_bytes, at + 28);
        const qsizetype extraLength = u16(m_bytes, at + 30);
        const qsizetype commentLength = u16(m_bytes, at + 32);
        const qsizetype localOffset = u32(m_bytes, at + 42);
        if (directoryEnd - at - 46 < nameLength + extraLength + commentLength)
            damaged("an entry of its zip directory is cut short");
        std::string name(m_bytes.constData() + at + 46, size_t(nameLength));
        // Moves to the next entry now, so the continue below cannot stay on this one.
        at += 46 + nameLength + extraLength + commentLength;
        if (flags & 0x1)
            throw UsdReadError("The model package holds an encrypted file (" + name + "), which cannot be read.");
        if (method != 0)
            throw UsdReadError("The model package holds a compressed file (" + name
                + "); only packages with uncompressed files can be read.");
        if (compressedSize == 0xFFFFFFFF || uncompressedSize == 0xFFFFFFFF || localOffset == 0xFFFFFFFF)
            throw UsdReadError("The model package uses the zip64 extension, which is not supported.");
        if (compressedSize != uncompressedSize)
            damaged("the sizes of " + name + " do not agree");
        if (localOffset > directoryOffset || directoryOffset - localOffset < 30
            || u32(m_bytes, localOffset) != 0x04034b50)
            damaged("the file " + name + " does not start where its directory says");
        // The local header has its own name and extra lengths, so the data start is taken from
        // these: offset 0, name 10 and extra 24 give 64.
        const qsizetype localName = u16(m_bytes, localOffset + 26);
        const qsizetype localExtra = u16(m_bytes, localOffset + 28);
        const qsizetype dataOffset = localOffset + 30 + localName + localExtra;
        if (dataOffset > directoryOffset || compressedSize > directoryOffset - dataOffset)
            damaged("the file " + name + " runs past the end of the package");
        // Folders and nameless entries are checked like the rest but not listed, so m_entries can
        // end up empty with a nonzero count.
        if (name.empty() || name.back() == '/')
            continue;
        m_entries.push_back({ name, dataOffset, compressedSize });
    }
    if (m_entries.empty())
        damaged("it holds no files");
}

std::optional<QByteArray> UsdzArchive::read(const std::string& name) const
{
    std::string wanted = name;
    // Strips repeated prefixes, so "././a.png" finds "a.png"; with duplicate names the first entry
    // wins.
    while (wanted.rfind("./", 0) == 0)
        wanted.erase(0, 2);
    for (const Entry& entry : m_entries) {
        if (entry.name == wanted)
            return data(entry);
    }
    return std::nullopt;
}

QByteArray UsdzArchive::data(const Entry& entry) const
{
    // The entry must come from this archive, since only the constructor checked its range.
    return m_bytes.mid(entry.offset, entry.size);
}

} // namespace wl::usd
