/*
 * Incubates QML objects from a single-shot timer: a positive count starts it, and a slice starts
 * it again while objects remain, so it rests once nothing is left.
 */
#include "screens/common/SlicedIncubation.h"

#include <QQmlEngine>
#include <QTimer>

namespace wl {

SlicedIncubationController::SlicedIncubationController(QObject* parent)
    : QObject(parent)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setTimerType(Qt::PreciseTimer);
    m_nextSlice.setInterval(1);
    connect(&m_nextSlice, &QTimer::timeout, this, &SlicedIncubationController::runSlice);
}

void SlicedIncubationController::install(QQmlEngine& engine)
{
    if (!engine.incubationController())
        engine.setIncubationController(new SlicedIncubationController(&engine));
}

void SlicedIncubationController::incubatingObjectCountChanged(int count)
{
    // Starting a running QTimer begins its interval anew, which would push the waiting slice back.
    if (count > 0 && !m_nextSlice.isActive())
        m_nextSlice.start();
}

void SlicedIncubationController::runSlice()
{
    if (!engine())
        return;
    incubateFor(sliceMs);
    if (incubatingObjectCount() > 0)
        m_nextSlice.start();
}

} // namespace wl
