/*
 * Builds the registered QML windows on first use, keeps at most one current window per id and fits
 * them to the screen. open() shows an existing window again or creates one from its layout, places
 * it, records it and then announces it. The placing is plain arithmetic in placeWithin(), which
 * keepOnScreen() feeds with the screen, the frame and a centre.
 */
#include "app/WindowManager.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace wl {

Q_LOGGING_CATEGORY(windowManagerLog, "wanderloom.app.windows")

WindowManager::WindowManager(QObject* parent)
    : QObject(parent)
{
}

WindowManager::~WindowManager()
{
    // The windows are created without a parent, so they are deleted here; one destroyed earlier
    // has left a null pointer, which delete ignores.
    for (const QPointer<QQuickWindow>& window : std::as_const(m_windows))
        delete window.data();
}

void WindowManager::registerWindow(const QString& id, const WindowLayout& layout)
{
    // Registering an id again replaces its layout, which affects only windows built afterwards.
    m_layouts.insert(id, layout);
}

QQmlEngine* WindowManager::engine() const
{
    if (m_engine)
        return m_engine;
    // Without an engine of its own the manager uses the one it was created in, and gets null if
    // there is none.
    return qmlEngine(this);
}

QQuickWindow* WindowManager::window(const QString& id) const
{
    return m_windows.value(id);
}

void WindowManager::closeAll()
{
    for (const QPointer<QQuickWindow>& window : std::as_const(m_windows)) {
        if (window && window->isVisible())
            window->close();
    }
}

QQuickWindow* WindowManager::open(const QString& id)
{
    // A window destroyed elsewhere leaves a null entry, so it falls through here and is built
    // anew.
    if (QQuickWindow* existing = m_windows.value(id)) {
        existing->show();
        existing->raise();
        existing->requestActivate();
        return existing;
    }
    const auto layout = m_layouts.constFind(id);
    if (layout == m_layouts.constEnd()) {
        qCWarning(windowManagerLog) << "No window is registered as" << id;
        return nullptr;
    }
    QQmlEngine* qml = engine();
    if (!qml) {
        qCWarning(windowManagerLog) << "No QML engine to build the window" << id;
        return nullptr;
    }
    QQmlComponent component(qml, layout->source);
    // Qt 6.4 crashes when initial properties are given to a component that failed to load.
    if (component.isError()) {
        qCWarning(windowManagerLog) << "The window" << id << "could not be built:" << component.errorString();
        return nullptr;
    }
    QObject* created = component.createWithInitialProperties(layout->initialProperties);
    auto* window = qobject_cast<QQuickWindow*>(created);
    // Also null when the QML root is not a window; that object is then deleted, as nothing else
    // would own it.
    if (!window) {
        qCWarning(windowManagerLog) << "The window" << id << "could not be built:" << component.errorString();
        delete created;
        return nullptr;
    }
    // An invalid size means that the layout gives none: the minimum becomes 0 x 0, and the size is
    // the one the QML set.
    const QSize minimumSize = layout->minimumSize.isValid() ? layout->minimumSize : QSize(0, 0);
    const QSize size = layout->size.isValid() ? layout->size.expandedTo(minimumSize) : window->size();
    keepOnScreen(window, size, minimumSize);
    // Recorded before the signal, so that a receiver can already get it from window(id).
    m_windows.insert(id, window);
    emit windowCreated(id);
    window->show();
    // The frame is known once the window is shown; a window with a frame is moved once more
    // so that the frame stays on the screen as well.
    if (!window->frameMargins().isNull())
        keepOnScreen(window, window->size(), window->minimumSize());
    window->raise();
    window->requestActivate();
    return window;
}

// Example: an area of 1000 x 700 at (0, 0) with a 30 pixel top frame leaves 1000 x 670 from y =
// 30. A size of 1200 x 600 is cut to 1000 x 600, and around the centre (500, 350) it ends up at
// (0, 51).
WindowManager::Placement WindowManager::placeWithin(
    const QRect& available, const QMargins& frame, QSize size, QSize minimumSize, QPoint centre)
{
    const QRect inner = available.marginsRemoved(frame);
    // At least one pixel each way, even if the frame is larger than the area.
    const QSize room = inner.size().expandedTo(QSize(1, 1));
    Placement placement;
    // The minimum gives way to the screen; otherwise it would force the window past the edge.
    placement.minimumSize = minimumSize.boundedTo(room);
    const QSize fitted = size.expandedTo(placement.minimumSize).boundedTo(room);
    QRect geometry(QPoint(0, 0), fitted);
    geometry.moveCenter(centre);
    // Within the area, the top left corner first: a window larger than the area still shows
    // its title bar.
    geometry.moveLeft(std::max(inner.left(), std::min(geometry.left(), inner.right() - fitted.width() + 1)));
    // QRect::bottom() is the last row inside, hence the + 1: with a bottom of 699 and a height of
    // 600 the lowest top is 100.
    geometry.moveTop(std::max(inner.top(), std::min(geometry.top(), inner.bottom() - fitted.height() + 1)));
    placement.geometry = geometry;
    return placement;
}

void WindowManager::fitToScreen(QQuickWindow* window)
{
    if (!window)
        return;
    // Starts from the window's current minimum, so one lowered for a small screen is not raised
    // again here.
    keepOnScreen(window, window->size(), window->minimumSize());
}

void WindowManager::keepOnScreen(QQuickWindow* window, QSize size, QSize minimumSize)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->setMinimumSize(minimumSize);
        window->resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Over the window the rider works in, where there is one on this screen.
    QPoint centre = available.center();
    // A window that is itself in focus, or has no focused neighbour on its screen, keeps its own
    // centre while visible; a hidden one goes to the middle of the screen.
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus != window && focus->screen() == screen)
        centre = focus->geometry().center();
    else if (window->isVisible())
        centre = window->geometry().center();
    const Placement placement = placeWithin(available, window->frameMargins(), size, minimumSize, centre);
    // The minimum is set first, since the old one may be larger than the new geometry.
    window->setMinimumSize(placement.minimumSize);
    window->setGeometry(placement.geometry);
}

} // namespace wl
