/*
 * Takes a start tag apart with a small scanner that moves one position forward through the text.
 * tag() drives it: first the name, then one attribute after another until a closing bracket or
 * slash comes up, then the end of the tag. The helpers report failure by a false or empty result,
 * and in a name, value or reference that ends the whole read, so the position is never moved back.
 * The places stored with the attributes are indexes, in UTF-16 units, into the text given to
 * read().
 */
#include "import/GPXStartTag.h"

#include <QSet>

#include <array>

namespace wl {

namespace {

using namespace Qt::StringLiterals;

bool isSpace(char16_t c)
{
    // These four are all the white space XML knows; QChar::isSpace() would take more.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// XML's name characters, exact for ASCII; above it every letter-range code unit counts
// (the tag came through an XML reader once already, this only has to find its parts).
bool isNameStart(char16_t c)
{
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the letters.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':'
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0xFFFE && c != 0xFFFF);
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

bool isXmlChar(char16_t c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : (c == u'\t' || c == u'\n' || c == u'\r');
}

// Holds only a view, so the text must outlive the scanner. The position is not reset, so one
// scanner reads one tag.
class Scanner {
public:
    explicit Scanner(QStringView text)
        : m_text(text)
    {
    }

    std::optional<GPXStartTag> tag()
    {
        GPXStartTag tag;
        if (!take(u'<'))
            return std::nullopt;
        const auto name = readName();
        if (!name)
            return std::nullopt;
        tag.name = *name;
        QSet<QString> seen;
        while (true) {
            // Taken before the blanks are skipped, so that cutting from start to end removes an
            // attribute together with the blank ahead of it. For a b="1", with the opening bracket
            // at 0, start is 2, valueStart 6 and end 8.
            const qsizetype spaceStart = m_pos;
            const bool spaced = skipSpace();
            if (at(u'>') || at(u'/'))
                break;
            // Attributes need white space between them, so a="1"b="2" is refused. The test follows
            // the one for the tag's end, where no blank is needed.
            if (!spaced)
                return std::nullopt;
            GPXStartTag::Attribute attribute;
            attribute.start = spaceStart;
            const auto attributeName = readName();
            if (!attributeName)
                return std::nullopt;
            attribute.name = *attributeName;
            skipSpace();
            if (!take(u'='))
                return std::nullopt;
            skipSpace();
            if (!readValue(attribute))
                return std::nullopt;
            // Names are compared as written, prefix included. Looking them up in a set keeps the
            // cost low however many attributes came before.
            if (seen.contains(attribute.name))
                return std::nullopt;
            seen.insert(attribute.name);
            tag.attributes.append(std::move(attribute));
        }
        // Blanks ahead of the closing have been skipped, so this is the place of the bracket or
        // slash itself.
        tag.closeAt = m_pos;
        if (take(u'/'))
            tag.selfClosed = true;
        // Also fails a slash in the middle of a tag, as the loop above stops at the first one it
        // meets outside a value.
        if (!take(u'>'))
            return std::nullopt;
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return tag;
    }

private:
    // False at the end of the text, which spares take() and the callers a bounds check.
    bool at(char16_t c) const { return m_pos < m_text.size() && m_text[m_pos].unicode() == c; }
    bool take(char16_t c)
    {
        if (!at(c))
            return false;
        ++m_pos;
        return true;
    }
    bool skipSpace()
    {
        const qsizetype from = m_pos;
        while (m_pos < m_text.size() && isSpace(m_text[m_pos].unicode()))
            ++m_pos;
        return m_pos > from;
    }
    std::optional<QString> readName()
    {
        const qsizetype from = m_pos;
        if (m_pos >= m_text.size() || !isNameStart(m_text[m_pos].unicode()))
            return std::nullopt;
        ++m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos].unicode()))
            ++m_pos;
        return m_text.sliced(from, m_pos - from).toString();
    }
    bool readValue(GPXStartTag::Attribute& attribute)
    {
        if (!at(u'"') && !at(u'\''))
            return false;
        // The value ends at the same kind of quote that opened it; the other kind may stand
        // inside.
        const char16_t quote = m_text[m_pos++].unicode();
        attribute.valueStart = m_pos;
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c == quote) {
                ++m_pos;
                attribute.end = m_pos;
                return true;
            }
            // XML forbids a bare "<" in an attribute value.
            if (c == u'<' || !isXmlChar(c))
                return false;
            if (c == u'&') {
                // The call moves past the semicolon and appends the character itself. So a line
                // break written as &#10; stays a line break, while a bare one becomes a blank
                // below.
                if (!readReference(attribute.value))
                    return false;
                continue;
            }
            // Attribute-value normalisation: a line break or tab as written reads as a blank.
            attribute.value += isSpace(c) ? QChar(u' ') : QChar(c);
            ++m_pos;
        }
        // The text ran out before the closing quote.
        return false;
    }
    bool readReference(QString& out)
    {
        const qsizetype semicolon = m_text.indexOf(u';', m_pos);
        // The longest form taken below, "&#x" with eight digits, has its semicolon 11 places after
        // the ampersand.
        if (semicolon < 0 || semicolon - m_pos > 12)
            return false;
        const QStringView body = m_text.sliced(m_pos + 1, semicolon - m_pos - 1);
        m_pos = semicolon + 1;
        static constexpr std::array<std::pair<QStringView, char16_t>, 5> predefined { { { u"amp", u'&' },
            { u"lt", u'<' }, { u"gt", u'>' }, { u"quot", u'"' }, { u"apos", u'\'' } } };
        for (const auto& [entity, character] : predefined) {
            if (body == entity) {
                out += QChar(character);
                return true;
            }
        }
        if (!body.startsWith(u'#') || body.size() < 2)
            return false;
        // XML takes only a small x here.
        const bool hex = body[1] == u'x';
        const QStringView digits = body.sliced(hex ? 2 : 1);
        // Eight digits fit a 32-bit number in either base.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        // Checked one by one because toUInt() is more lenient and would take a plus sign, for
        // instance.
        for (const QChar digit : digits) {
            const char16_t d = digit.unicode();
            const bool decimal = d >= u'0' && d <= u'9';
            if (!decimal && !(hex && ((d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F'))))
                return false;
        }
        bool ok = false;
        const uint code = digits.toUInt(&ok, hex ? 16 : 10);
        // A reference may not bring in what XML bars from a document: most control characters,
        // lone surrogates, 0xFFFE and 0xFFFF.
        if (!ok || code == 0 || code > 0x10FFFF || (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD)
            || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            return false;
        // A code above 0xFFFF becomes a surrogate pair, so &#x1F600; adds two code units.
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<GPXStartTag> GPXStartTag::read(QStringView text)
{
    return Scanner(text).tag();
}

QHash<QString, QString> GPXStartTag::declarations() const
{
    QHash<QString, QString> declared;
    // "xmlns:gpxx" is stored under "gpxx", 6 being the length of "xmlns:". In a tag from read() no
    // name occurs twice, so no declaration overwrites another.
    for (const Attribute& attribute : attributes) {
        if (attribute.name == u"xmlns")
            declared.insert(QString(), attribute.value);
        else if (attribute.name.startsWith(u"xmlns:"))
            declared.insert(attribute.name.mid(6), attribute.value);
    }
    return declared;
}

const GPXStartTag::Attribute* GPXStartTag::attribute(QStringView qualifiedName) const
{
    // Searches from the front at each call. The pointer leads into attributes and holds only while
    // that list is unchanged.
    for (const Attribute& candidate : attributes) {
        if (candidate.name == qualifiedName)
            return &candidate;
    }
    return nullptr;
}

} // namespace wl
