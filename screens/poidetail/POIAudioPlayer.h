#pragma once

#include "platform/GuardedFileRead.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace wl {

// Plays one sound file once. A player reports the end of the file with finished() and a file
// it cannot open or decode with failed(); either may come during play() or later, on the GUI
// thread. A stopped player reports nothing more.
class POIAudioPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~POIAudioPlayer() override = default;

    // Plays the regular file `file`, opened through the guarded read: anything else (a FIFO,
    // a device, a link leading out of its package) is reported with failed() and the reason.
    virtual void play(const GuardedPath& file) = 0;
    virtual void stop() = 0;

signals:
    void finished();
    void failed(const QString& reason);
};

using POIAudioPlayerFactory = std::function<std::unique_ptr<POIAudioPlayer>()>;

namespace POIAudioPlayers {

// The players of the POI screens: Qt Multimedia's unless a test set its own.
std::unique_ptr<POIAudioPlayer> make();
// A test's players (an empty factory restores Qt Multimedia's).
void setFactory(POIAudioPlayerFactory factory);

} // namespace POIAudioPlayers

} // namespace wl
