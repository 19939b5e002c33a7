#pragma once

#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/WorkPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace wl {

namespace detail {

template <typename Job, typename Done> void runThenOnGuiThread(QObject* guard, Job job, Done done, bool whole)
{
    auto work = [guard = QPointer<QObject>(guard), job = std::move(job), done = std::move(done), whole]() mutable {
        std::optional<decltype(job())> made;
        try {
            made.emplace(whole ? job() : runEndable(job));
        } catch (const CancelledError&) {
            // The application has ended: no one is left to take the result.
            return;
        }
        auto result = std::move(*made);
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

} // namespace detail

// Runs `job` on a worker thread and hands its result to `done` on the GUI thread, only
// while `guard` still lives. Unlike a future's continuation with a context object, a guard
// that is gone before the job ends is no error: the result is simply dropped. The job ends
// with the application (runEndable); its result then goes nowhere.
template <typename Job, typename Done> void runThenOnGuiThread(QObject* guard, Job job, Done done)
{
    detail::runThenOnGuiThread(guard, std::move(job), std::move(done), false);
}

// The same for a job that writes: it runs whole even when the application ends meanwhile.
template <typename Job, typename Done> void runWholeThenOnGuiThread(QObject* guard, Job job, Done done)
{
    detail::runThenOnGuiThread(guard, std::move(job), std::move(done), true);
}

} // namespace wl
