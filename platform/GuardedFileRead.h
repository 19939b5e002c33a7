#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <stdexcept>

namespace wl {

// Reading a file that a user or a navigator handed us. Such a path may name a FIFO, a
// socket, a device or a link to one of them: opening a FIFO waits for a writer and reading
// a device may never end, either of which holds the reading thread for good. These
// functions open regular files only, without ever waiting, and read no more than a limit.
//
// The type is checked before the open and again on the opened descriptor, so an entry
// swapped for a FIFO in between cannot block either. At most one byte past a limit is
// read, so a file that grows after its size was checked is still refused, never read whole.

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

// The reason given for a file above `maxSize` bytes.
QString fileTooLargeReason(qint64 maxSize);

// Opens the regular file at `path` for reading into `file` (which must be closed). Returns
// nothing on success, else the reason, with `file` left closed.
std::optional<QString> openRegularFile(QFile& file, const QString& path);

// The whole regular file at `path` when it holds at most `maxSize` bytes; otherwise nothing,
// with the reason in `error`.
std::optional<QByteArray> tryReadRegularFile(const QString& path, qint64 maxSize, QString& error);

// The whole regular file at `path` when it holds at most `maxSize` bytes; throws
// GuardedReadError otherwise.
QByteArray readRegularFile(const QString& path, qint64 maxSize);

// Copies the regular file at `source` to a new file at `destination` (never an existing one).
// Throws GuardedReadError when `source` cannot be read or, with a `maxSize` of 0 or more,
// holds more than `maxSize` bytes (the reason fileTooLargeReason gives, also for a file that
// grows past it while it is copied), or std::runtime_error naming `destination` when the
// copy cannot be written; a partly written copy is removed.
void copyRegularFile(const QString& source, const QString& destination, qint64 maxSize = -1);

} // namespace wl
