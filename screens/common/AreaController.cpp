/*
 * Holds the state the areas' controllers share and announces it only when it really changes.
 */
#include "screens/common/AreaController.h"

namespace wl {

AreaController::AreaController(QObject* parent)
    : QObject(parent)
{
}

void AreaController::setShown(bool shown)
{
    if (m_isShown == shown)
        return;
    // Stored before both notices, so the area's hook, which runs first, already reads the new
    // state.
    m_isShown = shown;
    shownChanged();
    emit isShownChanged();
}

void AreaController::setMapSearch(QObject* search)
{
    if (m_mapSearch == search)
        return;
    m_mapSearch = search;
    emit mapSearchChanged();
}

bool AreaController::holdsLeaving(std::function<void()>)
{
    return false;
}

} // namespace wl
