/*
 * Turns theme data into the texts and colours shown on screen, and checks names typed for a theme.
 * The functions keep no state and can be called in any order. Input that cannot be used gives an
 * empty result or a fallback instead of an error.
 */
#include "screens/themes/ThemeText.h"

#include "platform/SafeFileName.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace wl::ThemeText {

// "#12G4FF" gives red 18, green 0 and blue 255, as only the faulty pair falls to 0. With "##12345"
// one "#" is dropped and six characters remain, so the pairs "#1", "23" and "45" give 0, 35 and
// 69.
std::optional<QColor> colorFromHex(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return std::nullopt;
    const auto component = [&hex](int at) {
        bool ok = false;
        const int value = hex.mid(at, 2).toInt(&ok, 16);
        // "+F" or "-1" read as numbers by toInt; a theme colour pair is two digits only.
        const bool digits = std::all_of(hex.begin() + at, hex.begin() + at + 2, [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        });
        return ok && digits ? value : 0;
    };
    return QColor::fromRgb(component(0), component(2), component(4));
}

QString hexString(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    const QColor rgb = color.toRgb();
    // 0.5 becomes 127.5, rounds to 128 and prints as "80". The upper bound matters to the format
    // too: the width of 2 is a minimum, so 256 would print three digits.
    const auto component = [](float value) { return std::clamp(int(std::lround(double(value) * 255.0)), 0, 255); };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString fieldDisplayName(const QString& field)
{
    QString text = field;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Has to come before the capitalising, which would leave no upper-case "CLR" to find. It also
    // matches inside a word: "CLR1" ends up as "Color1".
    text.replace(QStringLiteral("CLR"), QStringLiteral("Color"));
    QStringList words;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.append(piece.left(1).toUpper() + piece.mid(1).toLower());
    return words.join(QLatin1Char(' '));
}

QString fileLine(const ThemeFileItem& item)
{
    return fileLine(item, displayName(item.storageLocation));
}

QString fileLine(const ThemeFileItem& item, const QString& place)
{
    return item.name + QStringLiteral(".kmtf · ") + place;
}

QString versionLine(const std::optional<ThemeDocument>& document)
{
    if (!document)
        return {};
    QStringList parts;
    // The minor version counts only beside a major one: "2" alone shows as "v2.0", while a minor
    // version alone shows nothing.
    if (document->versionMajor)
        parts.append(QStringLiteral("v") + *document->versionMajor + QLatin1Char('.')
            + document->versionMinor.value_or(QStringLiteral("0")));
    if (document->locale)
        parts.append(*document->locale);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("· ") + parts.join(QStringLiteral(" · "));
}

// The first rule broken gives the text. Only the blank test trims; the other rules see the name
// with its outer spaces.
std::optional<QString> nameRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name for the theme.");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A theme name cannot contain \"/\" or \"\\\", and cannot be \".\" or \"..\".");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("A theme name cannot begin with a dot.");
    // The name becomes the file's name as typed, with ".kmtf".
    return safeFileNameRefusal(name, 5);
}

} // namespace wl::ThemeText
