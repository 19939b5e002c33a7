#pragma once

#include "tests/support/HostileFiles.h"

#include <QBuffer>
#include <QImage>

namespace wl::test {

// Makes a sparse file of `size` bytes at `path` that begins with a valid 2 × 2 PNG picture:
// a reader that decodes it from its start sees a picture, however large the file is, so
// only a size limit refuses it. Fails the calling test when the system refuses.
inline void makeSparsePicture(const QString& path, qint64 size)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    makeSparseFile(path, size, png);
}

} // namespace wl::test
