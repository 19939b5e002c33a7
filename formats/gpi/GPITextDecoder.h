#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace wl {

// Texts of a GPI file: UTF-8 first, then the code page the file declares (Windows 1250
// to 1254, through iconv), then plain ASCII; bytes none of them accepts give empty text.
// One decoder serves one parse; it is not shared between threads.
class GPITextDecoder {
public:
    explicit GPITextDecoder(quint16 codePage);
    ~GPITextDecoder();
    GPITextDecoder(const GPITextDecoder&) = delete;
    GPITextDecoder& operator=(const GPITextDecoder&) = delete;

    QString decode(const QByteArray& bytes);
    // "windows-1250" … "windows-1254", or "utf-8" for every other code page.
    QString encodingName() const { return m_encodingName; }

    static std::optional<QString> strictUtf8(const QByteArray& bytes);

private:
    std::optional<QString> fromCodePage(const QByteArray& bytes);

    QString m_encodingName;
    // Made once: building a decoder per text cost a third of a large file's read.
    QStringDecoder m_utf8 { QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };
    std::vector<char> m_converted;
    void* m_iconv = nullptr; // iconv_t, when a Windows code page is declared and available
};

} // namespace wl
