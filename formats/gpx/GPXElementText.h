#pragma once

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXTime.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace wl::gpx {

inline bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text of an element as the XML parser hands it over (UTF-8), read where it stands:
// most texts of a file are numbers, times or names a reader looks at once, so a text
// becomes a QString only when it is kept. Trimmed as gpx::trimmed() trims: a text with a
// byte beyond ASCII at either end (white space such as U+00A0 among them) is converted and
// trimmed as UTF-16.
class ElementText {
public:
    explicit ElementText(QByteArrayView utf8)
    {
        qsizetype begin = 0;
        qsizetype end = utf8.size();
        while (begin < end && isAsciiBlank(utf8[begin]))
            ++begin;
        while (end > begin && isAsciiBlank(utf8[end - 1]))
            --end;
        m_utf8 = utf8.sliced(begin, end - begin);
        m_plain = m_utf8.isEmpty() || (quint8(m_utf8.front()) < 0x80 && quint8(m_utf8.back()) < 0x80);
    }

    bool isEmpty() { return m_plain ? m_utf8.isEmpty() : view().isEmpty(); }
    QStringView view()
    {
        if (!m_text)
            m_text = QString::fromUtf8(m_utf8);
        return trimmed(*m_text);
    }
    QString toString() { return m_plain ? QString::fromUtf8(m_utf8) : view().toString(); }
    // The text, or nothing when it is empty once trimmed.
    std::optional<QString> unlessEmpty()
    {
        if (isEmpty())
            return std::nullopt;
        return toString();
    }
    std::optional<double> number() { return m_plain ? gpx::number(m_utf8) : gpx::number(view()); }
    std::optional<QDateTime> time() { return m_plain ? parseGPXTime(m_utf8) : parseGPXTime(view()); }
    std::optional<qint64> timeMSecs() { return m_plain ? parseGPXTimeMSecs(m_utf8) : parseGPXTimeMSecs(view()); }

private:
    QByteArrayView m_utf8;
    bool m_plain = true;
    // Made only when asked for: most texts are never converted.
    std::optional<QString> m_text;
};

} // namespace wl::gpx
