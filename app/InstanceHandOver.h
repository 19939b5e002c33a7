#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWindow;

namespace wl {

// A second start of the application on the folders of a run that is open hands over to
// that run: it asks the run to bring its window to the front and ends. The run listens on
// a socket in its data folder, which only the same user may reach, and answers each ask
// once its window is shown.
class InstanceHandOver : public QObject {
    Q_OBJECT
public:
    // The socket's name in the data folder.
    static inline const QString socketName = QStringLiteral(".wanderloom-window");

    // Listens in `folder`, whose lock this run holds (a socket left there by an earlier run
    // is removed first), and brings `window` to the front on each ask. When the socket
    // cannot be made (a folder path too long for one), later starts only say that this run
    // is open, which is logged.
    // The socket goes with the object: its server removes it when it closes.
    InstanceHandOver(const QString& folder, QWindow* window, QObject* parent = nullptr);

    bool isListening() const;

    // For a start that found `folder` held by another run: asks that run to show its window
    // and waits at most `timeoutMs` for its answer. True once the run said its window is
    // shown; false when no run answers there (an older run, a hung one, none). Needs no
    // application object: it runs before one exists.
    static bool askToShowWindow(const QString& folder, int timeoutMs = 3000);

signals:
    // The window was brought to the front for another start.
    void windowShown();

private:
    void answer();

    QLocalServer* m_server = nullptr;
    QPointer<QWindow> m_window;
};

} // namespace wl
