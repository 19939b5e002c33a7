#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A failure of the audio file layer itself (opening, reading or writing a sound file),
// handed on unchanged by the encoder and the speech recorder.
class AudioFileError : public std::runtime_error {
public:
    enum class Kind { openFailed, readFailed, writeFailed };

    AudioFileError(Kind kind, const QString& path, const QString& reason);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
    QString m_path;
    QString m_reason;
};

} // namespace wl
