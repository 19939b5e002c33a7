#include "platform/AtomicFileWrite.h"

#include "platform/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wl {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray& bytes, int& error)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The process's file creation mask, read without changing it: setting and restoring it
// would briefly give files created meanwhile by other threads the wrong permissions.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

} // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    // The path itself is replaced, whatever it is now: a symbolic link planted there is
    // swapped for the new file and never written through (it could point anywhere).
    const QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo targetInfo(target);
    struct stat present { };
    const bool exists = ::lstat(QFile::encodeName(target).constData(), &present) == 0;
    if (exists && S_ISDIR(present.st_mode))
        return QStringLiteral("Is a directory");

    const QByteArray targetBytes = QFile::encodeName(target);
    QByteArray temporary = QFile::encodeName(
        targetInfo.absolutePath() + u'/' + besideName(u"", targetInfo.fileName(), u".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError(errno);

    int error = 0;
    bool good = true;
    // A regular file keeps its permissions; anything else gets those of a new file.
    if (exists && S_ISREG(present.st_mode)) {
        if (::fchmod(fd, present.st_mode & 07777) != 0) {
            error = errno;
            good = false;
        }
    } else {
        if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
            error = errno;
            good = false;
        }
    }
    good = good && writeAll(fd, bytes, error);
    if (good && ::fsync(fd) != 0) {
        error = errno;
        good = false;
    }
    if (::close(fd) != 0 && good) {
        error = errno;
        good = false;
    }
    if (good && ::rename(temporary.constData(), targetBytes.constData()) != 0) {
        error = errno;
        good = false;
    }
    if (!good) {
        ::unlink(temporary.constData());
        return systemError(error);
    }
    // The rename itself must reach the disk before the caller treats the file as saved.
    const int folder = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

} // namespace wl
