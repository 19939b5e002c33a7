#include "platform/SafeFileName.h"

#include <QList>
#include <QTextBoundaryFinder>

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

// The longest start of `text` that ends at the end of a whole character (a grapheme
// cluster) and takes at most `budget` bytes in UTF-8.
QString cutToBytes(const QString& text, qsizetype budget)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary()) {
        const qsizetype size = QStringView(text).mid(end, next - end).toUtf8().size();
        if (bytes + size > budget)
            break;
        bytes += size;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString safeFileBaseName(QStringView text, const SafeFileNameRule& rule, qsizetype suffixBytes)
{
    const QList<uint> replacement
        = rule.forbiddenReplacement ? rule.forbiddenReplacement->toUcs4() : QList<uint>();
    QList<char32_t> kept;
    for (const uint scalar : text.trimmed().toUcs4()) {
        const char32_t c = char32_t(scalar);
        if (rule.forbiddenReplacement && isRefused(c)) {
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
    if (rule.maxScalars > 0 && kept.size() > rule.maxScalars)
        kept.resize(rule.maxScalars);
    QString result = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    // Removing characters at the start only shortens the name: the cut above still holds.
    qsizetype start = 0;
    while (start < result.size() && (result.at(start) == u'.' || result.at(start).isSpace()))
        ++start;
    result.remove(0, start);
    const qsizetype budget = maxSafeFileNameBytes - suffixBytes;
    if (result.toUtf8().size() > budget)
        result = cutToBytes(result, budget).trimmed();
    if (result.isEmpty())
        return rule.fallback;
    return result;
}

std::optional<QString> safeFileNameRefusal(QStringView name, qsizetype suffixBytes)
{
    static const SafeFileNameRule kept { std::nullopt, 0, QString() };
    if (safeFileBaseName(name, kept, suffixBytes) == name)
        return std::nullopt;
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name.");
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
    return QStringLiteral("The name is too long: a name can hold at most %1 bytes.")
        .arg(maxSafeFileNameBytes - suffixBytes);
}

} // namespace wl
