#include "screens/poidetail/POIAudioPlaybackController.h"

#include "platform/StandardOutput.h"

#include <QFileInfo>

namespace wl {

POIAudioPlaybackController::POIAudioPlaybackController(QObject* parent)
    : QObject(parent)
{
}

POIAudioPlaybackController::~POIAudioPlaybackController()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
}

void POIAudioPlaybackController::play(const QUrl& url)
{
    stop();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const QFileInfo file(path);
    const QString fileName = file.fileName().isEmpty() ? url.fileName() : file.fileName();
    if (path.isEmpty() || !file.exists()) {
        fail(fileName, QStringLiteral("The file does not exist."));
        return;
    }
    if (!file.isFile() || !file.isReadable()) {
        fail(fileName, QStringLiteral("The file cannot be read."));
        return;
    }
    m_player = POIAudioPlayers::make();
    POIAudioPlayer* player = m_player.get();
    connect(player, &POIAudioPlayer::finished, this, [this, player] {
        if (m_player.get() == player)
            release();
    });
    connect(player, &POIAudioPlayer::failed, this, [this, player, fileName](const QString& reason) {
        if (m_player.get() == player)
            fail(fileName, reason);
    });
    setPlaying(true);
    player->play(path);
}

void POIAudioPlaybackController::stop()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
    release();
    setPlaybackError(QString());
}

void POIAudioPlaybackController::toggle(const QUrl& url)
{
    if (m_isPlaying)
        stop();
    else
        play(url);
}

void POIAudioPlaybackController::release()
{
    // A player may report from inside its own call: it goes once that call has returned.
    if (m_player) {
        POIAudioPlayer* player = m_player.release();
        player->disconnect(this);
        player->deleteLater();
    }
    setPlaying(false);
}

void POIAudioPlaybackController::fail(const QString& fileName, const QString& reason)
{
    release();
    const QString message = QStringLiteral("Failed to load ") + fileName + QStringLiteral(": ") + reason;
    printLine(QStringLiteral("[POIAudioPlayback] ") + message);
    setPlaybackError(message);
}

void POIAudioPlaybackController::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

void POIAudioPlaybackController::setPlaybackError(const QString& error)
{
    if (m_playbackError == error)
        return;
    m_playbackError = error;
    emit playbackErrorChanged();
}

} // namespace wl
