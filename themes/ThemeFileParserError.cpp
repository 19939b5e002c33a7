/*
 * Builds the two theme-reading errors: each factory fixes the kind and composes the sentence that
 * what() returns, while detail() keeps the bare reader text, empty when the root is missing.
 */
#include "themes/ThemeFileParserError.h"

namespace wl {

ThemeFileParserError::ThemeFileParserError(Kind kind, const QString& detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(detail)
{
}

ThemeFileParserError ThemeFileParserError::invalidXML(const QString& detail)
{
    return { Kind::invalidXML, detail, QStringLiteral("Invalid theme XML: ") + detail };
}

ThemeFileParserError ThemeFileParserError::noRoot()
{
    return { Kind::noRoot, QString(), QStringLiteral("Theme file has no root element") };
}

} // namespace wl
