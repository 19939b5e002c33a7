#pragma once


#include "platform/WorkPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace wl {

// Runs `job` on a worker thread and hands its result to `done` on the GUI thread, only
// while `guard` still lives. Unlike a future's continuation with a context object, a guard
// that is gone before the job ends is no error: the result is simply dropped.
template <typename Job, typename Done> void runThenOnGuiThread(QObject* guard, Job job, Done done)
{
    auto work = [guard = QPointer<QObject>(guard), job = std::move(job), done = std::move(done)]() mutable {
        auto result = job();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    };
    // Nobody waits for the future: the result travels by the queued call above.
    (void)QtConcurrent::run(workPool(), std::move(work));
}

} // namespace wl
