#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The failure of writing a Current.gpx, or of reading a GPX document back to check it;
// what() is the text shown to the user.
class GPXWriterError : public std::runtime_error {
public:
    enum class Kind { parseError, writeError };

    // "Failed to read GPX: " followed by the detail.
    static GPXWriterError parseError(const QString& detail);
    // "Failed to write GPX: " followed by the detail.
    static GPXWriterError writeError(const QString& detail);

    Kind kind() const { return m_kind; }
    // The detail, without the leading words.
    const QString& detail() const { return m_detail; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    GPXWriterError(Kind kind, QString detail, const QString& description);

    Kind m_kind;
    QString m_detail;
};

} // namespace wl
