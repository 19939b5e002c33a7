#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The failure of the track log reader; what() is the text shown to the user.
class TrackLogParserError : public std::runtime_error {
public:
    enum class Kind { parsingFailed };

    // "Failed to parse track log: " followed by the reason.
    static TrackLogParserError parsingFailed(const QString& reason);

    Kind kind() const { return m_kind; }
    // The reason, without the leading words.
    const QString& reason() const { return m_reason; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    TrackLogParserError(Kind kind, QString reason, const QString& description);

    Kind m_kind;
    QString m_reason;
};

} // namespace wl
