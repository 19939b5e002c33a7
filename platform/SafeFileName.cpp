/*
 * Turns free text into a file name by filtering it one code point at a time, then cutting it to a
 * scalar limit and a UTF-8 byte budget. The refusal check runs the same filter and compares its
 * result with the input, so that cleaning and refusing cannot drift apart. One decoder supplies
 * the sizes for both counting and cutting, so the two agree on what fits. Names made beside an
 * existing file share the cut, but are held to the file system's limit instead of the lower one
 * for names made from text.
 */
#include "platform/SafeFileName.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace wl {

namespace {

bool isRefused(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
    case U'\0':
        return true;
    default:
        return false;
    }
}

// Loops advance in UTF-16 units but budget in UTF-8 bytes, so both sizes travel together: U+1F600
// takes 4 bytes and 2 units.
struct CodePoint {
    char32_t value;
    qsizetype bytes; // in UTF-8
    qsizetype units; // in UTF-16
};

// The code point that starts at `index`. A lone surrogate (no character at all) stands as
// the replacement character, as encoders write it.
CodePoint codePointAt(QStringView text, qsizetype index)
{
    const QChar unit = text.at(index);
    if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return { QChar::surrogateToUcs4(unit, text.at(index + 1)), 4, 2 };
    if (unit.isSurrogate())
        return { char32_t(QChar::ReplacementCharacter), 3, 1 };
    const char16_t value = unit.unicode();
    // Surrogates have been dealt with above, so three bytes cover the rest of the 16-bit range:
    // U+00E9 takes 2, U+20AC takes 3.
    return { value, value < 0x80 ? 1 : value < 0x800 ? 2 : 3, 1 };
}

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype index = 0; index < text.size();) {
        const CodePoint point = codePointAt(text, index);
        bytes += point.bytes;
        index += point.units;
    }
    return bytes;
}

bool splitsSurrogatePair(QStringView text, qsizetype position)
{
    // The range tests come first because they keep both at() calls within the text.
    return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate()
        && text.at(position).isLowSurrogate();
}

} // namespace

QString safeFileBaseName(QStringView text, const SafeFileNameRule& rule, qsizetype suffixBytes)
{
    const QList<uint> replacement
        = rule.forbiddenReplacement ? rule.forbiddenReplacement->toUcs4() : QList<uint>();
    QList<char32_t> kept;
    const QStringView trimmed = text.trimmed();
    for (qsizetype index = 0; index < trimmed.size();) {
        const CodePoint point = codePointAt(trimmed, index);
        const char32_t c = point.value;
        index += point.units;
        if (rule.forbiddenReplacement && isRefused(c)) {
            // The replacement goes in as given, without passing the category checks below.
            for (const uint r : replacement)
                kept.append(char32_t(r));
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph) {
            kept.append(U'_');
            continue;
        }
        if (category == QChar::Other_Format && c != U'\u200C' && c != U'\u200D')
            continue;
        kept.append(c);
    }
    // Counted after filtering, so removed characters use up none of the limit, while each scalar
    // of a replacement does.
    if (rule.maxScalars > 0 && kept.size() > rule.maxScalars)
        kept.resize(rule.maxScalars);
    // Filtering or the cut can expose a blank at either end: with refused characters removed, "?
    // a" has become " a".
    QString result = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    // Removing characters at the start only shortens the name: the cut above still holds.
    qsizetype start = 0;
    // Dots and blanks go in any mixture, since removing one can uncover the other: ". .a" becomes
    // "a".
    while (start < result.size() && (result.at(start) == u'.' || result.at(start).isSpace()))
        ++start;
    result.remove(0, start);
    // The byte limit can still bite after a scalar limit: 63 scalars of 4 bytes make 252, while a
    // 16-byte suffix leaves 224.
    const qsizetype budget = maxSafeFileNameBytes - suffixBytes;
    if (utf8Size(result) > budget)
        result = cutToUtf8Bytes(result, budget).trimmed();
    if (result.isEmpty())
        return rule.fallback;
    return result;
}

QString baseFileName(QStringView text)
{
    // Room for the longest suffix an import appends: "-waypoints.gpx".
    constexpr qsizetype suffixBytes = 16;
    static const SafeFileNameRule rule { QString(), 63, QStringLiteral("GPXImport") };
    return safeFileBaseName(text, rule, suffixBytes);
}

QString cutToUtf8Bytes(QStringView text, qsizetype budget)
{
    qsizetype end = 0;
    qsizetype bytes = 0;
    while (end < text.size()) {
        const CodePoint point = codePointAt(text, end);
        // Stops before the code point that would pass the budget: "a€b" with 4 bytes takes 1 + 3,
        // and "b" would make 5, so the cut falls after two units.
        if (bytes + point.bytes > budget)
            break;
        bytes += point.bytes;
        end += point.units;
    }
    if (end == text.size())
        return text.toString();
    // Qt's boundaries fall inside an emoji's surrogate pair after some scripts' text
    // (Devanagari, Gurmukhi, Tamil): a boundary there says the finder is lost, and the cut
    // stays at the code point.
    const QString whole = text.toString();
    // The finder reads the uncut text, because whether the cut falls inside a cluster depends on
    // the characters after it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    graphemes.setPosition(end);
    if (graphemes.isAtBoundary())
        return whole.left(end);
    const qsizetype previous = graphemes.toPreviousBoundary();
    // When the first cluster alone exceeds the budget, the previous boundary is 0. Keeping the
    // code point cut then returns part of that cluster instead of an empty name.
    if (previous > 0 && !splitsSurrogatePair(whole, previous))
        return whole.left(previous);
    return whole.left(end);
}

QString besideName(QStringView prefix, QStringView fileName, QStringView tail, qsizetype keptEnd)
{
    // A count beyond the name's length would make the views below invalid; clamped, it keeps the
    // whole name as the end and leaves the head empty.
    keptEnd = std::clamp<qsizetype>(keptEnd, 0, fileName.size());
    const QStringView head = fileName.first(fileName.size() - keptEnd);
    const QStringView end = fileName.last(keptEnd);
    // The parts that must stay are measured first and the head gets what remains: 10 fixed bytes
    // leave it 245.
    const qsizetype fixed = utf8Size(prefix) + utf8Size(end) + utf8Size(tail);
    QString name = prefix.toString();
    if (fixed + utf8Size(head) <= maxFileNameBytes)
        name += head;
    else
        name += cutToUtf8Bytes(head, std::max<qsizetype>(0, maxFileNameBytes - fixed));
    name.append(end);
    name.append(tail);
    return name;
}

std::optional<QString> safeFileNameRefusal(QStringView name, qsizetype suffixBytes)
{
    static const SafeFileNameRule kept { std::nullopt, 0, QString() };
    // This comparison alone decides whether the name is accepted; the tests after it only find
    // which reason to give.
    if (safeFileBaseName(name, kept, suffixBytes) == name)
        return std::nullopt;
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name.");
    // Must look at the UTF-16 units, because toUcs4 below turns a lone surrogate into an ordinary
    // replacement character.
    for (qsizetype index = 0; index < name.size(); index += codePointAt(name, index).units) {
        if (name.at(index).isSurrogate() && codePointAt(name, index).units == 1)
            return QStringLiteral("A name cannot contain broken characters.");
    }
    for (const uint scalar : name.toUcs4()) {
        const QChar::Category category = QChar::category(char32_t(scalar));
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return QStringLiteral("A name cannot contain control characters or line breaks.");
        if (category == QChar::Other_Format && scalar != 0x200C && scalar != 0x200D)
            return QStringLiteral("A name cannot contain invisible formatting characters.");
    }
    if (name.trimmed() != name)
        return QStringLiteral("A name cannot begin or end with a blank.");
    if (name.startsWith(u'.'))
        return QStringLiteral("A name cannot begin with a dot.");
    // Every other change the filter can make has been ruled out by now, so the name was cut for
    // its length.
    return nameTooLongRefusal(maxSafeFileNameBytes - suffixBytes);
}

QString nameTooLongRefusal(qsizetype bytes)
{
    return QStringLiteral("The name is too long: a name can hold at most %1 bytes.").arg(bytes);
}

qsizetype fileNameBytes(QStringView name)
{
    return utf8Size(name);
}

} // namespace wl
