#pragma once

#include "platform/GuardedFileRead.h"
#include "tests/support/FifoWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wl::test {

// Entries that a user or a navigator may hand over under a file's name but that must never
// be opened as one: reading any of them could hold the reading thread for good, or fail.
// A link leading out names a readable regular file, but one outside every folder a test
// makes: a reader told which folder its files lie in must not follow it there.
// A link to /dev/urandom is a device that never ends and never repeats. A growing file is a
// regular file at a reader's limit that grows far past it once it is opened and while it is
// read: a reader that takes its size once and reads on, or reads to its end, follows it.
enum class HostileEntry { fifo, socket, linkToDevZero, folder, unreadable, linkLeadingOut, linkToDevUrandom, growing };

// The folder, outside every test's own folders, that links leading out point into; removed
// when the test ends.
inline QString outsideEveryFolder()
{
    static const QTemporaryDir outside;
    return outside.path();
}

// Grows the file at `path` while this process reads it: each time the file is opened or read
// (as inotify tells), it grows by 64 MB, sparse, until it holds a gigabyte more than `limit`.
// Ends when the file goes, or at the end of the process.
class FileGrower {
public:
    FileGrower(const QString& path, qint64 limit)
        : m_limit(limit)
    {
        const QByteArray name = QFile::encodeName(path);
        // Opened before the watch, so that this open is not taken for a reader's.
        m_file = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        m_watch = ::inotify_init1(IN_CLOEXEC);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        const bool watched
            = m_file >= 0 && m_watch >= 0 && ::inotify_add_watch(m_watch, name.constData(), IN_OPEN | IN_ACCESS) >= 0;
        if (watched && m_stop >= 0)
            m_thread = std::thread([this] { grow(); });
    }
    ~FileGrower()
    {
        if (m_thread.joinable()) {
            const quint64 one = 1;
            (void)!::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        for (const int descriptor : { m_file, m_watch, m_stop })
            if (descriptor >= 0)
                ::close(descriptor);
    }
    FileGrower(const FileGrower&) = delete;
    FileGrower& operator=(const FileGrower&) = delete;

    bool isGrowing() const { return m_thread.joinable(); }

private:
    void grow()
    {
        alignas(inotify_event) char events[4096];
        for (;;) {
            pollfd waits[2] = { { m_watch, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            if (waits[1].revents)
                return;
            const ssize_t got = ::read(m_watch, events, sizeof events);
            if (got <= 0)
                continue;
            bool read = false;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_IGNORED)
                    return;
                read = read || (event->mask & (IN_OPEN | IN_ACCESS));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            struct stat facts { };
            if (read && ::fstat(m_file, &facts) == 0 && facts.st_size < m_limit + (qint64(1) << 30))
                (void)!::ftruncate(m_file, facts.st_size + (qint64(64) << 20));
        }
    }

    qint64 m_limit;
    int m_file = -1;
    int m_watch = -1;
    int m_stop = -1;
    std::thread m_thread;
};

// The growers of the process's growing files, each kept until the process ends.
inline std::vector<std::unique_ptr<FileGrower>>& fileGrowers()
{
    static std::vector<std::unique_ptr<FileGrower>> growers;
    return growers;
}

// Makes `kind` at `path`; fails the calling test when the system refuses. A link leading
// out points to a new file holding `content`; a growing file begins with `content` and holds
// `limit` bytes (the reader's limit) until it is read. Use it through WL_MAKE_HOSTILE_ENTRY,
// which also skips the unreadable row where the test runs as root, whom no permission bit
// keeps out.
inline void makeHostileEntry(
    HostileEntry kind, const QString& path, const QByteArray& content = "<gpx/>", qint64 limit = 0)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case HostileEntry::fifo:
        QVERIFY2(::mkfifo(name.constData(), 0600) == 0, "mkfifo failed");
        return;
    case HostileEntry::socket: {
        // A socket's address holds 108 bytes, less than the path of a file in a deep
        // temporary folder. It is bound through the folder's descriptor instead, whose name
        // is short wherever the folder lies.
        const QFileInfo entry(path);
        const int folder = ::open(QFile::encodeName(entry.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY2(folder >= 0, "the socket's folder cannot be opened");
        const QByteArray shortName
            = "/proc/self/fd/" + QByteArray::number(folder) + '/' + QFile::encodeName(entry.fileName());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const bool fits = size_t(shortName.size()) < sizeof(address.sun_path);
        if (fits)
            std::memcpy(address.sun_path, shortName.constData(), size_t(shortName.size()));
        const int descriptor = fits ? ::socket(AF_UNIX, SOCK_STREAM, 0) : -1;
        const int bound
            = descriptor >= 0 ? ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) : -1;
        if (descriptor >= 0)
            ::close(descriptor);
        ::close(folder);
        QVERIFY2(fits, "the socket's own name is too long");
        QVERIFY2(bound == 0, "bind failed");
        return;
    }
    case HostileEntry::linkToDevZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        return;
    case HostileEntry::linkToDevUrandom:
        QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), path));
        return;
    case HostileEntry::growing: {
        QVERIFY2(limit >= content.size(), "a growing file needs the reader's limit");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        QVERIFY(file.resize(limit));
        file.close();
        fileGrowers().push_back(std::make_unique<FileGrower>(path, limit));
        QVERIFY2(fileGrowers().back()->isGrowing(), "the file cannot be watched");
        return;
    }
    case HostileEntry::folder:
        QVERIFY(QDir().mkpath(path));
        return;
    case HostileEntry::unreadable: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<gpx/>");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
        return;
    }
    case HostileEntry::linkLeadingOut: {
        static int made = 0;
        const QString target
            = QDir(outsideEveryFolder()).filePath(QString::number(++made) + u'-' + QFileInfo(path).fileName());
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        QVERIFY(QFile::link(target, path));
        return;
    }
    }
}

// A watch on the FIFO at `path` when `kind` is one (see FifoWatch), else none.
inline std::unique_ptr<FifoWatch> watchHostileEntry(HostileEntry kind, const QString& path)
{
    return kind == HostileEntry::fifo ? std::make_unique<FifoWatch>(path) : nullptr;
}

// The reason a guarded read gives for `kind`; for a reader that keeps to the folder `inside`,
// a link that leads out of it (to /dev/zero too) is refused for that before its target is
// asked.
inline QString hostileEntryReason(HostileEntry kind, const QString& inside = {}, qint64 limit = 0)
{
    const bool linkOut = kind == HostileEntry::linkToDevZero || kind == HostileEntry::linkToDevUrandom
        || kind == HostileEntry::linkLeadingOut;
    if (linkOut && !inside.isEmpty())
        return linkLeadsOutReason(inside);
    switch (kind) {
    case HostileEntry::growing:
        return fileTooLargeReason(limit);
    case HostileEntry::folder:
        return qt_error_string(EISDIR);
    case HostileEntry::unreadable:
        return qt_error_string(EACCES);
    default:
        return QStringLiteral("Not a regular file.");
    }
}

// Which rows a table of hostile entries holds: a reader that keeps to a folder also gets a
// link leading out of it to a regular file.
enum class HostileRows { anywhere, insideAFolder };

// The rows of a table over every hostile entry, in a column named "entry". Given the limit of
// a reader (which makeHostileEntry and hostileEntryReason are then given too), the table also
// holds a link to /dev/urandom and a file that grows past that limit while it is read.
inline void addHostileEntryRows(HostileRows rows = HostileRows::anywhere, qint64 readerLimit = 0)
{
    QTest::addColumn<HostileEntry>("entry");
    QTest::newRow("FIFO") << HostileEntry::fifo;
    QTest::newRow("socket") << HostileEntry::socket;
    QTest::newRow("link to /dev/zero") << HostileEntry::linkToDevZero;
    QTest::newRow("folder") << HostileEntry::folder;
    QTest::newRow("unreadable file") << HostileEntry::unreadable;
    if (rows == HostileRows::insideAFolder)
        QTest::newRow("link leading out of the folder") << HostileEntry::linkLeadingOut;
    if (readerLimit > 0) {
        QTest::newRow("link to /dev/urandom") << HostileEntry::linkToDevUrandom;
        QTest::newRow("file growing while it is read") << HostileEntry::growing;
    }
}

// Makes a sparse file of `size` bytes at `path` that begins with `head`: it takes next to no
// room on disk, however large it is. Fails the calling test when the system refuses.
inline void makeSparseFile(const QString& path, qint64 size, const QByteArray& head = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(head), qint64(head.size()));
    QVERIFY(file.resize(size));
}

// A file the size of the larger rows of addSizeRows is refused by its size, never read; the
// row at the limit is read whole (and written on by some readers), so it is offered only
// for limits of this size or less.
inline constexpr qint64 largestReadSizeRow = qint64(64) << 20;

// The rows of a table over file sizes around a reader's limit `maxSize`, in columns "size"
// and "fits": the limit itself (read, for limits up to largestReadSizeRow), one byte past it
// and 3 GB (both refused with fileTooLargeReason(maxSize)). Make the files with
// makeSparseFile.
inline void addSizeRows(qint64 maxSize)
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fits");
    if (maxSize <= largestReadSizeRow)
        QTest::newRow("at the limit") << maxSize << true;
    QTest::newRow("one byte past the limit") << maxSize + 1 << false;
    QTest::newRow("3 GB") << (qint64(3) << 30) << false;
}

} // namespace wl::test

#define WL_MAKE_HOSTILE_ENTRY(kind, ...)                                                                               \
    do {                                                                                                               \
        if ((kind) == wl::test::HostileEntry::unreadable && ::geteuid() == 0)                                          \
            QSKIP("Runs as root, whom a file without read permission does not keep out.");                             \
        wl::test::makeHostileEntry((kind), __VA_ARGS__);                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

Q_DECLARE_METATYPE(wl::test::HostileEntry)
