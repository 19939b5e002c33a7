#include "formats/audio/AudioFileError.h"

#include "platform/ReasonText.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace wl {

Q_LOGGING_CATEGORY(lcAudioFiles, "wanderloom.audio.files", QtInfoMsg)

namespace {

// The sound library's words are a programmer's ("System error : No such file or directory.",
// "… (possibly a pipe?)"): the rider reads the plain part, the log keeps them whole.
QString plainReason(QString reason)
{
    static const QRegularExpression aside(QStringLiteral("\\s*\\([^()]*\\)"));
    static const QRegularExpression lead(QStringLiteral("^\\s*(system\\s+)?error\\s*:\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    reason.remove(aside);
    reason.remove(lead);
    reason = reason.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reasonWithinSentence(reason);
}

// A sound the app makes for itself is worked on in a temporary folder: its place means
// nothing to the rider, who chose no such file.
QString fileWords(const QString& path)
{
    const QString temporary = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/');
    if (QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(temporary))
        return QStringLiteral("the sound's working file");
    return QStringLiteral("the audio file “%1”").arg(QFileInfo(path).fileName());
}

QString describe(AudioFileError::Kind kind, const QString& path, const QString& reason)
{
    const QString plain = plainReason(reason);
    const QString why = plain.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + plain + QLatin1Char('.');
    switch (kind) {
    case AudioFileError::Kind::openFailed:
        return QStringLiteral("Could not open ") + fileWords(path) + why;
    case AudioFileError::Kind::readFailed:
        return QStringLiteral("Could not read ") + fileWords(path) + why;
    case AudioFileError::Kind::writeFailed:
        return QStringLiteral("Could not write ") + fileWords(path) + why;
    }
    return plain;
}

} // namespace

AudioFileError::AudioFileError(Kind kind, const QString& path, const QString& reason)
    : std::runtime_error(describe(kind, path, reason).toStdString()), m_kind(kind), m_path(path), m_reason(reason)
{
    qCInfo(lcAudioFiles).noquote() << what() << QStringLiteral("(%1: %2)").arg(path, reason);
}

} // namespace wl
