#pragma once

#include "screens/common/AreaController.h"
#include "app/AppState.h"
#include "screens/common/AreaScreenCatalogue.h"
#include "app/AreaSwitcher.h"
#include "app/DetailColumnState.h"
#include "app/MainToolbarViewModel.h"
#include "app/MainWindowReactions.h"
#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"
#include "model/TripSource.h"
#include "screens/common/AreaSteps.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class ExploreAreaController;
class FileManagerAreaController;
class LibraryGPXAreaController;
class LibrarySymbolsAreaController;
class POIAreaController;
class LibraryPOIAreaController;
class LibraryThemesAreaController;
class LibraryVehiclesAreaController;
class VehiclesAreaController;
class WindowManager;
class MapViewModel;
class RoutesAreaController;
class ThemesAreaController;
class TrackLogsAreaController;
class TripsAreaController;
class WaypointsAreaController;

// The areas of one main window: one controller per area the window offers, made with the
// window and living as long as it. The window hands in its frame's objects; this object
// adds each area's steps to the area switcher and the window's reactions, registers the
// areas' screens, tells each controller whether its area is shown, and feeds the detail
// column's queries and the toolbar from the controllers. The frame's QML reads the shown
// area's controller and creates that area's views with it.
//
// A change of source is handled once the trip list has handed over the new source's
// trips and folder flags (on a later turn of the event loop). A new navigator over MTP is
// a change of source too, although the source's kind and name stay the same.
class MainWindowAreas : public QObject, public QQmlParserStatus, private AreaStepRegistry {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(wl::AppState* appState MEMBER m_appState)
    Q_PROPERTY(wl::AreaSwitcher* switcher MEMBER m_switcher)
    Q_PROPERTY(wl::MainWindowReactions* reactions MEMBER m_reactions)
    Q_PROPERTY(wl::SidebarViewModel* sidebar MEMBER m_sidebar)
    Q_PROPERTY(wl::AreaScreenCatalogue* catalogue MEMBER m_catalogue)
    Q_PROPERTY(wl::SourceBoxViewModel* sourceBox MEMBER m_sourceBox)
    Q_PROPERTY(wl::DetailColumnState* detailColumnState MEMBER m_detailColumnState)
    Q_PROPERTY(wl::MainToolbarViewModel* toolbar MEMBER m_toolbar)
    Q_PROPERTY(QObject* mapViewModel READ mapViewModelObject WRITE setMapViewModelObject)
    // The window's file chooser, for the areas' open, save and folder panels; not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser)
    // The window's manager of extra windows (the "Create Vehicle" window); not owned.
    Q_PROPERTY(QObject* windowManager READ windowManagerObject WRITE setWindowManagerObject)
    // The height of the detail column, which the trip details are measured against.
    Q_PROPERTY(double detailContainerHeight READ detailContainerHeight WRITE setDetailContainerHeight NOTIFY
            detailContainerHeightChanged)
    // The window's trip list, where every source is loaded.
    Q_PROPERTY(QObject* tripList READ tripListObject CONSTANT)
    Q_PROPERTY(QList<wl::AreaController*> controllers READ controllers CONSTANT)
    // The controller of the area shown: the library area's while one is shown, else the
    // device area's once a source is loaded; null otherwise.
    Q_PROPERTY(wl::AreaController* shownController READ shownController NOTIFY shownChanged)
    // The screen of the content column: the library area's when one is shown, else the
    // device area's once a source is loaded; empty for the empty state.
    Q_PROPERTY(QUrl shownScreen READ shownScreen NOTIFY shownChanged)
    Q_PROPERTY(bool showsLibraryArea READ showsLibraryArea NOTIFY shownChanged)
    // Changes with every selection whose change animates the detail column.
    Q_PROPERTY(QString detailSelectionKey READ detailSelectionKey NOTIFY detailSelectionKeyChanged)

public:
    explicit MainWindowAreas(QObject* parent = nullptr);
    ~MainWindowAreas() override;

    TripsAreaController* trips() const { return m_trips; }
    RoutesAreaController* routes() const { return m_routes; }
    WaypointsAreaController* waypoints() const { return m_waypoints; }
    TrackLogsAreaController* trackLogs() const { return m_trackLogs; }
    FileManagerAreaController* fileManager() const { return m_fileManager; }
    LibraryGPXAreaController* libraryGPX() const { return m_libraryGPX; }
    ThemesAreaController* themes() const { return m_themes; }
    LibraryThemesAreaController* libraryThemes() const { return m_libraryThemes; }
    QList<AreaController*> controllers() const { return m_controllers; }
    VehiclesAreaController* vehicles() const { return m_vehicles; }
    ExploreAreaController* explore() const { return m_explore; }
    LibraryVehiclesAreaController* libraryVehicles() const { return m_libraryVehicles; }
    POIAreaController* poi() const { return m_poi; }
    LibraryPOIAreaController* libraryPOI() const { return m_libraryPOI; }
    AreaSwitcher* switcher() const { return m_switcher; }
    QObject* windowManagerObject() const;
    void setWindowManagerObject(QObject* windows);

    QObject* tripListObject() const;
    QObject* mapViewModelObject() const;
    void setMapViewModelObject(QObject* map);
    double detailContainerHeight() const { return m_detailContainerHeight; }
    QObject* fileChooser() const;
    void setFileChooser(QObject* chooser);
    void setDetailContainerHeight(double height);

    AreaController* shownController() const { return m_shown; }
    // The screen of the shown area; it changes together with shownController, never before it.
    QUrl shownScreen() const { return m_shownScreen; }
    bool showsLibraryArea() const { return m_showsLibraryArea; }
    QString detailSelectionKey() const { return m_detailSelectionKey; }

    // QQmlParserStatus: the frame's objects are all handed in once the window is built.
    void classBegin() override { }
    void componentComplete() override;

signals:
    void shownChanged();
    void detailSelectionKeyChanged();
    void detailContainerHeightChanged();

private:
    void addStepHandler(AreaStep step, std::function<void()> handler) override;
    void addSourceChangeHandler(SourceChangeStep step, std::function<void()> handler) override;

    void wireToolbar();
    // Which area is shown, and every answer that follows from the areas' selections.
    void updateShown();
    QUrl screenOfSelection() const;
    void updateSelections();
    // The trip list changed its source or its navigator: handled once its trips are in.
    void sourceMayHaveChanged();
    void handleSourceIfChanged();

    QPointer<AppState> m_appState;
    QPointer<AreaSwitcher> m_switcher;
    QPointer<MainWindowReactions> m_reactions;
    QPointer<SidebarViewModel> m_sidebar;
    QPointer<AreaScreenCatalogue> m_catalogue;
    QPointer<SourceBoxViewModel> m_sourceBox;
    QPointer<DetailColumnState> m_detailColumnState;
    QPointer<MainToolbarViewModel> m_toolbar;
    QPointer<MapViewModel> m_map;
    double m_detailContainerHeight = 0;

    TripsAreaController* m_trips = nullptr;
    RoutesAreaController* m_routes = nullptr;
    WaypointsAreaController* m_waypoints = nullptr;
    TrackLogsAreaController* m_trackLogs = nullptr;
    FileManagerAreaController* m_fileManager = nullptr;
    LibraryGPXAreaController* m_libraryGPX = nullptr;
    LibrarySymbolsAreaController* m_librarySymbols = nullptr;
    ThemesAreaController* m_themes = nullptr;
    LibraryThemesAreaController* m_libraryThemes = nullptr;
    VehiclesAreaController* m_vehicles = nullptr;
    LibraryVehiclesAreaController* m_libraryVehicles = nullptr;
    ExploreAreaController* m_explore = nullptr;
    POIAreaController* m_poi = nullptr;
    LibraryPOIAreaController* m_libraryPOI = nullptr;
    QPointer<WindowManager> m_windowManager;
    QList<AreaController*> m_controllers;
    AreaController* m_shown = nullptr;
    QUrl m_shownScreen;
    bool m_showsLibraryArea = false;
    QString m_detailSelectionKey;

    // The source the reactions last handled, and the serial of its navigator over MTP.
    std::optional<TripSource> m_handledSource;
    QString m_handledSerial;
    bool m_sourceCheckPending = false;
};

} // namespace wl
