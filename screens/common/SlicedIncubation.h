#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

namespace wl {

// Makes what the screens load asynchronously (a Loader's page, a table's first rows) a few
// milliseconds at a time, one slice per turn of the event loop: between slices the windows
// draw their frames and take input. A window's own controller makes as much as fits in a
// third or two of a frame at once, and a frame drawn after it often comes too late.
//
// The engine does not own it; made its child, it goes after the engine has let it go.
class SlicedIncubationController : public QObject, public QQmlIncubationController {
    Q_OBJECT

public:
    // Long enough to make a few objects, short enough to leave most of a frame to drawing.
    static constexpr int sliceMs = 4;

    explicit SlicedIncubationController(QObject* parent = nullptr);

    // Gives `engine` a controller of this kind, owned by the engine; an engine that already
    // has one keeps it.
    static void install(QQmlEngine& engine);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void runSlice();

    // The next slice, a millisecond after the last: a timer rather than a queued call. Queued
    // calls of one turn all run before the loop looks at its timers, and the loop lets its
    // timers (a window's next frame among them) wait a turn while queued work keeps coming,
    // so slices made by queued calls ran back to back with other queued work, two turns at a
    // time. A timer's slice runs among the timers, once per turn at most.
    QTimer m_nextSlice;
};

} // namespace wl
