/*
 * Serves ids from a buffer of 1024 random words, four per id, refilled once 256 ids are used; the
 * counter starts at the full batch, so the first call fills it.
 */
#include "platform/RandomUuids.h"

#include <QRandomGenerator>

namespace wl {

QUuid RandomUuids::next()
{
    if (m_used == batch) {
        QRandomGenerator::system()->fillRange(m_words.data(), m_words.size());
        m_used = 0;
    }
    const quint32* words = m_words.data() + 4 * m_used++;
    // The version (4, random) and the variant (RFC 4122) as createUuid sets them.
    const quint16 version = quint16((quint16(words[1]) & 0x0FFF) | 0x4000);
    // The top two bits become 10: 0xFF turns into 0xBF.
    const quint8 variant = quint8((quint8(words[2]) & 0x3F) | 0x80);
    return QUuid(words[0], quint16(words[1] >> 16), version, variant, quint8(words[2] >> 8), quint8(words[2] >> 16),
        quint8(words[2] >> 24), quint8(words[3]), quint8(words[3] >> 8), quint8(words[3] >> 16),
        quint8(words[3] >> 24));
}

} // namespace wl
