/*
 * Keeps two per-thread values, whether this is the window's thread and which read is allowed on
 * it, and logs a critical message for a read that breaks the rule. Scoped objects set the values
 * and restore the previous ones, so they nest but must end in reverse order on the thread that
 * made them.
 */
#include "platform/WindowThread.h"

#include <QDebug>

namespace wl {

namespace {

thread_local bool t_windowThread = false;
// The reason of the innermost allowance of this thread, or -1 when none is in force.
thread_local int t_allowed = -1;

} // namespace

WindowThreadMark::WindowThreadMark()
    : m_previous(t_windowThread)
{
    t_windowThread = true;
}

WindowThreadMark::~WindowThreadMark()
{
    t_windowThread = m_previous;
}

bool onWindowThread()
{
    return t_windowThread;
}

WindowThreadReadAllowed::WindowThreadReadAllowed(WindowThreadRead reason)
    : m_previous(t_allowed)
{
    // Reasons must convert to 0 or more, since -1 means no allowance.
    t_allowed = int(reason);
}

WindowThreadReadAllowed::~WindowThreadReadAllowed()
{
    t_allowed = m_previous;
}

void reportReadOnWindowThread(const QString& path)
{
    // Reporting only logs; the read itself is not stopped.
    if (!t_windowThread || t_allowed >= 0)
        return;
    qCritical().noquote() << QStringLiteral(
        "The file \u201c%1\u201d was read on the window's thread, where the window waits for the disk: "
        "read it on the work pool (platform/ConcurrentTask.h), or name it in WindowThreadRead with "
        "the reason it must be read there.")
                                 .arg(path);
}

} // namespace wl
