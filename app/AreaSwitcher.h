#pragma once

#include "app/AppState.h"
#include "screens/common/AreaSteps.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {

// The steps that choosing `entered` runs, in order, when `previous` was the stored device
// area and `library` the library area shown.
QList<AreaStep> areaSelectionSteps(DeviceArea previous, std::optional<LibraryArea> library, DeviceArea entered);

// The steps that choosing the library area `entered` runs while `current` is shown; the
// library area itself is stored between the leaving steps and the clearing steps.
QList<AreaStep> librarySelectionLeavingSteps(std::optional<LibraryArea> current, LibraryArea entered);
QList<AreaStep> librarySelectionClearingSteps(LibraryArea entered);

// The step's name as QML sees it ("clearSelectedTrip").
QString areaStepName(AreaStep step);

// Switches the main window's areas. The areas add the handlers of the steps they own (the
// window those of its map); a step runs its handlers in the order they were added, and a
// step of an area the window does not offer yet runs nothing.
//
// A choice in the sidebar stores the area and the change of the stored area asks for the
// switch once more. That second request would start the file manager's connection or the
// Explore load a second time while the first may still run, so a request for the area
// whose switch is already under way is dropped: every choice runs its steps exactly once.
class AreaSwitcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)

public:
    explicit AreaSwitcher(QObject* parent = nullptr);

    AppState* appState() const { return m_appState; }
    void setAppState(AppState* state);

    // Replaces the step's handlers with this one; addStepHandler adds one after the others.
    void setStepHandler(AreaStep step, std::function<void()> handler);
    void addStepHandler(AreaStep step, std::function<void()> handler);

    void handleAreaSelection(DeviceArea area);
    void selectLibraryArea(LibraryArea area);

    // Asked before a choice in the sidebar leaves the area shown: true when the shown area
    // holds the switch and runs `proceed` later (or never, when the rider stays).
    using LeaveGuard = std::function<bool(std::function<void()> proceed)>;
    void setLeaveGuard(LeaveGuard guard) { m_leaveGuard = std::move(guard); }

    // QML, the rider's choice in the sidebar: the areas as raw texts; an unknown text changes
    // nothing, and a choice that leaves the area shown asks the leave guard first.
    Q_INVOKABLE void selectArea(const QString& area);
    Q_INVOKABLE void selectLibrary(const QString& area);

signals:
    void appStateChanged();

private:
    void onStoredAreaChanged();
    void run(const QList<AreaStep>& steps);
    // Whether the guard holds the switch that `proceed` makes.
    bool isLeavingHeld(std::function<void()> proceed);

    QPointer<AppState> m_appState;
    QHash<int, QList<std::function<void()>>> m_handlers;
    std::optional<DeviceArea> m_switching;
    LeaveGuard m_leaveGuard;
};

} // namespace wl
