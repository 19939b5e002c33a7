/*
 * Runs at most one sound at a time: play() clears the last one, checks the file, makes a fresh
 * player and listens for its end or failure. release() is the common way back to idle, reached
 * from stop(), from the end of the file and through fail(). The setters emit only on a real
 * change, so these paths may overlap without extra signals.
 */
#include "screens/poidetail/POIAudioPlaybackController.h"

#include "formats/poi/POIPackageGPIBuilder.h"
#include "platform/GuardedFileRead.h"
#include "platform/StandardOutput.h"

#include <QFileInfo>

namespace wl {

POIAudioPlaybackController::POIAudioPlaybackController(QObject* parent)
    : QObject(parent)
{
}

POIAudioPlaybackController::~POIAudioPlaybackController()
{
    // Unlike stop(), this emits no property change while the object is being destroyed; the player
    // itself goes with `m_player`.
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
}

void POIAudioPlaybackController::play(const QUrl& url, const QString& inside)
{
    stop();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const QFileInfo file(path);
    const QString fileName = file.fileName().isEmpty() ? url.fileName() : file.fileName();
    // A link whose target is missing does not "exist", yet is let through here so that the refusal
    // below gives its own reason.
    if (path.isEmpty() || (!file.exists() && !file.isSymLink())) {
        fail(fileName, QStringLiteral("The file does not exist."));
        return;
    }
    // Asked of the file system without opening anything; the player opens the file through
    // the guarded read, which asks again on what it opened.
    if (const std::optional<QString> refusal
        = regularFileRefusal({ path, inside }, POIPackageGPIBuilder::maximumAudioFileSize)) {
        fail(fileName, *refusal);
        return;
    }
    m_player = POIAudioPlayers::make();
    POIAudioPlayer* player = m_player.get();
    connect(player, &POIAudioPlayer::finished, this, [this, player] {
        // Only the current player may change the state; one already released no longer matches
        // `m_player`.
        if (m_player.get() == player)
            release();
    });
    connect(player, &POIAudioPlayer::failed, this, [this, player, fileName](const QString& reason) {
        if (m_player.get() == player)
            fail(fileName, reason);
    });
    // Set before the call, since the player may fail inside play(): the other order would leave
    // `isPlaying` true after that failure.
    setPlaying(true);
    player->play({ path, inside });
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

void POIAudioPlaybackController::toggle(const QUrl& url, const QString& inside)
{
    if (m_isPlaying)
        stop();
    else
        play(url, inside);
}

void POIAudioPlaybackController::release()
{
    // A player may report from inside its own call: it goes once that call has returned.
    if (m_player) {
        // Ownership passes from the smart pointer to the event loop, and `m_player` is empty
        // before any signal goes out.
        POIAudioPlayer* player = m_player.release();
        player->disconnect(this);
        player->deleteLater();
    }
    setPlaying(false);
}

void POIAudioPlaybackController::fail(const QString& fileName, const QString& reason)
{
    // Idle comes first, so whoever hears of the error already finds `isPlaying` false.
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
