#include "app/InstanceHandOver.h"

#include "platform/StandardOutput.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wl {

namespace {

    constexpr char askLine[] = "show\n";
    constexpr char shownLine[] = "shown\n";

    // Waits until `descriptor` can be read or written (`events`) within what is left of the
    // deadline; false when the time ran out or the wait failed.
    bool waitFor(int descriptor, short events, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return false;
            pollfd entry { descriptor, events, 0 };
            const int ready = ::poll(&entry, 1, int(left));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

} // namespace

InstanceHandOver::InstanceHandOver(const QString& folder, QWindow* window, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_window(window)
{
    const QString path = QDir(folder).filePath(socketName);
    // Only this user's starts may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The folder's lock is this run's: a socket there is what an earlier run left.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        printLine(QStringLiteral("[InstanceHandOver] Another start cannot bring this window to the front: ")
            + m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceHandOver::answer);
}

bool InstanceHandOver::isListening() const
{
    return m_server->isListening();
}

void InstanceHandOver::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short line; anything else, or more of it, is not an ask of ours.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != askLine) {
                socket->abort();
                return;
            }
            if (m_window) {
                if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible())
                    m_window->showNormal();
                m_window->raise();
                m_window->requestActivate();
            }
            printLine(QStringLiteral("[InstanceHandOver] The window was brought to the front for another start"));
            emit windowShown();
            socket->write(shownLine);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool InstanceHandOver::askToShowWindow(const QString& folder, int timeoutMs)
{
    const QByteArray path = QDir(folder).filePath(socketName).toLocal8Bit();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // Without blocking: a run whose queue of asks is full, or that never answers, costs at
    // most the time given.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool shown = false;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && waitFor(descriptor, POLLOUT, deadline)
        && ::send(descriptor, askLine, sizeof(askLine) - 1, MSG_NOSIGNAL) == qsizetype(sizeof(askLine) - 1)) {
        QByteArray received;
        char buffer[16];
        while (received.size() < qsizetype(sizeof(shownLine)) && waitFor(descriptor, POLLIN, deadline)) {
            const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
            if (count > 0)
                received.append(buffer, count);
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
        shown = received == shownLine;
    }
    ::close(descriptor);
    return shown;
}

} // namespace wl
