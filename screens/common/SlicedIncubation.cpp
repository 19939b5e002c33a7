#include "screens/common/SlicedIncubation.h"

#include <QQmlEngine>
#include <QTimer>

namespace wl {

SlicedIncubationController::SlicedIncubationController(QObject* parent)
    : QObject(parent)
{
}

void SlicedIncubationController::install(QQmlEngine& engine)
{
    if (!engine.incubationController())
        engine.setIncubationController(new SlicedIncubationController(&engine));
}

void SlicedIncubationController::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        scheduleSlice();
}

void SlicedIncubationController::scheduleSlice()
{
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    QTimer::singleShot(0, this, &SlicedIncubationController::runSlice);
}

void SlicedIncubationController::runSlice()
{
    m_sliceScheduled = false;
    if (!engine())
        return;
    incubateFor(sliceMs);
    if (incubatingObjectCount() > 0)
        scheduleSlice();
}

} // namespace wl
