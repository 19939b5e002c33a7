#pragma once

#include "screens/poidetail/POIAudioPlayer.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace wl {

// Plays the spoken alert of one point of interest and tells the screen whether it plays.
// Idle or playing: a readable file moves to playing; stopping, the end of the file and a file
// that cannot be played move back to idle. Every play starts a new player, so playing again
// starts the file from its beginning and never overlaps another sound.
//
// A file that cannot be played is written to standard output and kept in `playbackError`
// ("Failed to load <file name>: <reason>") for the screen, until the next play or stop.
class POIAudioPlaybackController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the POI detail overlay")
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)

public:
    explicit POIAudioPlaybackController(QObject* parent = nullptr);
    ~POIAudioPlaybackController() override;

    bool isPlaying() const { return m_isPlaying; }
    const QString& playbackError() const { return m_playbackError; }

    // Plays the file at `url`: only a regular file within the package sound limit, and, with
    // the folder `inside` it lies in (its package's), only one reached through no link leading
    // out of it. Anything else is not played and says why.
    Q_INVOKABLE void play(const QUrl& url, const QString& inside = QString());
    Q_INVOKABLE void stop();
    // Stops while playing, else plays the file.
    Q_INVOKABLE void toggle(const QUrl& url, const QString& inside = QString());

signals:
    void isPlayingChanged();
    void playbackErrorChanged();

private:
    void release();
    void fail(const QString& fileName, const QString& reason);
    void setPlaying(bool playing);
    void setPlaybackError(const QString& error);

    std::unique_ptr<POIAudioPlayer> m_player;
    bool m_isPlaying = false;
    QString m_playbackError;
};

} // namespace wl
