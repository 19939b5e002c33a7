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

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wl::test {

// Entries that a user or a navigator may hand over under a file's name but that must never
// be opened as one: reading any of them could hold the reading thread for good, or fail.
// A link leading out names a readable regular file, but one outside every folder a test
// makes: a reader told which folder its files lie in must not follow it there.
enum class HostileEntry { fifo, socket, linkToDevZero, folder, unreadable, linkLeadingOut };

// The folder, outside every test's own folders, that links leading out point into; removed
// when the test ends.
inline QString outsideEveryFolder()
{
    static const QTemporaryDir outside;
    return outside.path();
}

// Makes `kind` at `path`; fails the calling test when the system refuses. A link leading
// out points to a new file holding `content`. Use it through WL_MAKE_HOSTILE_ENTRY, which
// also skips the unreadable row where the test runs as root, whom no permission bit keeps
// out.
inline void makeHostileEntry(HostileEntry kind, const QString& path, const QByteArray& content = "<gpx/>")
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
inline QString hostileEntryReason(HostileEntry kind, const QString& inside = {})
{
    const bool linkOut = kind == HostileEntry::linkToDevZero || kind == HostileEntry::linkLeadingOut;
    if (linkOut && !inside.isEmpty())
        return linkLeadsOutReason(inside);
    switch (kind) {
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

// The rows of a table over every hostile entry, in a column named "entry".
inline void addHostileEntryRows(HostileRows rows = HostileRows::anywhere)
{
    QTest::addColumn<HostileEntry>("entry");
    QTest::newRow("FIFO") << HostileEntry::fifo;
    QTest::newRow("socket") << HostileEntry::socket;
    QTest::newRow("link to /dev/zero") << HostileEntry::linkToDevZero;
    QTest::newRow("folder") << HostileEntry::folder;
    QTest::newRow("unreadable file") << HostileEntry::unreadable;
    if (rows == HostileRows::insideAFolder)
        QTest::newRow("link leading out of the folder") << HostileEntry::linkLeadingOut;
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
