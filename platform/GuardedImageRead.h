#pragma once

// Pictures that a user or a navigator handed us, decoded from bytes read through
// GuardedFileRead and never from the path: an image reader given a path opens it itself, and
// a FIFO or a device under a picture's name would hold the decoding thread for good.
//
// Header only: the platform library stands on Qt Core alone, and only code that already
// links Qt Gui includes this.

#include "platform/GuardedFileRead.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <functional>
#include <optional>

namespace wl {

// The largest picture file of a point, a vehicle or a sheet that is read to be shown.
inline constexpr qint64 maxPictureFileSize = qint64(256) << 20;
// The largest symbol file (a PNG or a BMP of a few dozen pixels) that is read.
inline constexpr qint64 maxSymbolPictureFileSize = qint64(16) << 20;

inline const QString notAPictureReason = QStringLiteral("The file is not a picture that can be shown.");

// The picture in the regular file at `path` of at most `maxSize` bytes; otherwise nothing, with
// the reason in `error`. `prepare` may set up the reader (a scaled size, say) before it reads;
// the format is told from the bytes, whatever the file's name says. Reads the whole file, so
// call it off the GUI thread.
inline std::optional<QImage> tryReadImageFile(const GuardedPath& path, qint64 maxSize, QString& error,
    const std::function<void(QImageReader&)>& prepare = {})
{
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
    if (!bytes)
        return std::nullopt;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (prepare)
        prepare(reader);
    QImage image = reader.read();
    if (image.isNull()) {
        error = notAPictureReason;
        return std::nullopt;
    }
    return image;
}

inline std::optional<QImage> tryReadImageFile(const GuardedPath& path, qint64 maxSize)
{
    QString ignored;
    return tryReadImageFile(path, maxSize, ignored);
}

} // namespace wl
