#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The failure of the GPX preview reader; what() is the text shown to the user.
class GPXPreviewParserError : public std::runtime_error {
public:
    enum class Kind { parsingFailed };

    // "Failed to parse GPX file: " followed by the reason.
    static GPXPreviewParserError parsingFailed(const QString& reason);

    Kind kind() const { return m_kind; }
    // The reason, without the leading words.
    const QString& reason() const { return m_reason; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    GPXPreviewParserError(Kind kind, QString reason, const QString& description);

    Kind m_kind;
    QString m_reason;
};

} // namespace wl
