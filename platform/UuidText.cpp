/*
 * Writes UUIDs without braces in a fixed letter case, and reads that form back after checking
 * every character.
 */
#include "platform/UuidText.h"

namespace wl {

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString uuidTextLower(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

// The shape is checked here because QUuid::fromString also accepts braces. Dashes must stand at
// indexes 8, 13, 18 and 23, with hexadecimal digits everywhere else.
std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    return uuid;
}

} // namespace wl
