#pragma once

#include "screens/poidetail/POIAudioPlayer.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>

namespace wl {

// A POI sound played through Qt Multimedia on the default output. After an error the media
// player can go on reporting that it plays, so the outcome is read from its error and media
// status only, and reported once per file.
class MultimediaAudioPlayer : public POIAudioPlayer {
    Q_OBJECT

public:
    explicit MultimediaAudioPlayer(QObject* parent = nullptr);
    ~MultimediaAudioPlayer() override;

    void play(const GuardedPath& file) override;
    void stop() override;

private:
    void report(bool ended, const QString& reason);

    // The sound the player reads, read here rather than by the player from its path, which
    // would follow any link and open a FIFO; declared first, so that it outlives the player.
    QBuffer m_soundBuffer;
    QAudioOutput m_output;
    QMediaPlayer m_player;
    bool m_active = false;
};

} // namespace wl
