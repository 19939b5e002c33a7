#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace wl {

// Reading a file that a user or a navigator handed us. Such a path may name a FIFO, a
// socket, a device or a link to one of them: opening a FIFO waits for a writer and reading
// a device may never end, either of which holds the reading thread for good. These
// functions open regular files only, without ever waiting, and read no more than a limit.
//
// The type is checked before the open and again on the opened descriptor, so an entry
// swapped for a FIFO in between cannot block either. The size is asked again before each
// piece that is read, and at most one byte past a limit is read: a file that grows while it
// is read is refused as soon as it passes the limit, never followed up to it or read whole.

// Why a file handed to us could not be read; what() names the file and the reason.
class GuardedReadError : public std::runtime_error {
public:
    GuardedReadError(QString path, QString reason);

    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

inline const QString notRegularFileReason = QStringLiteral("Not a regular file.");

// A file handed to us, with the folder that the user chose it from (a folder they picked, the
// library, a navigator's volume), where there is one. Links are followed only to a file inside
// that folder: a link in the library that leads to a device, to another user's file or to any
// other place out of it is refused with linkLeadsOutReason. The file is opened beneath that
// folder, so a folder on the way swapped for a link leading out between the look at the links
// and the open is refused too. Without a folder, links are followed wherever they lead (to a
// regular file only, as every read here asks).
struct GuardedPath {
    GuardedPath(QString path, QString inside = {})
        : path(std::move(path))
        , inside(std::move(inside))
    {
    }

    QString path;
    QString inside;
};

// The reason given for a file whose links lead out of the folder `inside`.
QString linkLeadsOutReason(const QString& inside);

// The reason given for a file above `maxSize` bytes.
QString fileTooLargeReason(qint64 maxSize);

// Why the entry at `path` would be refused by the reads below, asked of the file system
// without opening it (so without ever waiting): nothing when a link-followed regular file of
// at most `maxSize` bytes is there, else the reason. Quick enough for the GUI thread; the read
// itself must still go through the functions below, which ask again on the opened file.
std::optional<QString> regularFileRefusal(const GuardedPath& path, qint64 maxSize);

// Opens the regular file at `path` for reading into `file` (which must be closed). Returns
// nothing on success, else the reason, with `file` left closed.
std::optional<QString> openRegularFile(QFile& file, const GuardedPath& path);

// A regular file read as a stream, for readers that pull from a QIODevice: opened like
// openRegularFile, and read while it holds at most `maxSize` bytes. The size is asked again
// before every read, so a file that keeps growing fails a read as soon as it passes the
// limit, never followed for as long as it grows; refusal() then says why.
class GuardedFileStream : public QIODevice {
public:
    explicit GuardedFileStream(qint64 maxSize);
    ~GuardedFileStream() override;

    // Opens the regular file at `path` for reading; nothing on success, else the reason.
    std::optional<QString> openFile(const GuardedPath& path);
    // Why a read failed (too large, or the system's error), once one has.
    const std::optional<QString>& refusal() const { return m_refusal; }
    // The bytes handed out since the file was opened.
    qint64 bytesRead() const { return m_done; }

    bool isSequential() const override { return true; }
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_limit;
    qint64 m_done = 0;
    QFile m_file;
    std::optional<QString> m_refusal;
};

// Hands the regular file at `path` to `consume` in pieces of at most a megabyte, with the
// file's size when the piece was read, while the file holds at most `maxSize` bytes (any
// limit up to INT64_MAX). Returns nothing when the whole file was handed over, else the
// reason; what `consume` was given then is not the whole file. An exception thrown by
// `consume` ends the read and leaves the function.
std::optional<QString> readRegularFileInPieces(const GuardedPath& path, qint64 maxSize,
    const std::function<void(const QByteArray& piece, qint64 fileSize)>& consume);

// The whole regular file at `path` when it holds at most `maxSize` bytes; otherwise nothing,
// with the reason in `error`. The bytes never take much more memory than the file.
std::optional<QByteArray> tryReadRegularFile(const GuardedPath& path, qint64 maxSize, QString& error);

// The whole regular file at `path` when it holds at most `maxSize` bytes; throws
// GuardedReadError otherwise.
QByteArray readRegularFile(const GuardedPath& path, qint64 maxSize);

// Copies the regular file at `source` to a new file at `destination` (never an existing one)
// when it holds at most `maxSize` bytes. Throws GuardedReadError when `source` cannot be read
// or is larger, or std::runtime_error naming `destination` when the copy cannot be written; a
// partly written copy is removed. Run inside an EndableRead, it stops with CancelledError once
// the app ends, and removes what it wrote.
void copyRegularFile(const GuardedPath& source, const QString& destination, qint64 maxSize);

// The digest of the regular file at `path` when it holds at most `maxSize` bytes, read in
// pieces (never held whole); otherwise nothing, with the reason in `error`.
std::optional<QByteArray> tryHashRegularFile(
    const GuardedPath& path, QCryptographicHash::Algorithm algorithm, qint64 maxSize, QString& error);

} // namespace wl
