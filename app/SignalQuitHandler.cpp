/*
 * Carries SIGTERM and SIGINT out of signal context into the Qt event loop: the handler writes a
 * byte into one end of a socket pair, and a notifier on the other end runs the slot that quits.
 * The pair belongs to the process, so one instance at a time can use it.
 */
#include "app/SignalQuitHandler.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wl {

namespace {

// A signal handler may only write to a descriptor; the pair is the one piece of
// process-wide state the handler needs.
int signalPipe[2] = { -1, -1 };

void handleSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

SignalQuitHandler::SignalQuitHandler(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuitHandler::onSignal);

    // Installed only once the pair exists; if socketpair fails, both signals keep their previous
    // action.
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

SignalQuitHandler::~SignalQuitHandler()
{
    // Default actions return before the descriptors close, so a later signal does not write to a
    // closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    if (signalPipe[0] >= 0) {
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}

void SignalQuitHandler::onSignal()
{
    // An unread byte would keep the notifier firing.
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    QCoreApplication::quit();
}

} // namespace wl
