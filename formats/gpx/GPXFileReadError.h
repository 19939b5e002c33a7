#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A GPX file that could not be read from disk; what() names the file and the reason.
class GPXFileReadError : public std::runtime_error {
public:
    GPXFileReadError(QString filePath, QString reason);

    const QString& filePath() const { return m_filePath; }
    const QString& reason() const { return m_reason; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    QString m_filePath;
    QString m_reason;
};

} // namespace wl
