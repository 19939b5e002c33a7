#pragma once

#include <QByteArray>
#include <QFile>

#include <limits>
#include <memory>

namespace wl {

// The bytes of a GPI file read whole into memory of its own, which the reader walking
// them front to back lets go of behind itself: the pages below a point the walk has
// passed go back to the system, so that the file and the points read from it are not
// held at the same time. Where the system cannot take pages back, they stay until the
// buffer goes.
//
// After releaseBefore(n) the first n bytes (rounded down to whole pages) read as zeros;
// only a reader that never looks back may call it.
class GPIFileBuffer {
public:
    // The bytes of `file` from its start; null when reading fails (the file's
    // errorString() says why). A file without a size to go by (sequential, or empty when its
    // size was taken, as a link to a device is) is read up to one byte past `maxSize` at most,
    // so that the caller can tell it is too large.
    static std::unique_ptr<GPIFileBuffer> read(QFile& file, qint64 maxSize = std::numeric_limits<qint64>::max() - 1);

    ~GPIFileBuffer();
    GPIFileBuffer(const GPIFileBuffer&) = delete;
    GPIFileBuffer& operator=(const GPIFileBuffer&) = delete;

    // The file's bytes, valid while the buffer lives.
    const QByteArray& bytes() const { return m_bytes; }
    void releaseBefore(qint64 offset);

private:
    GPIFileBuffer() = default;

    QByteArray m_bytes;
    void* m_mapping = nullptr; // the buffer's own pages, when it has them
    qint64 m_mappedSize = 0;
    qint64 m_released = 0;
};

} // namespace wl
