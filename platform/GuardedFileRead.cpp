#include "platform/GuardedFileRead.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wl {

GuardedReadError::GuardedReadError(QString path, QString reason)
    : std::runtime_error(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read: %2")
                             .arg(QFileInfo(path).fileName(), reason)
                             .toStdString())
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

QString fileTooLargeReason(qint64 maxSize)
{
    constexpr qint64 megabyte = 1024 * 1024;
    if (maxSize >= megabyte && maxSize % megabyte == 0)
        return QStringLiteral("The file is too large: it holds more than %1 MB.").arg(maxSize / megabyte);
    return QStringLiteral("The file is too large: it holds more than %1 bytes.").arg(maxSize);
}

std::optional<QString> openRegularFile(QFile& file, const QString& path)
{
    // Asked first so that a folder gets its own plain reason; a link is followed, so a link
    // to a FIFO or a device is refused like the FIFO or the device.
    const QFileInfo info(path);
    if (info.isDir())
        return qt_error_string(EISDIR);
    if (info.exists() && !info.isFile())
        return notRegularFileReason;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return qt_error_string(errno);
    struct stat facts { };
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(descriptor);
        return notRegularFileReason;
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QByteArray> tryReadRegularFile(const QString& path, qint64 maxSize, QString& error)
{
    QFile file;
    if (const std::optional<QString> refusal = openRegularFile(file, path)) {
        error = *refusal;
        return std::nullopt;
    }
    if (file.size() > maxSize) {
        error = fileTooLargeReason(maxSize);
        return std::nullopt;
    }
    // In pieces no larger than what is left of the file: a read asks for its whole length
    // in memory at once, and the limit may be a gigabyte.
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    for (;;) {
        const qint64 room = maxSize + 1 - bytes.size();
        const qint64 left = std::max<qint64>(file.size() - bytes.size(), 0) + 1;
        const QByteArray piece = file.read(std::min({ room, left, qint64(1) << 20 }));
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > maxSize)
            break;
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > maxSize) {
        error = fileTooLargeReason(maxSize);
        return std::nullopt;
    }
    return bytes;
}

QByteArray readRegularFile(const QString& path, qint64 maxSize)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
    if (!bytes)
        throw GuardedReadError(path, error);
    return std::move(*bytes);
}

void copyRegularFile(const QString& source, const QString& destination, qint64 maxSize)
{
    QFile input;
    if (const std::optional<QString> refusal = openRegularFile(input, source))
        throw GuardedReadError(source, *refusal);
    const bool limited = maxSize >= 0;
    if (limited && input.size() > maxSize)
        throw GuardedReadError(source, fileTooLargeReason(maxSize));
    QFile output(destination);
    auto notWritten = [&destination](const QString& reason) {
        return std::runtime_error(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be written: %2")
                                      .arg(destination, reason)
                                      .toStdString());
    };
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw notWritten(output.errorString());
    auto fail = [&](bool reading, const QString& reason) {
        output.close();
        QFile::remove(destination);
        if (reading)
            throw GuardedReadError(source, reason);
        throw notWritten(reason);
    };
    constexpr qint64 chunk = 1 << 20;
    qint64 copied = 0;
    for (;;) {
        const QByteArray bytes = input.read(chunk);
        if (input.error() != QFileDevice::NoError)
            fail(true, input.errorString());
        if (bytes.isEmpty())
            break;
        copied += bytes.size();
        if (limited && copied > maxSize)
            fail(true, fileTooLargeReason(maxSize));
        if (output.write(bytes) != bytes.size())
            fail(false, output.errorString());
    }
    if (!output.flush())
        fail(false, output.errorString());
    output.close();
    if (output.error() != QFileDevice::NoError)
        fail(false, output.errorString());
}

} // namespace wl
