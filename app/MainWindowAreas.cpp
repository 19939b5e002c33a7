/*
 * Makes one controller for each area of the main window and ties them to the window's frame:
 * switcher, reactions, catalogue, sidebar, toolbar, detail column and map. The constructor joins
 * the controllers to each other and to the one trip list; the frame's objects arrive through
 * properties, and componentComplete then registers screens, steps and signal handlers. From there,
 * changes of area or source lead to updateShown, which hides and shows controllers, and changes of
 * selection lead to updateSelections, which feeds the detail column. A new source is noted first
 * and handled on a later turn of the event loop, when its trips are in.
 */
#include "app/MainWindowAreas.h"

#include "app/AppState.h"
#include "screens/common/AreaScreenCatalogue.h"
#include "app/AreaSwitcher.h"
#include "app/DetailColumnState.h"
#include "app/MainToolbarViewModel.h"
#include "app/MainWindowReactions.h"
#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"
#include "screens/currentgpx/RoutesAreaController.h"
#include "screens/explore/ExploreAreaController.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/currentgpx/WaypointListViewModel.h"
#include "screens/currentgpx/WaypointsAreaController.h"
#include "screens/filemanager/FileManagerAreaController.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/library/LibraryGPXAreaController.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/POIAreaController.h"
#include "screens/librarysymbols/LibrarySymbolsAreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/themes/LibraryThemesAreaController.h"
#include "screens/themes/ThemesAreaController.h"
#include "screens/tracklogs/TrackLogsAreaController.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/trips/NavigatorSource.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/trips/TripsAreaController.h"
#include "app/WindowManager.h"
#include "screens/vehicles/LibraryVehiclesAreaController.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "screens/vehicles/VehiclesAreaController.h"

#include <QTimer>

namespace wl {

// The controllers are children of this object, so plain pointers to them hold as long as it lives.
// Nothing here may use the frame's objects: the properties that carry them are written only after
// construction.
MainWindowAreas::MainWindowAreas(QObject* parent)
    : QObject(parent)
    , m_trips(new TripsAreaController(this))
    , m_routes(new RoutesAreaController(this))
    , m_waypoints(new WaypointsAreaController(this))
    , m_trackLogs(new TrackLogsAreaController(this))
    , m_fileManager(new FileManagerAreaController(this))
    , m_libraryGPX(new LibraryGPXAreaController(this))
    , m_librarySymbols(new LibrarySymbolsAreaController(this))
{
    // The order of this list is the order in which controllers register their steps, are told they
    // are hidden, and add their part to the detail selection key. A controller left out of it
    // would get none of these.
    m_controllers = { m_trips, m_routes, m_waypoints, m_trackLogs, m_fileManager, m_libraryGPX };
    m_controllers.append(m_librarySymbols);
    m_themes = new ThemesAreaController(this);
    m_controllers.append(m_themes);
    m_libraryThemes = new LibraryThemesAreaController(this);
    m_controllers.append(m_libraryThemes);
    m_vehicles = new VehiclesAreaController(this);
    // Built over the device's vehicles controller, which therefore has to be made first.
    m_libraryVehicles = new LibraryVehiclesAreaController(m_vehicles, QString(), this);
    m_controllers << m_vehicles << m_libraryVehicles;
    m_explore = new ExploreAreaController(this);
    m_controllers.append(m_explore);
    m_poi = new POIAreaController(this);
    m_libraryPOI = new LibraryPOIAreaController(this);
    m_controllers << m_poi << m_libraryPOI;
    // Both links to the library's POI controller need it to exist, so they follow its
    // construction.
    m_poi->setLibrary(m_libraryPOI->area());
    // The GPX library's map finds places with the same search as the library's POI.
    m_libraryGPX->setMapSearch(m_libraryPOI->mapSearch());
    // The trips controller owns the window's single trip list; the others borrow it, so that a
    // source loaded once serves every area that is handed the list here. The library's symbols get
    // no trip list.
    TripListViewModel* tripList = m_trips->tripList();
    m_libraryGPX->setTripList(tripList);
    m_vehicles->setTripList(tripList);
    m_libraryVehicles->setTripList(tripList);
    m_poi->setTripList(tripList);
    m_libraryPOI->setTripList(tripList);
    m_routes->setTripList(tripList);
    m_waypoints->setTripList(tripList);
    m_trackLogs->setTripList(tripList);
    m_themes->setTripList(tripList);
    m_explore->setTripList(tripList);
    m_libraryThemes->setTripList(tripList);
    // The file manager asks for the device when it needs it, so it sees the latest scan and not
    // the one of this moment. The guarded pointer makes the answer "no device" once the trip list
    // is gone.
    m_fileManager->setScannedDevice([list = QPointer<TripListViewModel>(tripList)] {
        return list ? list->lastScannedDevice() : std::nullopt;
    });
    // Only the navigator the user accepted.
    const auto acceptSerial = [this, tripList] {
        m_fileManager->fileManager()->setAcceptedSerial(tripList->acceptedDeviceSerialText());
    };
    connect(tripList, &TripListViewModel::acceptedDeviceSerialChanged, this, acceptSerial);
    // The signal reports later changes only, so the serial that holds now is passed on by hand.
    acceptSerial();
}

MainWindowAreas::~MainWindowAreas() = default;

QObject* MainWindowAreas::tripListObject() const
{
    return m_trips->tripList();
}

QObject* MainWindowAreas::mapViewModelObject() const
{
    return m_map;
}

// An object that is null or no MapViewModel turns into null in the cast, and that null is passed
// on too, so the controllers let go of the former map together with this object. Symbols, themes
// and vehicles are not handed the map.
void MainWindowAreas::setMapViewModelObject(QObject* map)
{
    m_map = qobject_cast<MapViewModel*>(map);
    m_trips->setMapViewModel(m_map);
    m_routes->setMapViewModel(m_map);
    m_waypoints->setMapViewModel(m_map);
    m_trackLogs->setMapViewModel(m_map);
    m_fileManager->setMapViewModel(m_map);
    m_libraryGPX->setMapViewModel(m_map);
    m_explore->setMapViewModel(m_map);
    m_poi->setMapViewModel(m_map);
    m_libraryPOI->setMapViewModel(m_map);
}

// Read back from the trips controller, as this object keeps no pointer of its own; setFileChooser
// has to go on handing the chooser to that controller.
QObject* MainWindowAreas::fileChooser() const
{
    return m_trips->fileChooser();
}

void MainWindowAreas::setFileChooser(QObject* chooser)
{
    m_trips->setFileChooser(chooser);
    m_fileManager->fileManager()->setFileChooserObject(chooser);
    m_libraryGPX->setFileChooser(chooser);
    m_librarySymbols->setFileChooser(chooser);
    m_libraryThemes->setFileChooser(chooser);
    m_vehicles->setFileChooser(chooser);
    m_libraryVehicles->setFileChooser(chooser);
    m_poi->setFileChooser(chooser);
    m_libraryPOI->setFileChooser(chooser);
}

QObject* MainWindowAreas::windowManagerObject() const
{
    return m_windowManager;
}

// Makes the vehicle creation window known to the manager and gives the vehicles controller a way
// to open it. Null or an object of another type ends here: nothing is registered, and an opener
// set earlier stays in place.
void MainWindowAreas::setWindowManagerObject(QObject* windows)
{
    m_windowManager = qobject_cast<WindowManager*>(windows);
    if (!m_windowManager)
        return;
    // The "Create Vehicle" window, over the context both vehicles areas prepare.
    WindowManager::WindowLayout layout;
    layout.source = QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/VehicleCreationWindow.qml"));
    layout.size = QSize(900, 650);
    layout.minimumSize = QSize(700, 500);
    // The window gets the creation context of the device's vehicles controller as its "context"
    // property, wrapped as a plain QObject pointer.
    layout.initialProperties.insert(
        QStringLiteral("context"), QVariant::fromValue<QObject*>(m_vehicles->creationContext()));
    m_windowManager->registerWindow(QStringLiteral("vehicle-creation"), layout);
    // The id has to be the one registered above. The lambda holds a copy of the guarded pointer,
    // so opening does nothing once the manager is destroyed.
    m_vehicles->setWindowOpener([windows = m_windowManager] {
        if (windows)
            windows->open(QStringLiteral("vehicle-creation"));
    });
}

void MainWindowAreas::setDetailContainerHeight(double height)
{
    // Writing the same height again, say 600 after 600, stops here, so neither the trip details
    // nor the QML bindings are told of a change that is none.
    if (m_detailContainerHeight == height)
        return;
    m_detailContainerHeight = height;
    m_trips->detail()->setContainerHeight(height);
    emit detailContainerHeightChanged();
}

// Wires everything once the frame's objects are in. Each of them is optional: what depends on a
// missing one is skipped here and not made up for later, so they must be set before the component
// completes. The areas' steps and signals are connected first and the shown area is worked out
// last, so the first area is shown with its wiring in place.
void MainWindowAreas::componentComplete()
{
    TripListViewModel* tripList = m_trips->tripList();
    if (m_sourceBox)
        tripList->setSourceBox(m_sourceBox);
    if (m_catalogue) {
        m_catalogue->registerScreen(DeviceArea::trips, m_trips->screen());
        m_catalogue->registerScreen(DeviceArea::routes, m_routes->screen());
        m_catalogue->registerScreen(DeviceArea::waypoints, m_waypoints->screen());
        m_catalogue->registerScreen(DeviceArea::trackLogs, m_trackLogs->screen());
        m_catalogue->registerScreen(DeviceArea::fileManager, m_fileManager->screen());
        m_catalogue->registerScreen(LibraryArea::gpxFiles, m_libraryGPX->screen());
        m_catalogue->registerScreen(LibraryArea::symbols, m_librarySymbols->screen());
        m_catalogue->registerScreen(DeviceArea::themes, m_themes->screen());
        m_catalogue->registerScreen(LibraryArea::themes, m_libraryThemes->screen());
        m_catalogue->registerScreen(DeviceArea::vehicles, m_vehicles->screen());
        m_catalogue->registerScreen(LibraryArea::vehicles, m_libraryVehicles->screen());
        m_catalogue->registerScreen(DeviceArea::explore, m_explore->screen());
        m_catalogue->registerScreen(DeviceArea::poi, m_poi->screen());
        m_catalogue->registerScreen(LibraryArea::poi, m_libraryPOI->screen());
        // Connected after the registrations above, so they don't set it off. A later change of the
        // catalogue can alter only the screen, not which controller is shown, so only the screen
        // is looked up again.
        connect(m_catalogue, &AreaScreenCatalogue::screensChanged, this, [this] {
            m_shownScreen = screenOfSelection();
            emit shownChanged();
        });
    }

    // "Save to Device" of the Create Vehicle window waits for a navigator.
    VehicleCreationContext* creation = m_vehicles->creationContext();
    // The present state is set by hand, since the connection below reports only later changes of
    // source. The connection belongs to the creation context and ends with it.
    creation->setNavigatorAttached(isNavigatorSource(tripList->activeSource()));
    connect(tripList, &TripListViewModel::activeSourceChanged, creation,
        [creation, tripList] { creation->setNavigatorAttached(isNavigatorSource(tripList->activeSource())); });
    connect(creation, &VehicleCreationContext::navigatorGoneOnSave, tripList, &TripListViewModel::disconnectionTold);

    // The window's own part of the steps: its one map.
    addStepHandler(AreaStep::clearMap, [this] {
        if (m_map)
            m_map->clearOverlays();
    });
    addSourceChangeHandler(SourceChangeStep::clearMap, [this] {
        if (m_map)
            m_map->clearOverlays();
    });
    // An area with an unsaved edit asks the rider before the sidebar leaves it.
    if (m_switcher) {
        QPointer<MainWindowAreas> self(this);
        // The switcher keeps this guard and may outlive this object, hence the guarded pointer.
        // With no area shown the answer is false and the callback stays untouched; it is moved on
        // only when there is a shown controller to ask.
        m_switcher->setLeaveGuard([self](std::function<void()> proceed) {
            return self && self->m_shown && self->m_shown->holdsLeaving(std::move(proceed));
        });
    }
    for (AreaController* controller : std::as_const(m_controllers)) {
        // Passes this object as the step registry, so each step lands in addStepHandler or
        // addSourceChangeHandler below. The base is private, which means only this class can hand
        // itself out that way.
        controller->registerSteps(*this);
        connect(controller, &AreaController::selectionChanged, this, &MainWindowAreas::updateSelections);
    }

    if (m_appState) {
        connect(m_appState, &AppState::selectedAreaChanged, this, &MainWindowAreas::updateShown);
        connect(m_appState, &AppState::selectedLibraryAreaChanged, this, &MainWindowAreas::updateShown);
    }
    // The source matters for the shown area as well: a device area is shown only while the sidebar
    // has an active source.
    if (m_sidebar)
        connect(m_sidebar, &SidebarViewModel::sourceChanged, this, &MainWindowAreas::updateShown);
    // The sidebar offers Explore while the navigator's Explore database is open.
    connect(m_explore->explore(), &ExploreViewModel::isDatabaseAvailableChanged, this, [this] {
        const bool available = m_explore->explore()->isDatabaseAvailable();
        if (m_sidebar)
            m_sidebar->setProperty("isExploreDatabaseAvailable", available);
        if (m_reactions)
            m_reactions->handleExploreDatabaseChange(available, m_trips->tripList()->isSystemFolderAvailable());
    });
    // Why the database was refused stays in the sidebar until it is read again: leaving an area
    // resets the Explore view model's message, not the reason its row is missing.
    connect(m_explore->explore(), &ExploreViewModel::errorMessageChanged, this, [this] {
        const QString text = m_explore->explore()->errorMessageText();
        if (m_sidebar && !text.isEmpty())
            m_sidebar->setProperty("exploreError", text);
    });
    connect(m_explore->explore(), &ExploreViewModel::isLoadingCollectionsChanged, this, [this] {
        // The signal comes at the start and at the end of a load. Only the start clears the text,
        // so a reason reported during the load is still there when it ends.
        if (m_sidebar && m_explore->explore()->isLoadingCollections())
            m_sidebar->setProperty("exploreError", QString());
    });
    connect(m_explore->explore(), &ExploreViewModel::trackChanged, this, &MainWindowAreas::updateSelections);

    connect(tripList, &TripListViewModel::activeSourceChanged, this, &MainWindowAreas::sourceMayHaveChanged);
    // A load of another navigator of the same name leaves the source as it was.
    connect(tripList, &TripListViewModel::loadFinished, this, &MainWindowAreas::sourceMayHaveChanged);
    // The source present now counts as handled; without this, the first finished load would report
    // an unchanged source as new. The handled serial starts out empty, so a navigator over MTP
    // with a serial still counts as a change at the first check.
    m_handledSource = tripList->activeSource();

    // Clearing the open trip clears the map; its details report the height they want.
    connect(m_trips->detail(), &TripDetailViewModel::tripChanged, this, [this] {
        if (m_reactions)
            m_reactions->handleTripSelection(m_trips->detail());
    });
    connect(m_trips->detail(), &TripDetailViewModel::preferredDetailsHeightReported, this, [this](double height) {
        if (m_detailColumnState)
            m_detailColumnState->reportPreferredTripDetailsHeight(height, m_detailContainerHeight);
    });

    wireToolbar();
    updateShown();
    updateSelections();
}

// Without a switcher the handler is dropped, not kept for one that is set later.
void MainWindowAreas::addStepHandler(AreaStep step, std::function<void()> handler)
{
    if (m_switcher)
        m_switcher->addStepHandler(step, std::move(handler));
}

void MainWindowAreas::addSourceChangeHandler(SourceChangeStep step, std::function<void()> handler)
{
    if (m_reactions)
        m_reactions->addStepHandler(step, std::move(handler));
}

// Hands the areas' commands to the toolbar, which doesn't own them. Device areas without commands
// are passed over, while the library areas' pointers go in as they are, since null there just
// means no commands. Areas not named here get nothing published by this method.
void MainWindowAreas::wireToolbar()
{
    if (!m_toolbar)
        return;
    m_toolbar->setTripList(m_trips->tripList());
    // Each area's own commands, shown while the area is.
    const QList<std::pair<DeviceArea, AreaController*>> areas { { DeviceArea::trips, m_trips },
        { DeviceArea::routes, m_routes }, { DeviceArea::waypoints, m_waypoints },
        { DeviceArea::trackLogs, m_trackLogs }, { DeviceArea::fileManager, m_fileManager } };
    for (const auto& [area, controller] : areas) {
        if (AreaCommands* commands = controller->commands())
            m_toolbar->setAreaCommands(area, commands);
    }
    m_toolbar->setLibraryAreaCommands(LibraryArea::gpxFiles, m_libraryGPX->commands());
    m_toolbar->setLibraryAreaCommands(LibraryArea::themes, m_libraryThemes->commands());
    m_toolbar->setLibraryAreaCommands(LibraryArea::vehicles, m_libraryVehicles->commands());
    m_toolbar->setLibraryAreaCommands(LibraryArea::poi, m_libraryPOI->commands());
}

// A library area wins over the device area, which stays selected behind it. With library POI and
// device trips both selected, the catalogue is asked for the library's POI screen; with no library
// area and no active source the answer is empty. The choice must match the one in updateShown, or
// screen and controller would belong to different areas.
QUrl MainWindowAreas::screenOfSelection() const
{
    if (!m_appState || !m_catalogue)
        return {};
    if (const std::optional<LibraryArea> library = m_appState->selectedLibraryArea())
        return m_catalogue->screenFor(QString(), rawValue(*library));
    if (!m_sidebar || !m_sidebar->hasActiveSource())
        return {};
    return m_catalogue->screenFor(rawValue(m_appState->selectedArea()), QString());
}

// Works out the shown controller, tells all controllers, then publishes the result. It also runs
// when nothing about the choice has changed, for example after a change of source, so controllers
// must bear being told the same state twice.
void MainWindowAreas::updateShown()
{
    AreaController* shown = nullptr;
    const std::optional<LibraryArea> library = m_appState ? m_appState->selectedLibraryArea() : std::nullopt;
    // Comparing an optional with a value is false when it is empty, so without a library area none
    // of these five tests matches and the device area is considered below.
    if (library == LibraryArea::gpxFiles)
        shown = m_libraryGPX;
    if (library == LibraryArea::symbols)
        shown = m_librarySymbols;
    if (library == LibraryArea::themes)
        shown = m_libraryThemes;
    if (library == LibraryArea::vehicles)
        shown = m_libraryVehicles;
    if (library == LibraryArea::poi)
        shown = m_libraryPOI;
    if (m_appState && !library && m_sidebar && m_sidebar->hasActiveSource()) {
        switch (m_appState->selectedArea()) {
        case DeviceArea::trips:
            shown = m_trips;
            break;
        case DeviceArea::routes:
            shown = m_routes;
            break;
        case DeviceArea::waypoints:
            shown = m_waypoints;
            break;
        case DeviceArea::trackLogs:
            shown = m_trackLogs;
            break;
        case DeviceArea::fileManager:
            shown = m_fileManager;
            break;
        case DeviceArea::themes:
            shown = m_themes;
            break;
        case DeviceArea::vehicles:
            shown = m_vehicles;
            break;
        case DeviceArea::explore:
            shown = m_explore;
            break;
        case DeviceArea::poi:
            shown = m_poi;
            break;
        }
    }
    // The area left hears it first, so that nothing of it reaches the area shown next.
    for (AreaController* controller : std::as_const(m_controllers)) {
        if (controller != shown)
            controller->setShown(false);
    }
    // Until the assignment below, m_shown still names the area being left, so code that runs
    // inside these setShown calls and asks for the shown controller gets the former one.
    if (shown)
        shown->setShown(true);
    m_shown = shown;
    // Controller, screen and library flag are all set before shownChanged goes out, so QML never
    // reads the new controller with the old screen.
    m_shownScreen = screenOfSelection();
    m_showsLibraryArea = library.has_value();
    if (m_detailColumnState && m_sidebar)
        m_detailColumnState->setHasActiveSource(m_sidebar->hasActiveSource());
    updateSelections();
    emit shownChanged();
}

// Reads every selection afresh instead of tracking which one changed, so any controller's signal
// can lead here and repeated calls do no harm. The key below is kept up to date even without a
// detail column.
void MainWindowAreas::updateSelections()
{
    TripDetailViewModel* detail = m_trips->detail();
    FileManagerViewModel* files = m_fileManager->fileManager();
    if (m_detailColumnState) {
        m_detailColumnState->setHasSelectedTrip(detail->hasTrip());
        m_detailColumnState->setHasSelectedRoute(m_routes->routes()->hasSelection());
        m_detailColumnState->setHasSelectedWaypoint(m_waypoints->waypoints()->hasSelection());
        m_detailColumnState->setHasSelectedTrackSession(m_trackLogs->trackLogs()->hasSelection());
        m_detailColumnState->setHasSelectedExploreItem(m_explore->hasSelection());
        m_detailColumnState->setHasSelectedExploreTrackProfile(m_explore->trackPanel()->isShown());
        m_detailColumnState->setFileManagerHasPreview(files->hasPreview());
        m_detailColumnState->setFileManagerHasSelectedPreviewItem(!files->selectedPreviewItemId().isEmpty());
        m_detailColumnState->setLibraryGPXHasPreview(m_libraryGPX->files()->hasPreview());
        m_detailColumnState->setLibraryGPXHasSelectedPreviewItem(m_libraryGPX->hasSelection());
        m_detailColumnState->setHasSelectedPOIWaypoint(m_poi->hasSelection());
        m_detailColumnState->setLibraryPOIHasSelectedWaypoint(m_libraryPOI->hasSelection());
        m_detailColumnState->setCanCommitLibraryPOIEdit(m_libraryPOI->area()->showsSearchResults());
    }

    // Empty keys are joined in too, so the position tells the areas apart: "a" selected in trips
    // gives "a", newline, newline and so on, while "a" in routes starts with a newline. With 14
    // controllers and nothing selected the key is 13 newlines, which already differs from the
    // initial empty string.
    QStringList keys;
    for (const AreaController* controller : std::as_const(m_controllers))
        keys.append(controller->selectionKey());
    const QString key = keys.join(QLatin1Char('\n'));
    if (key != m_detailSelectionKey) {
        m_detailSelectionKey = key;
        emit detailSelectionKeyChanged();
    }
}

void MainWindowAreas::sourceMayHaveChanged()
{
    // The change of source and the end of its load may both arrive before the check runs; the flag
    // folds them into one check, so the reactions don't run twice.
    if (m_sourceCheckPending)
        return;
    m_sourceCheckPending = true;
    // The trip list announces a new source before it hands over the source's trips and
    // folder flags; the reaction runs once they are in.
    QTimer::singleShot(0, this, &MainWindowAreas::handleSourceIfChanged);
}

void MainWindowAreas::handleSourceIfChanged()
{
    // Cleared before anything else, so that a change announced while the reactions run schedules a
    // check of its own.
    m_sourceCheckPending = false;
    const TripListViewModel* tripList = m_trips->tripList();
    const std::optional<TripSource>& source = tripList->activeSource();
    // Two navigators can carry the same name: over MTP the serial of the navigator the
    // source was found on tells them apart.
    const bool isMTP = source && source->kind() == TripSource::Kind::mtp;
    const std::optional<dravon::MTPDevice>& device = tripList->lastScannedDevice();
    // Anything but MTP gets an empty serial, so the last scanned navigator plays no part while,
    // say, a folder is open. An MTP source without a known device has an empty serial as well.
    const QString serial = isMTP && device ? device->serialNumber() : QString();
    // Compared before the handled values are overwritten. If the source stays equal but the serial
    // goes from 111 to 222, this is a change; the same source with 222 again is none.
    const bool changed = source != m_handledSource || serial != m_handledSerial;
    m_handledSource = source;
    m_handledSerial = serial;
    // The new source is already noted at this point, even when there are no reactions, so a check
    // that follows compares against it and doesn't handle the same change again.
    if (changed && m_reactions) {
        // The folder flag and the number of trips are read only now, when they belong to the new
        // source.
        m_reactions->handleSourceChange(tripList->activeSourceKind(), tripList->isSystemFolderAvailable(),
            int(tripList->trips()->items().size()));
    }
}

} // namespace wl
