/*
 * Replays a script of steps on the program's own windows and prints how long frames and GUI event
 * loop turns took and the CPU time they used. A timer calls tick(), which finds new windows, notes
 * a turn and tries the current step again until it is done. frameSwapped() notes frames, usually
 * on the render thread, so m_lock guards what both sides use: the open measure, the render clocks
 * and the watched window. A "measure" step opens a measure and an "until" step closes it through
 * finishMeasure().
 */
#include "app/FrameProbe.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace wl {

namespace {

// Ten minutes for a single step, counted anew after each one that is done.
constexpr int stepTimeoutMs = 600000;
constexpr qint64 defaultSettleMs = 2000;
// How long a click's target must have stayed in place.
constexpr qint64 settledMs = 300;

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// With a trailing star only the start has to match: "row*" finds "row12", and "*" alone finds any
// item, also one without a name.
bool nameMatches(const QString& name, const QString& wanted)
{
    if (wanted.endsWith(QLatin1Char('*')))
        return name.startsWith(QStringView(wanted).chopped(1));
    return name == wanted;
}

bool isShown(const QQuickItem* item)
{
    if (!item->window() || !item->window()->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    // An item's opacity() does not include its parents' opacity, so a fully transparent ancestor
    // is found only by walking up.
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (!up->isVisible() || up->opacity() == 0.0)
            return false;
    }
    return true;
}

// Searches depth first and tests an item before its children. A hidden match does not end the
// search, so a shown item of the same name further on is still found.
QQuickItem* shownItem(QQuickItem* root, const QString& wanted)
{
    if (!root)
        return nullptr;
    if (nameMatches(root->objectName(), wanted) && isShown(root))
        return root;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownItem(child, wanted))
            return found;
    }
    return nullptr;
}

void sendMouse(QQuickWindow* window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // The window's local position is also the scene position, so the same point serves for both.
    // The buttons are those held after the event: left for a press, none for a release.
    QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier,
        QPointingDevice::primaryPointingDevice());
    // Delivered synchronously: the handlers have run when this returns.
    QCoreApplication::sendEvent(window, &event);
}

// A press and a release at the item's centre; a double click as the platform delivers one
// (press, release, press, double click, release).
void clickItem(QQuickItem* item, bool twice)
{
    QQuickWindow* window = item->window();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    if (!twice)
        return;
    sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

} // namespace

std::optional<qint64> nsSinceProcessStart(qint64 pid)
{
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command's name, the second field, is in parentheses and may hold spaces and
    // parentheses itself: the fields are counted from after its last parenthesis, where the
    // third field begins. The start is the twenty-second.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    // The third field has index 0 here, so the twenty-second has index 19.
    constexpr int startField = 22 - 3;
    if (fields.size() <= startField)
        return std::nullopt;
    bool isNumber = false;
    const qint64 startTicks = fields.at(startField).toLongLong(&isNumber);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now {};
    // The kernel counts a process's start from boot, with time in suspend included, so it must be
    // compared with the boot clock and not the monotonic one.
    if (!isNumber || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    // Whole seconds and the remainder are converted apart, because ticks times 1000000000 would
    // overflow after about three years of uptime at 100 ticks a second. 12345 ticks give 123 s
    // plus 450000000 ns.
    const qint64 startNs
        = startTicks / ticksPerSecond * 1000000000 + startTicks % ticksPerSecond * 1000000000 / ticksPerSecond;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec - startNs;
}

void FrameProbe::Gap::note(qint64 nowNs, qint64 guiCpu, qint64 renderCpu, qint64 processCpu)
{
    // A negative lastNs means there is no start yet, so the first note only sets one. Notes at 0,
    // 16, 66 and 82 ms leave a longest gap of 50 ms ending at 66, with the CPU time used in just
    // that gap; a later gap of equal length does not replace it.
    if (lastNs >= 0 && nowNs - lastNs > longestNs) {
        longestNs = nowNs - lastNs;
        longestEndNs = nowNs;
        guiCpuNs = guiCpu - lastGuiCpuNs;
        renderCpuNs = renderCpu - lastRenderCpuNs;
        processCpuNs = processCpu - lastProcessCpuNs;
    }
    lastNs = nowNs;
    lastGuiCpuNs = guiCpu;
    lastRenderCpuNs = renderCpu;
    lastProcessCpuNs = processCpu;
    ++count;
}

// Gives null both when the variable is unset and when the script cannot be read; only the second
// prints a message. Empty lines and lines that start with # are skipped.
std::unique_ptr<FrameProbe> FrameProbe::fromEnvironment()
{
    const QString path = qEnvironmentVariable("WL_FRAME_PROBE");
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "frame-probe failed: cannot read %s\n", qPrintable(path));
        return nullptr;
    }
    QList<Step> steps;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The verb, its first argument, and the rest of the line (a file name may hold spaces).
        QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "pick chooser My Tour.gpx" becomes the verb "pick" with the arguments "chooser" and "My
        // Tour.gpx". Several spaces in a row inside the last argument are joined into one.
        Step step { words.takeFirst(), {} };
        if (!words.isEmpty())
            step.arguments.append(words.takeFirst());
        if (!words.isEmpty())
            step.arguments.append(words.join(QLatin1Char(' ')));
        steps.append(step);
    }
    return std::unique_ptr<FrameProbe>(new FrameProbe(std::move(steps)));
}

FrameProbe::FrameProbe(QList<Step> steps)
    : m_steps(std::move(steps))
{
    // Takes the clock of the constructing thread, so the probe must be made on the GUI thread.
    // With the clock's id the render thread can read the GUI thread's CPU time too.
    pthread_getcpuclockid(pthread_self(), &m_guiClock);
    m_clock.start();
    m_stepClock.start();
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(1);
    connect(&m_ticker, &QTimer::timeout, this, &FrameProbe::tick);
    m_ticker.start();
    // A first measure starts now, before the main window is loaded: the launch.
    tick();
}

FrameProbe::~FrameProbe()
{
    for (const QPointer<QQuickWindow>& window : std::as_const(m_windows)) {
        if (window)
            disconnect(window, nullptr, this, nullptr);
    }
}

qint64 FrameProbe::cpuNs(clockid_t clock)
{
    timespec now {};
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The callers hold m_lock, which guards the map. A window that has not swapped a frame yet gives
// 0.
qint64 FrameProbe::renderCpuNs(QQuickWindow* window)
{
    const auto found = m_renderClocks.constFind(window);
    return found == m_renderClocks.cend() ? 0 : cpuNs(*found);
}

void FrameProbe::watchNewWindows()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        // This runs on each tick, and connecting a window twice would count its frames twice.
        if (!quick || m_windows.contains(quick))
            continue;
        m_windows.append(quick);
        // The window is already being destroyed here, so its pointer serves only as a key. If it
        // was the watched one, the next window to swap a frame during a measure takes its place.
        connect(quick, &QObject::destroyed, this, [this, quick] {
            QMutexLocker locker(&m_lock);
            m_renderClocks.remove(quick);
            if (m_watched == quick)
                m_watched = nullptr;
        });
        // On the render thread, right after the swap.
        connect(quick, &QQuickWindow::frameSwapped, this, [this, quick] { frameSwapped(quick); }, Qt::DirectConnection);
    }
}

void FrameProbe::frameSwapped(QQuickWindow* window)
{
    clockid_t renderClock {};
    // The calling thread is the one that renders, so this is the clock renderCpuNs() later reads
    // from the GUI thread.
    pthread_getcpuclockid(pthread_self(), &renderClock);
    const qint64 now = m_clock.nsecsElapsed();
    QMutexLocker locker(&m_lock);
    m_renderClocks.insert(window, renderClock);
    // Stays true once a frame was swapped on a thread other than the probe's own; the result line
    // reports it.
    m_renderThread = m_renderThread || QThread::currentThread() != thread();
    if (!m_measure)
        return;
    if (!m_watched)
        m_watched = window;
    // Frames of two windows mixed together would hide each other's gaps, so only one window
    // counts.
    if (m_watched != window)
        return;
    // For a launch the turns start at the first frame, so the loading before it is not reported as
    // one long turn. The gap for frames still has lastNs at -1, so the note below counts this
    // frame without a gap.
    if (m_measure->beforeFirstFrame && !m_measure->firstFrameNs) {
        m_measure->firstFrameNs = now;
        m_measure->turns.lastNs = now;
        m_measure->turns.lastGuiCpuNs = cpuNs(m_guiClock);
        m_measure->turns.lastRenderCpuNs = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        m_measure->turns.lastProcessCpuNs = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    }
    m_measure->frames.note(
        now, cpuNs(m_guiClock), cpuNs(CLOCK_THREAD_CPUTIME_ID), cpuNs(CLOCK_PROCESS_CPUTIME_ID));
    // The next frame, asked for on the GUI thread as an animation asks for it.
    QMetaObject::invokeMethod(window, [window] { window->update(); }, Qt::QueuedConnection);
}

void FrameProbe::tick()
{
    watchNewWindows();
    {
        QMutexLocker locker(&m_lock);
        // During a launch no turn is noted until the first frame has set the starting values.
        if (m_measure && !(m_measure->beforeFirstFrame && !m_measure->firstFrameNs))
            m_measure->turns.note(m_clock.nsecsElapsed(), cpuNs(m_guiClock), renderCpuNs(m_watched),
                cpuNs(CLOCK_PROCESS_CPUTIME_ID));
    }
    if (m_next >= m_steps.size())
        return;
    // One step at most in each tick, so the event loop can handle what a step set off before the
    // next is tried. False means not yet: the same step runs again on the next tick.
    if (runStep(m_steps.at(m_next))) {
        std::fprintf(stderr, "frame-probe step %d done: %s %s\n", m_next + 1, qPrintable(m_steps.at(m_next).verb),
            qPrintable(m_steps.at(m_next).arguments.join(QLatin1Char(' '))));
        ++m_next;
        m_stepClock.restart();
    } else if (m_stepClock.elapsed() > stepTimeoutMs) {
        fail(QStringLiteral("step %1 (%2 %3) not done in time")
                 .arg(m_next + 1)
                 .arg(m_steps.at(m_next).verb, m_steps.at(m_next).arguments.join(QLatin1Char(' '))));
    }
}

bool FrameProbe::runStep(const Step& step)
{
    const QString name = step.arguments.value(0);
    // Looked up afresh on each try, since views may have made or destroyed items in between.
    // Windows are searched in the order they were first seen, and closed ones are skipped.
    auto find = [&]() -> QQuickItem* {
        for (const QPointer<QQuickWindow>& window : std::as_const(m_windows)) {
            if (QQuickItem* item = window ? shownItem(window->contentItem(), name) : nullptr)
                return item;
        }
        return nullptr;
    };
    if (step.verb == QLatin1String("click") || step.verb == QLatin1String("dclick")) {
        QQuickItem* item = find();
        if (!item || !item->isEnabled())
            return false;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // The click waits until the same item has kept the same rectangle for settledMs, so it
        // does not go to a place an animated item is just leaving. An item that last moved at 200
        // ms is clicked at 500 ms at the earliest.
        if (item != m_target || rect != m_targetRect) {
            m_target = item;
            m_targetRect = rect;
            m_targetStill.start();
            return false;
        }
        if (m_targetStill.elapsed() < settledMs)
            return false;
        // Forgotten, so that a second click on the same item waits for it to settle again.
        m_target = nullptr;
        {
            QMutexLocker locker(&m_lock);
            // A measure that follows the click then counts the frames of the clicked window. The
            // lock ends with this block, because the click's handlers run inside clickItem() and
            // may close a window, which takes m_lock again.
            m_watched = item->window();
        }
        clickItem(item, step.verb == QLatin1String("dclick"));
        return true;
    }
    if (step.verb == QLatin1String("enabled")) {
        QQuickItem* item = find();
        return item && item->isEnabled();
    }
    if (step.verb == QLatin1String("pick")) {
        for (const QPointer<QQuickWindow>& window : std::as_const(m_windows)) {
            QObject* chooser = window ? window->findChild<QObject*>(name) : nullptr;
            // A chooser that is not waiting yet is left alone, and the step is tried again on the
            // next tick.
            if (chooser && chooser->property("isWaiting").toBool())
                return QMetaObject::invokeMethod(
                    chooser, "accept", Q_ARG(QUrl, QUrl::fromLocalFile(step.arguments.value(1))));
        }
        return false;
    }
    if (step.verb == QLatin1String("measure")) {
        QMutexLocker locker(&m_lock);
        Measure measure;
        measure.label = name;
        measure.startNs = m_clock.nsecsElapsed();
        measure.startProcessCpuNs = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        measure.startGuiCpuNs = cpuNs(m_guiClock);
        // Before the first frame: the launch, which the rider counts from the start of the
        // program, not from the application object made a few hundred milliseconds later (its
        // time and CPU too: the GUI thread is the process's first).
        if (m_renderClocks.isEmpty()) {
            if (const std::optional<qint64> sinceStart = nsSinceProcessStart()) {
                // This may go below zero: 200 ms on the probe's clock in a process 500 ms old
                // gives a start of -300 ms, so the time before the clock started counts too.
                measure.startNs -= *sinceStart;
                measure.startProcessCpuNs = 0;
                measure.startGuiCpuNs = 0;
            }
        }
        measure.startRenderCpuNs = renderCpuNs(m_watched);
        // A gap runs from the start: the wait for the first frame after it counts. Before
        // the first frame there is no window to wait on.
        measure.beforeFirstFrame = m_renderClocks.isEmpty();
        for (Gap* gap : { &measure.frames, &measure.turns }) {
            // A launch starts with the -1 that note() reads as no start; its own startNs could be
            // negative and must not be used here.
            gap->lastNs = measure.beforeFirstFrame ? -1 : measure.startNs;
            gap->lastGuiCpuNs = measure.startGuiCpuNs;
            gap->lastRenderCpuNs = measure.startRenderCpuNs;
            gap->lastProcessCpuNs = measure.startProcessCpuNs;
        }
        m_measure = measure;
        // Asks for a frame even if nothing in the window changed; from then on each counted frame
        // asks for the next.
        if (m_watched)
            m_watched->update();
        return true;
    }
    if (step.verb == QLatin1String("until")) {
        QMutexLocker locker(&m_lock);
        // Without an open measure there is nothing to wait for, and the step is done at once.
        if (!m_measure)
            return true;
        // Read before the search, so the time the search takes is not part of shown_ms.
        const qint64 now = m_clock.nsecsElapsed();
        if (!m_measure->endNs) {
            // Searching a large item tree under the lock would hold up frameSwapped() and lengthen
            // the very gaps being measured. The measure is still there after relocking, since only
            // the GUI thread opens and closes one.
            locker.unlock();
            if (!find())
                return false;
            locker.relock();
            const bool given = step.arguments.size() > 1;
            const qint64 settleMs = given ? step.arguments.at(1).toLongLong() : defaultSettleMs;
            // The item is looked for only until it is first found; after that just the time
            // counts. Found at 1200 ms with the default settling time, the measure ends on the
            // first tick at or after 3200 ms.
            m_measure->endNs = now + settleMs * 1000000;
            std::printf("frame-probe %s shown_ms=%.1f\n", qPrintable(m_measure->label), ms(now - m_measure->startNs));
            std::fflush(stdout);
        }
        if (now < *m_measure->endNs)
            return false;
        // finishMeasure() takes the lock itself.
        locker.unlock();
        finishMeasure();
        return true;
    }
    if (step.verb == QLatin1String("quit")) {
        QCoreApplication::quit();
        return true;
    }
    fail(QStringLiteral("unknown step %1").arg(step.verb));
    return false;
}

void FrameProbe::finishMeasure()
{
    QMutexLocker locker(&m_lock);
    if (!m_measure)
        return;
    // A reference into m_measure, so the reset has to come after the printing. The wall and CPU
    // times include the settling time, and the gap ends are given relative to the measure's start.
    const Measure& m = *m_measure;
    const qint64 now = m_clock.nsecsElapsed();
    std::printf("frame-probe %s wall_ms=%.1f process_cpu_ms=%.1f gui_cpu_ms=%.1f render_cpu_ms=%.1f frames=%d "
                "frame_gap_ms=%.1f frame_gap_gui_cpu_ms=%.1f frame_gap_render_cpu_ms=%.1f frame_gap_process_cpu_ms=%.1f "
                "turns=%d turn_gap_ms=%.1f turn_gap_gui_cpu_ms=%.1f turn_gap_render_cpu_ms=%.1f "
                "turn_gap_process_cpu_ms=%.1f frame_gap_end_ms=%.1f turn_gap_end_ms=%.1f render_thread=%s%s\n",
        qPrintable(m.label), ms(now - m.startNs), ms(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - m.startProcessCpuNs),
        ms(cpuNs(m_guiClock) - m.startGuiCpuNs), ms(renderCpuNs(m_watched) - m.startRenderCpuNs), m.frames.count,
        ms(m.frames.longestNs), ms(m.frames.guiCpuNs), ms(m.frames.renderCpuNs), ms(m.frames.processCpuNs),
        m.turns.count, ms(m.turns.longestNs), ms(m.turns.guiCpuNs), ms(m.turns.renderCpuNs), ms(m.turns.processCpuNs),
        ms(m.frames.longestEndNs - m.startNs), ms(m.turns.longestEndNs - m.startNs), m_renderThread ? "yes" : "no",
        m.firstFrameNs ? qPrintable(QStringLiteral(" first_frame_ms=%1").arg(ms(*m.firstFrameNs - m.startNs), 0, 'f', 1))
                       : "");
    std::fflush(stdout);
    m_measure.reset();
}

void FrameProbe::fail(const QString& reason)
{
    std::fprintf(stderr, "frame-probe failed: %s\n", qPrintable(reason));
    // The step passed to runStep() is a reference into this list, so it must not be used after
    // this call.
    m_steps.clear();
    m_ticker.stop();
    QCoreApplication::exit(3);
}

} // namespace wl
