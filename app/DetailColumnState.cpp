/*
 * Gathers the window's selection flags and the areas held by AppState into one SelectionState, and
 * answers QML's layout questions from it. Nothing derived is cached: each answer calls state()
 * afresh. A changed flag emits inputsChanged, which the constructor chains to answersChanged,
 * while an area change in AppState emits answersChanged directly.
 */
#include "app/DetailColumnState.h"

#include "app/AppState.h"

namespace wl {

DetailColumnState::DetailColumnState(QObject* parent)
    : QObject(parent)
{
    connect(this, &DetailColumnState::inputsChanged, this, &DetailColumnState::answersChanged);
}

void DetailColumnState::setAppState(AppState* state)
{
    if (m_appState == state)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = state;
    if (state) {
        connect(state, &AppState::selectedAreaChanged, this, &DetailColumnState::answersChanged);
        connect(state, &AppState::selectedLibraryAreaChanged, this, &DetailColumnState::answersChanged);
    }
    emit inputsChanged();
}

// The reference points at one of this object's own members. An unchanged value emits nothing,
// which keeps QML bindings from re-evaluating needlessly.
void DetailColumnState::setFlag(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    emit inputsChanged();
}

// Works on a copy, so the areas filled in here never reach m_state. Without an AppState, the areas
// keep the defaults of SelectionState.
SelectionState DetailColumnState::state() const
{
    SelectionState result = m_state;
    result.hasActiveSource = m_hasActiveSource;
    if (m_appState) {
        result.area = m_appState->selectedArea();
        result.libraryArea = m_appState->selectedLibraryArea();
    }
    return result;
}

QString DetailColumnState::detailContentText() const
{
    return detailColumnContentName(detailColumnContent(state()));
}

QString DetailColumnState::detailsPaneRowText() const
{
    switch (detailsPaneRow(state())) {
    case DetailsPaneRow::route:
        return QStringLiteral("route");
    case DetailsPaneRow::trip:
        return QStringLiteral("trip");
    case DetailsPaneRow::waypoint:
        return QStringLiteral("waypoint");
    case DetailsPaneRow::poiWaypoint:
        return QStringLiteral("poiWaypoint");
    case DetailsPaneRow::exploreItem:
        return QStringLiteral("exploreItem");
    case DetailsPaneRow::previewItem:
        return QStringLiteral("previewItem");
    case DetailsPaneRow::poiSearchResults:
        return QStringLiteral("poiSearchResults");
    case DetailsPaneRow::placeholder:
        return QStringLiteral("placeholder");
    }
    return QStringLiteral("placeholder");
}

QString DetailColumnState::placeholderText() const
{
    // A library area's pane with nothing to show stays empty.
    if (m_appState && m_appState->selectedLibraryArea())
        return QString();
    return detailsPlaceholderText(state().area);
}

// Addresses the trips area whichever area is shown. When no ratio comes back, the stored one
// stays; otherwise setSplitRatio clamps it to 0.15 to 0.85.
void DetailColumnState::reportPreferredTripDetailsHeight(double preferredHeight, double containerHeight)
{
    if (!m_appState)
        return;
    const std::optional<double> ratio
        = tripDetailsSplitRatio(m_appState->layoutMode(DeviceArea::trips), containerHeight, preferredHeight);
    if (ratio)
        m_appState->setSplitRatio(*ratio, DeviceArea::trips);
}

} // namespace wl
