#pragma once

#include "tests/support/HostileFiles.h"

#include <QBuffer>
#include <QImage>

namespace wl::test {

// A picture of `size` in one colour, encoded in `format` ("PNG", "JPEG"), as a file or a
// record would hold it.
inline QByteArray encodedPicture(
    QSize size, const QColor& colour, const char* format = "PNG", QImage::Format pixels = QImage::Format_ARGB32)
{
    QImage picture(size, pixels);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A PNG picture of `side` × `side` pixels in one colour.
inline QByteArray pngBytes(int side = 2, const QColor& colour = Qt::red)
{
    return encodedPicture(QSize(side, side), colour);
}

// Makes a sparse file of `size` bytes at `path` that begins with a valid 2 × 2 PNG picture:
// a reader that decodes it from its start sees a picture, however large the file is, so
// only a size limit refuses it. Fails the calling test when the system refuses.
inline void makeSparsePicture(const QString& path, qint64 size)
{
    const QByteArray png = pngBytes(2, Qt::blue);
    QVERIFY(!png.isEmpty());
    makeSparseFile(path, size, png);
}

} // namespace wl::test
