#include "app/WindowManager.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace wl {

Q_LOGGING_CATEGORY(windowManagerLog, "wanderloom.app.windows")

WindowManager::WindowManager(QObject* parent)
    : QObject(parent)
{
}

WindowManager::~WindowManager()
{
    for (const QPointer<QQuickWindow>& window : std::as_const(m_windows))
        delete window.data();
}

void WindowManager::registerWindow(const QString& id, const WindowLayout& layout)
{
    m_layouts.insert(id, layout);
}

QQmlEngine* WindowManager::engine() const
{
    if (m_engine)
        return m_engine;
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
    if (!window) {
        qCWarning(windowManagerLog) << "The window" << id << "could not be built:" << component.errorString();
        delete created;
        return nullptr;
    }
    if (layout->minimumSize.isValid())
        window->setMinimumSize(layout->minimumSize);
    if (layout->size.isValid())
        window->resize(layout->size.expandedTo(layout->minimumSize));
    m_windows.insert(id, window);
    emit windowCreated(id);
    window->show();
    window->raise();
    window->requestActivate();
    return window;
}

} // namespace wl
