/*
 * Turns the bytes of a text into a QString, with a code page number as the hint to their encoding.
 * decode() tries ASCII, then UTF-8, then the converter opened by the constructor. Converter and
 * buffers are reused between calls, so one object must not decode on two threads at once.
 */
#include "formats/gpi/GPITextDecoder.h"

#include <iconv.h>

namespace wl {

namespace {

iconv_t invalidIconv()
{
    return reinterpret_cast<iconv_t>(-1);
}

} // namespace

GPITextDecoder::GPITextDecoder(quint16 codePage)
{
    if (codePage >= 1250 && codePage <= 1254) {
        m_encodingName = QStringLiteral("windows-%1").arg(codePage);
        const QByteArray name = QByteArray("CP") + QByteArray::number(codePage);
        iconv_t handle = iconv_open("UTF-8", name.constData());
        // If iconv lacks the code page, the handle stays unset and fromCodePage() gives nothing.
        if (handle != invalidIconv())
            m_iconv = handle;
    } else {
        m_encodingName = QStringLiteral("utf-8");
    }
}

GPITextDecoder::~GPITextDecoder()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

std::optional<QString> GPITextDecoder::strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> GPITextDecoder::fromCodePage(const QByteArray& bytes)
{
    if (!m_iconv)
        return std::nullopt;
    iconv_t handle = static_cast<iconv_t>(m_iconv);
    // Resets the conversion state an earlier, failed call may have left.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // A Windows code page character takes at most 3 bytes in UTF-8.
    const size_t needed = size_t(bytes.size()) * 3 + 4;
    if (m_converted.size() < needed)
        m_converted.resize(needed);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = m_converted.data();
    size_t outLeft = needed;
    if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    return QString::fromUtf8(m_converted.data(), qsizetype(outPtr - m_converted.data()));
}

QString GPITextDecoder::decode(const QByteArray& bytes)
{
    // Plain ASCII, by far the most common text, reads the same in every encoding tried.
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    // UTF-8 goes first because it can be checked: a lone 0xE9, é in windows-1252, fails here and
    // reaches the code page.
    m_utf8.resetState();
    QString text = m_utf8.decode(bytes);
    if (!m_utf8.hasError())
        return text;
    if (std::optional<QString> converted = fromCodePage(bytes))
        return *converted;
    return QString();
}

} // namespace wl
