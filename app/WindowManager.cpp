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

void WindowManager::registerWindow(const QString& id, const WindowSpec& spec)
{
    m_specs.insert(id, spec);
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

QQuickWindow* WindowManager::open(const QString& id)
{
    if (QQuickWindow* existing = m_windows.value(id)) {
        existing->show();
        existing->raise();
        existing->requestActivate();
        return existing;
    }
    const auto spec = m_specs.constFind(id);
    if (spec == m_specs.constEnd()) {
        qCWarning(windowManagerLog) << "No window is registered as" << id;
        return nullptr;
    }
    QQmlEngine* qml = engine();
    if (!qml) {
        qCWarning(windowManagerLog) << "No QML engine to build the window" << id;
        return nullptr;
    }
    QQmlComponent component(qml, spec->source);
    QObject* created = component.create();
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        qCWarning(windowManagerLog) << "The window" << id << "could not be built:" << component.errorString();
        delete created;
        return nullptr;
    }
    if (spec->minimumSize.isValid())
        window->setMinimumSize(spec->minimumSize);
    if (spec->size.isValid())
        window->resize(spec->size.expandedTo(spec->minimumSize));
    m_windows.insert(id, window);
    emit windowCreated(id);
    window->show();
    window->raise();
    window->requestActivate();
    return window;
}

} // namespace wl
