#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>

#include <ctime>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace wl {

// What a rider feels while the app works, measured in the running app for
// scripts/frame-gaps.sh: the longest wall-clock gap between two frames of a window
// (frameSwapped, on its render thread) and between two turns of the GUI thread's event loop
// (a 1 ms timer), each with the CPU time the GUI thread and the window's render thread used in
// that gap.
//
// Switched on by WL_FRAME_PROBE, the path of a file of steps, one a line; without it nothing
// is made and nothing is connected. The steps drive the windows as a rider does (clicks on the
// centre of an item found by its objectName, in any window; a name ending in '*' is a prefix)
// and say which of them are measured:
//   click NAME | dclick NAME        click or double-click the item once it is shown
//   enabled NAME                    wait until the item is shown and enabled
//   pick NAME FILE                  answer the waiting file chooser of that name with FILE
//   measure LABEL                   start measuring (the steps after it are the action)
//   until NAME [MS]                 wait until the item is shown, go on measuring MS more
//                                   milliseconds (default 2000), then print the figures
//   quit                            end the app
// While a measure runs, each frame of the watched window (the window of the last click, at
// launch the first window) asks for the next one through the GUI thread, as an animation
// would: a gap between frames is a time in which the window could not have moved. The
// figures go to standard output as one line per measure, beginning "frame-probe".
// How long ago the process `pid` (this process without one) was started, in nanoseconds, by
// the kernel's record of its start (in clock ticks since boot) against the boot clock; nothing
// when the process's record cannot be read.
std::optional<qint64> nsSinceProcessStart(qint64 pid = 0);

class FrameProbe : public QObject {
public:
    // Null unless WL_FRAME_PROBE names a readable file of steps. Made right after the
    // application object, so that a measure of the launch sees the first frame; a measure
    // that starts before the first frame (the launch) counts from the start of the process.
    static std::unique_ptr<FrameProbe> fromEnvironment();
    ~FrameProbe() override;

private:
    struct Step {
        QString verb;
        QStringList arguments;
    };
    // The longest gap of one kind in a measure, with the CPU in it of the GUI and render
    // threads and of the whole process (every thread: the work pool's, the renderer's own).
    struct Gap {
        qint64 lastNs = -1;
        qint64 lastGuiCpuNs = 0;
        qint64 lastRenderCpuNs = 0;
        qint64 lastProcessCpuNs = 0;
        qint64 longestNs = 0;
        // When the longest gap ended.
        qint64 longestEndNs = 0;
        qint64 guiCpuNs = 0;
        qint64 renderCpuNs = 0;
        qint64 processCpuNs = 0;
        int count = 0;
        void note(qint64 nowNs, qint64 guiCpu, qint64 renderCpu, qint64 processCpu);
    };
    struct Measure {
        QString label;
        qint64 startNs = 0;
        qint64 startProcessCpuNs = 0;
        qint64 startGuiCpuNs = 0;
        qint64 startRenderCpuNs = 0;
        Gap frames;
        Gap turns;
        // A measure that starts before any frame was drawn (the launch) counts its gaps from
        // the first frame on, and says when that came.
        std::optional<qint64> firstFrameNs;
        bool beforeFirstFrame = false;
        // Once the awaited item is shown: when the measure ends.
        std::optional<qint64> endNs;
    };

    explicit FrameProbe(QList<Step> steps);
    void tick();
    void watchNewWindows();
    void frameSwapped(QQuickWindow* window);
    // True once the current step is done.
    bool runStep(const Step& step);
    void finishMeasure();
    void fail(const QString& reason);
    qint64 renderCpuNs(QQuickWindow* window);
    static qint64 cpuNs(clockid_t clock);

    QList<Step> m_steps;
    int m_next = 0;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    QElapsedTimer m_stepClock;
    clockid_t m_guiClock {};
    QList<QPointer<QQuickWindow>> m_windows;
    // The item a click waits on and where it stood when last seen: a click lands only once
    // the item has kept its place for a while (the window lays itself out in several passes).
    QPointer<QQuickItem> m_target;
    QRectF m_targetRect;
    QElapsedTimer m_targetStill;
    // Shared with the render threads: the watched window (cleared on the GUI thread as it
    // goes), each window's render thread clock, and the measure.
    QMutex m_lock;
    QQuickWindow* m_watched = nullptr;
    // Whether the frames were drawn on a thread of their own (the threaded render loop).
    bool m_renderThread = false;
    QHash<QQuickWindow*, clockid_t> m_renderClocks;
    std::optional<Measure> m_measure;
};

} // namespace wl
