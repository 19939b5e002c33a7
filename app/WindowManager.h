#pragma once

#include <QHash>
#include <QObject>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QQmlEngine>

class QQuickWindow;

namespace wl {

// Opens the application's extra windows by identifier. Each window is created once, from
// its registered QML file, with its size and minimum size; asking again shows and raises
// the same window, so its state survives closing it.
class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    struct WindowLayout {
        QUrl source; // a QML file whose root is a Window
        QSize size; // the size it opens with
        QSize minimumSize;
        // Set on the window as it is created (its required properties, such as the model
        // it shows).
        QVariantMap initialProperties {};
    };

    // The engine that builds the windows; by default the one that created this object.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }
    void registerWindow(const QString& id, const WindowLayout& layout);
    Q_INVOKABLE bool isRegistered(const QString& id) const { return m_layouts.contains(id); }

    // Shows the window, creating it on the first call. Returns it, or nullptr for an
    // unknown id or a QML file that does not build a window (the error is logged).
    QQuickWindow* open(const QString& id);
    Q_INVOKABLE bool openWindow(const QString& id) { return open(id) != nullptr; }

    struct Placement {
        QRect geometry; // the window's own area, without its frame
        QSize minimumSize;
    };
    // Where a window of `size` (at least `minimumSize`) opens so that it and its frame lie
    // within `available`, the screen's area less its panels: the size and the minimum are
    // cut to what fits, and the window is centred on `centre` as far as the area allows.
    static Placement placeWithin(
        const QRect& available, const QMargins& frame, QSize size, QSize minimumSize, QPoint centre);

    // Fits a window that is made elsewhere (the main window) to its screen as the extra
    // windows are: its size and minimum size cut to the screen's area less its panels, with
    // its frame inside that area.
    static void fitToScreen(QQuickWindow* window);

    // The window of an id once it was created.
    QQuickWindow* window(const QString& id) const;
    // Closes every open window the way its close button does (each runs its own closing
    // steps); the main window calls it as it closes, so the application ends with it.
    Q_INVOKABLE void closeAll();

signals:
    void windowCreated(const QString& id);

private:
    QQmlEngine* engine() const;
    static void keepOnScreen(QQuickWindow* window, QSize size, QSize minimumSize);

    QPointer<QQmlEngine> m_engine;
    QHash<QString, WindowLayout> m_layouts;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
};

} // namespace wl
