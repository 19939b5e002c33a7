#include "formats/gpi/GPIFileBuffer.h"

#include <QtGlobal>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wl {

namespace {

// Pages are given back in steps of this size: often enough that little of the file is
// held at any time, seldom enough that the calls cost nothing worth measuring.
constexpr qint64 releaseStep = 256 * 1024;

} // namespace

std::unique_ptr<GPIFileBuffer> GPIFileBuffer::read(QFile& file, qint64 maxSize)
{
    std::unique_ptr<GPIFileBuffer> buffer(new GPIFileBuffer);
    // A pipe or a device is read from where it stands: it cannot be sought.
    if (!file.isSequential() && !file.seek(0))
        return nullptr;
    const qint64 size = file.isSequential() ? 0 : file.size();
#if defined(Q_OS_UNIX) && defined(MADV_DONTNEED)
    if (size > 0) {
        // Anonymous pages of its own, so that they can be handed back one by one; a
        // mapping of the file itself would fault (SIGBUS) when the file is cut short
        // under the reader, as a navigator's volume that goes away does.
        void* mapping = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping != MAP_FAILED) {
            buffer->m_mapping = mapping;
            buffer->m_mappedSize = size;
            char* const data = static_cast<char*>(mapping);
            qint64 filled = 0;
            while (filled < size) {
                const qint64 got = file.read(data + filled, size - filled);
                if (got < 0)
                    return nullptr;
                if (got == 0)
                    break; // the file became shorter since its size was taken
                filled += got;
            }
            // A file that grew meanwhile is read as it was when its size was taken.
            buffer->m_bytes = QByteArray::fromRawData(data, qsizetype(filled));
            return buffer;
        }
    }
#endif
    // In pieces: a device or a file that keeps growing must not be read without end.
    constexpr qint64 pieceSize = qint64(1) << 20;
    for (;;) {
        const QByteArray piece = file.read(std::min(pieceSize, maxSize + 1 - qint64(buffer->m_bytes.size())));
        if (file.error() != QFileDevice::NoError)
            return nullptr;
        if (piece.isEmpty())
            return buffer;
        buffer->m_bytes.append(piece);
        if (qint64(buffer->m_bytes.size()) > maxSize)
            return buffer;
    }
}

GPIFileBuffer::~GPIFileBuffer()
{
#if defined(Q_OS_UNIX) && defined(MADV_DONTNEED)
    if (m_mapping)
        ::munmap(m_mapping, size_t(m_mappedSize));
#endif
}

void GPIFileBuffer::releaseBefore(qint64 offset)
{
#if defined(Q_OS_UNIX) && defined(MADV_DONTNEED)
    if (!m_mapping || offset - m_released < releaseStep)
        return;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    const qint64 end = std::min(offset, m_mappedSize) / page * page;
    if (end <= m_released)
        return;
    if (::madvise(static_cast<char*>(m_mapping) + m_released, size_t(end - m_released), MADV_DONTNEED) == 0)
        m_released = end;
#else
    Q_UNUSED(offset);
#endif
}

} // namespace wl
