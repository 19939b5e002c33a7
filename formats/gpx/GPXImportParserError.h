#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The failure of the GPX import reader and of the GPX analysis; what() is the text
// shown to the user.
class GPXImportParserError : public std::runtime_error {
public:
    enum class Kind { parsingFailed, invalidStructure };

    // "Failed to parse GPX file: " followed by the reason.
    static GPXImportParserError parsingFailed(const QString& reason);
    // "Invalid GPX structure: " followed by the detail.
    static GPXImportParserError invalidStructure(const QString& detail);

    Kind kind() const { return m_kind; }
    // The reason or detail, without the leading words.
    const QString& reason() const { return m_reason; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    GPXImportParserError(Kind kind, QString reason, const QString& description);

    Kind m_kind;
    QString m_reason;
};

} // namespace wl
