/*
 * Words the refusal of a download that is over its size limit, and copies a limit with the name
 * and size of one object filled in. The exception takes its what() text from message(), which
 * picks one of two sentences by whether a listed size is given.
 */
#include "mtp/MTPDownloadLimit.h"

namespace dravon {

namespace {

constexpr quint64 megabyte = 1024 * 1024;

// Whole megabytes where the size is one; "more than" the megabytes below it otherwise, so
// that a file one byte past a limit of 64 MB never reads as 64 MB.
QString sizeText(quint64 bytes)
{
    if (bytes < megabyte)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    // Gigabytes are tested first, because a whole gigabyte is also a whole number of megabytes:
    // 2147483648 gives "2 GB", 67108865 gives "more than 64 MB".
    constexpr quint64 gigabyte = 1024 * megabyte;
    if (bytes % gigabyte == 0)
        return QStringLiteral("%1 GB").arg(bytes / gigabyte);
    if (bytes % megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabyte);
    return QStringLiteral("more than %1 MB").arg(bytes / megabyte);
}

// A limit is always given exactly, so one that is not whole megabytes stays in bytes: 1572864
// reads "1572864 bytes". A whole gigabyte reads "1024 MB".
QString limitText(quint64 bytes)
{
    return bytes >= megabyte && bytes % megabyte == 0 ? QStringLiteral("%1 MB").arg(bytes / megabyte)
                                                       : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

MTPDownloadLimit MTPDownloadLimit::forFile(const MTPFile& file) const
{
    MTPDownloadLimit limit = *this;
    limit.fileName = file.name();
    limit.listedSize = file.size();
    return limit;
}

MTPDownloadLimit MTPDownloadLimit::forName(const QString& name) const
{
    MTPDownloadLimit limit = *this;
    limit.fileName = name;
    // Drops a size copied from another object, which would otherwise be judged as this one's.
    limit.listedSize.reset();
    return limit;
}

MTPDownloadTooLarge::MTPDownloadTooLarge(const MTPDownloadLimit& limit, std::optional<quint64> listedSize)
    : std::runtime_error(message(limit, listedSize).toStdString())
    , m_limit(limit)
    , m_listedSize(listedSize)
{
}

QString MTPDownloadTooLarge::message(const MTPDownloadLimit& limit, std::optional<quint64> listedSize)
{
    const QString kind = limit.kind.isEmpty() ? QStringLiteral("file") : limit.kind;
    const QString kinds = limit.kinds.isEmpty() ? QStringLiteral("files") : limit.kinds;
    const QString subject = QStringLiteral("The %1 \u201c%2\u201d").arg(kind, limit.fileName);
    const QString rule = QStringLiteral("%1 over %2 are not read.").arg(kinds, limitText(limit.maxBytes));
    if (listedSize)
        return QStringLiteral("%1 is %2; %3").arg(subject, sizeText(*listedSize), rule);
    return QStringLiteral("%1 grew past %2 while it was downloaded; %3")
        .arg(subject, limitText(limit.maxBytes), rule);
}

} // namespace dravon
