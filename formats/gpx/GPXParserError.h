#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The failure of the simple route reader (GPXParser); what() is the text shown to the user.
class GPXParserError : public std::runtime_error {
public:
    enum class Kind { parsingFailed };

    // "Failed to read the routes of the GPX file: " followed by the reason.
    static GPXParserError parsingFailed(const QString& reason);

    Kind kind() const { return m_kind; }
    // The reason, without the leading words.
    const QString& reason() const { return m_reason; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    GPXParserError(Kind kind, QString reason, const QString& description);

    Kind m_kind;
    QString m_reason;
};

} // namespace wl
