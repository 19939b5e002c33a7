#include "formats/audio/AudioFileError.h"

namespace wl {

namespace {

QString describe(AudioFileError::Kind kind, const QString& path, const QString& reason)
{
    switch (kind) {
    case AudioFileError::Kind::openFailed:
        return QStringLiteral("Could not open the audio file “%1”: %2").arg(path, reason);
    case AudioFileError::Kind::readFailed:
        return QStringLiteral("Could not read the audio file “%1”: %2").arg(path, reason);
    case AudioFileError::Kind::writeFailed:
        return QStringLiteral("Could not write the audio file “%1”: %2").arg(path, reason);
    }
    return reason;
}

} // namespace

AudioFileError::AudioFileError(Kind kind, const QString& path, const QString& reason)
    : std::runtime_error(describe(kind, path, reason).toStdString()), m_kind(kind), m_path(path), m_reason(reason)
{
}

} // namespace wl
