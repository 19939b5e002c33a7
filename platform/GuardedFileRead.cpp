#include "platform/GuardedFileRead.h"

#include "platform/ApplicationEnd.h"
#include "platform/SafePath.h"
#include "platform/WindowThread.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

QString linkLeadsOutReason(const QString& inside)
{
    return QStringLiteral("It is a link to a place outside \u201c%1\u201d.").arg(QFileInfo(inside).fileName());
}

namespace {

// The path to open for `file`: the path itself, or, where the file must lie inside a folder,
// the path with every link resolved, which is then opened in place of the links so that none
// can be turned elsewhere between the check and the open. Nothing, with the reason in
// `refusal`, when the links lead out of the folder.
std::optional<QString> pathToOpen(const GuardedPath& file, QString& refusal)
{
    if (file.inside.isEmpty())
        return file.path;
    const QString resolved = resolveSymbolicLinks(file.path);
    if (!isInside(file.inside, resolved)) {
        refusal = linkLeadsOutReason(file.inside);
        return std::nullopt;
    }
    return resolved;
}

// The path of the file open at `descriptor`, as the kernel keeps it: where the open actually
// led, whatever the path named when it was opened. Nothing when the system does not say.
std::optional<QString> openedPath(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(qsizetype(length));
    return QFile::decodeName(target);
}

// Opens `resolved`, a path inside the folder `inside` with every link resolved, for reading
// without waiting. The links were resolved before the open, so a folder on the way may have
// been swapped for a link leading out since: the open is made beneath `inside`, where the
// kernel refuses any step out of it (EXDEV), and links that stay inside are still followed.
// A kernel without such opens gets a plain open, and where it led is asked of the opened
// file. Returns the descriptor, or -1 with errno set (EXDEV for a way out of `inside`).
int openBeneath(const QString& inside, const QString& resolved)
{
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const QString base = resolveSymbolicLinks(inside);
    const QString relative = QDir(base).relativeFilePath(resolved);
    if (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..")
        || QDir::isAbsolutePath(relative)) {
        errno = EXDEV;
        return -1;
    }
    const int folder = ::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    open_how how {};
    how.flags = flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int descriptor = int(::syscall(SYS_openat2, folder, QFile::encodeName(relative).constData(), &how, sizeof how));
    const int error = errno;
    ::close(folder);
    if (descriptor >= 0 || (error != ENOSYS && error != EPERM)) {
        errno = error;
        return descriptor;
    }
    descriptor = ::open(QFile::encodeName(resolved).constData(), flags);
    if (descriptor < 0)
        return -1;
    const std::optional<QString> opened = openedPath(descriptor);
    if (!opened || !isInside(base, *opened)) {
        ::close(descriptor);
        errno = EXDEV;
        return -1;
    }
    return descriptor;
}

} // namespace

std::optional<QString> regularFileRefusal(const GuardedPath& file, qint64 maxSize)
{
    QString refusal;
    const std::optional<QString> path = pathToOpen(file, refusal);
    if (!path)
        return refusal;
    struct stat facts { };
    if (::stat(QFile::encodeName(*path).constData(), &facts) != 0)
        return qt_error_string(errno);
    if (S_ISDIR(facts.st_mode))
        return qt_error_string(EISDIR);
    if (!S_ISREG(facts.st_mode))
        return notRegularFileReason;
    if (::access(QFile::encodeName(*path).constData(), R_OK) != 0)
        return qt_error_string(errno);
    if (facts.st_size > maxSize)
        return fileTooLargeReason(maxSize);
    return std::nullopt;
}

std::optional<QString> openRegularFile(QFile& file, const GuardedPath& guarded)
{
    reportReadOnWindowThread(guarded.path);
    QString refusal;
    const std::optional<QString> resolved = pathToOpen(guarded, refusal);
    if (!resolved)
        return refusal;
    const QString& path = *resolved;
    // Asked first so that a folder gets its own plain reason; a link is followed, so a link
    // to a FIFO or a device is refused like the FIFO or the device.
    const QFileInfo info(path);
    if (info.isDir())
        return qt_error_string(EISDIR);
    if (info.exists() && !info.isFile())
        return notRegularFileReason;
    const int descriptor = guarded.inside.isEmpty()
        ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
        : openBeneath(guarded.inside, path);
    if (descriptor < 0 && errno == EXDEV && !guarded.inside.isEmpty())
        return linkLeadsOutReason(guarded.inside);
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

GuardedFileStream::GuardedFileStream(qint64 maxSize)
    : m_limit(maxSize)
{
}

GuardedFileStream::~GuardedFileStream() = default;

std::optional<QString> GuardedFileStream::openFile(const GuardedPath& path)
{
    if (std::optional<QString> refused = openRegularFile(m_file, path))
        return refused;
    m_done = 0;
    m_refusal.reset();
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return std::nullopt;
}

void GuardedFileStream::close()
{
    QIODevice::close();
    m_file.close();
}

qint64 GuardedFileStream::readData(char* data, qint64 maxSize)
{
    if (m_refusal)
        return -1;
    const auto refuse = [this](QString reason) {
        setErrorString(reason);
        m_refusal = std::move(reason);
        return qint64(-1);
    };
    struct stat facts { };
    if (::fstat(m_file.handle(), &facts) != 0)
        return refuse(qt_error_string(errno));
    if (facts.st_size > m_limit)
        return refuse(fileTooLargeReason(m_limit));
    // At most one byte past the limit is asked for: enough to tell a file that grew past it.
    const qint64 wanted = m_limit - m_done < maxSize ? m_limit - m_done + 1 : maxSize;
    ssize_t got = 0;
    do
        got = ::read(m_file.handle(), data, size_t(wanted));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return refuse(qt_error_string(errno));
    if (got > m_limit - m_done)
        return refuse(fileTooLargeReason(m_limit));
    m_done += got;
    return got;
}

std::optional<QString> readRegularFileInPieces(const GuardedPath& path, qint64 maxSize,
    const std::function<void(const QByteArray& piece, qint64 fileSize)>& consume)
{
    QFile file;
    if (const std::optional<QString> refusal = openRegularFile(file, path))
        return refusal;
    const int descriptor = file.handle();
    constexpr qint64 pieceSize = qint64(1) << 20;
    qint64 done = 0;
    QByteArray piece;
    for (;;) {
        // Asked before every piece: a file that keeps growing is refused as soon as it is
        // larger than the limit, not once that many bytes have been read and kept.
        struct stat facts { };
        if (::fstat(descriptor, &facts) != 0)
            return qt_error_string(errno);
        const qint64 size = facts.st_size;
        if (size > maxSize)
            return fileTooLargeReason(maxSize);
        // Past the size just seen, one byte tells a file that has ended from one that grew.
        const qint64 wanted = size > done ? std::min(size - done, pieceSize) : 1;
        piece.resize(qsizetype(wanted));
        ssize_t got = 0;
        do
            got = ::read(descriptor, piece.data(), size_t(wanted));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return qt_error_string(errno);
        if (got == 0)
            return std::nullopt;
        // Written as a subtraction: done never passes the limit, so this cannot overflow,
        // not even for a limit of INT64_MAX.
        if (got > maxSize - done)
            return fileTooLargeReason(maxSize);
        piece.truncate(qsizetype(got));
        done += got;
        consume(piece, std::max(size, done));
    }
}

std::optional<QByteArray> tryReadRegularFile(const GuardedPath& path, qint64 maxSize, QString& error)
{
    QByteArray bytes;
    auto keep = [&bytes, maxSize](const QByteArray& piece, qint64 fileSize) {
        const qint64 needed = qint64(bytes.size()) + piece.size();
        if (needed > bytes.capacity()) {
            // Room for the whole file as far as its size is known; a file that grew past that
            // gets twice the room, but never room for more than the limit.
            qint64 room = std::max(needed, fileSize);
            if (room < 2 * qint64(bytes.capacity()))
                room = std::max(needed, std::min(2 * qint64(bytes.capacity()), maxSize));
            bytes.reserve(qsizetype(room));
        }
        bytes.append(piece);
    };
    if (std::optional<QString> refusal = readRegularFileInPieces(path, maxSize, keep)) {
        error = std::move(*refusal);
        return std::nullopt;
    }
    return bytes;
}

QByteArray readRegularFile(const GuardedPath& path, qint64 maxSize)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
    if (!bytes)
        throw GuardedReadError(path.path, error);
    return std::move(*bytes);
}

std::optional<QByteArray> tryHashRegularFile(
    const GuardedPath& path, QCryptographicHash::Algorithm algorithm, qint64 maxSize, QString& error)
{
    QCryptographicHash hash(algorithm);
    auto add = [&hash](const QByteArray& piece, qint64) { hash.addData(piece); };
    if (std::optional<QString> refusal = readRegularFileInPieces(path, maxSize, add)) {
        error = std::move(*refusal);
        return std::nullopt;
    }
    return hash.result();
}

void copyRegularFile(const GuardedPath& source, const QString& destination, qint64 maxSize)
{
    auto notWritten = [&destination](const QString& reason) {
        return std::runtime_error(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be written: %2")
                                      .arg(destination, reason)
                                      .toStdString());
    };
    QFile output(destination);
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw notWritten(output.errorString());
    // Thrown out of the read, so that a copy that cannot be written stops reading at once.
    struct NotWritten {
        QString reason;
    };
    auto write = [&output](const QByteArray& piece, qint64) {
        // A copy that no one waits for once the app ends (one run inside an EndableRead)
        // stops there; the part written is removed below, and the source is left as it was.
        stopIfApplicationEnds();
        if (output.write(piece) != piece.size())
            throw NotWritten { output.errorString() };
    };
    try {
        if (const std::optional<QString> refusal = readRegularFileInPieces(source, maxSize, write)) {
            output.close();
            QFile::remove(destination);
            throw GuardedReadError(source.path, *refusal);
        }
        if (!output.flush())
            throw NotWritten { output.errorString() };
        output.close();
        if (output.error() != QFileDevice::NoError)
            throw NotWritten { output.errorString() };
    } catch (const NotWritten& failure) {
        output.close();
        QFile::remove(destination);
        throw notWritten(failure.reason);
    } catch (...) {
        // Stopped at the end, or anything else thrown out of the read: no part copy stays.
        if (output.isOpen()) {
            output.close();
            QFile::remove(destination);
        }
        throw;
    }
}

} // namespace wl
