/*
 * Creates a file exclusively, writes the bytes in a loop and counts the close as part of the
 * write. A failure after the open removes the file and returns a reason.
 */
#include "platform/NewFileWrite.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace wl {

std::optional<QString> writeNewFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails when the name already exists, so the unlink calls below are reached only once
    // this call has created the file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A full disk or a file size limit stops a write short without an error of its own.
            const QString reason = written < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                               : QStringLiteral("No space left to write the whole file.");
            ::close(fd);
            ::unlink(name.constData());
            return reason;
        }
        done += written;
    }
    // Some file systems report a delayed write error only here, so the file counts as written
    // after close succeeds.
    if (::close(fd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(name.constData());
        return reason;
    }
    return std::nullopt;
}

} // namespace wl
