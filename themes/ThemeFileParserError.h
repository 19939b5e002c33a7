#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why a map theme file could not be read; what() is the text shown to the user.
class ThemeFileParserError : public std::runtime_error {
public:
    enum class Kind { invalidXML, noRoot };

    // The bytes are not well-formed XML; `detail` is the XML reader's description.
    static ThemeFileParserError invalidXML(const QString& detail);
    static ThemeFileParserError noRoot();

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    ThemeFileParserError(Kind kind, const QString& detail, const QString& description);

    Kind m_kind;
    QString m_detail;
};

} // namespace wl
