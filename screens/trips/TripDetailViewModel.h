#pragma once

#include "device/GPXDataProvider.h"
#include "formats/trip/TripFileService.h"
#include "model/GPXRoute.h"
#include "model/TripFileItem.h"
#include "model/TripItem.h"
#include "screens/trips/RoutePointListModel.h"
#include "screens/trips/TripDetails.h"
#include "screens/trips/TripListViewModel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace wl {

class MapViewModel;
class Settings;

// The open trip of the trips screen: the trip chosen in the list, read from its local file
// and decoded into its header, its route points and its records; its line and route points
// go to the map. A zumo XT2 or XT3 trip's adventurous via points can be edited and saved: the
// drafts become byte patches of the local file, and a trip listed over MTP is then written
// back to the navigator it came from through the safe write.
//
// Lives on the GUI thread. Every load carries a generation: the result of a load whose trip
// was replaced meanwhile is dropped. One save runs at a time; a save whose trip was replaced
// meanwhile still finishes its writing but no longer touches the shown trip.
class TripDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::TripListViewModel* tripList READ tripList WRITE setTripList NOTIFY tripListChanged)
    // The row of the trip list shown; -1 for none.
    Q_PROPERTY(int tripIndex READ tripIndex WRITE setTripIndex NOTIFY tripChanged)
    Q_PROPERTY(bool hasTrip READ hasTrip NOTIFY tripChanged)
    // The open trip's id text; empty for none. A new listing of the same source opens the
    // same trip again (found by its id, else by its file), or closes it when it is gone.
    Q_PROPERTY(QString selectedTripId READ selectedTripId NOTIFY tripChanged)
    // The window's map (a MapViewModel), which shows the open trip's line; not owned.
    Q_PROPERTY(QObject* mapViewModel READ mapViewModelObject WRITE setMapViewModelObject NOTIFY mapViewModelChanged)
    Q_PROPERTY(QString title READ title NOTIFY tripChanged)
    // The open trip's local file.
    Q_PROPERTY(QUrl fileURL READ fileURL NOTIFY tripChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY stateChanged)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY stateChanged)
    Q_PROPERTY(QString headerTripName READ headerTripName NOTIFY stateChanged)
    Q_PROPERTY(QString vehicleProfile READ vehicleProfile NOTIFY stateChanged)
    Q_PROPERTY(QString transportModeText READ transportModeText NOTIFY stateChanged)
    Q_PROPERTY(QString transportModeSymbol READ transportModeSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString routePreference READ routePreference NOTIFY stateChanged)
    Q_PROPERTY(bool isImported READ isImported NOTIFY stateChanged)
    Q_PROPERTY(int routeLinePointCount READ routeLinePointCount NOTIFY stateChanged)
    Q_PROPERTY(wl::RoutePointListModel* routePoints READ routePoints CONSTANT)
    // The rows of the technical tab, the opened records' children below them (two levels at
    // most): {id, name, type, value, level, hasChildren, isExpanded, monospaced}.
    Q_PROPERTY(QVariantList technicalRecords READ technicalRecords NOTIFY technicalRowsChanged)
    // The height of the area the details sit in; the reported height is at most half of it.
    Q_PROPERTY(double containerHeight READ containerHeight WRITE setContainerHeight NOTIFY containerHeightChanged)
    // The height the details would like, from fixed row and bar heights and the row count.
    Q_PROPERTY(double preferredDetailsHeight READ preferredDetailsHeight NOTIFY stateChanged)
    // The last height handed to the detail column (see preferredDetailsHeightReported).
    Q_PROPERTY(double reportedDetailsHeight READ reportedDetailsHeight NOTIFY preferredDetailsHeightReported)
    // "Show track": which of the two lines go to the map; the row shows once route points
    // are loaded.
    Q_PROPERTY(bool showTripFileTrack READ showTripFileTrack WRITE setShowTripFileTrack NOTIFY trackChoiceChanged)
    Q_PROPERTY(bool showGPXTrack READ showGPXTrack WRITE setShowGPXTrack NOTIFY trackChoiceChanged)
    Q_PROPERTY(bool showsTrackRow READ showsTrackRow NOTIFY stateChanged)
    // The columns of the route-point table: a zumo XT trip shows no routing columns.
    Q_PROPERTY(bool showsRoutingColumns READ showsRoutingColumns NOTIFY stateChanged)
    Q_PROPERTY(bool showDiscardChangesAlert READ showDiscardChangesAlert NOTIFY editChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY editChanged)
    Q_PROPERTY(bool hasDrafts READ hasDrafts NOTIFY editChanged)
    Q_PROPERTY(bool canEditRoutePreferences READ canEditRoutePreferences NOTIFY stateChanged)
    Q_PROPERTY(bool isFixing READ isFixing NOTIFY editChanged)
    Q_PROPERTY(QString fixError READ fixError NOTIFY editChanged)
    // The choices of the "Fix Trip" dialog, kept in the settings ("fixDialog.<name>").
    Q_PROPERTY(bool fixResetImported READ fixResetImported NOTIFY fixSettingsChanged)
    Q_PROPERTY(bool fixRepairRoutePrefs READ fixRepairRoutePrefs NOTIFY fixSettingsChanged)
    Q_PROPERTY(int fixAdventurousLevel READ fixAdventurousLevel NOTIFY fixSettingsChanged)
    Q_PROPERTY(bool fixScenicRoads READ fixScenicRoads NOTIFY fixSettingsChanged)
    Q_PROPERTY(bool fixPopularPaths READ fixPopularPaths NOTIFY fixSettingsChanged)
    Q_PROPERTY(bool fixHillsAndCurves READ fixHillsAndCurves NOTIFY fixSettingsChanged)

public:
    explicit TripDetailViewModel(QObject* parent = nullptr);
    ~TripDetailViewModel() override;

    TripListViewModel* tripList() const { return m_tripList; }
    void setTripList(TripListViewModel* list);
    int tripIndex() const { return m_tripIndex; }
    void setTripIndex(int index);
    QString selectedTripId() const;
    // Opens the listed trip with this id text; an id the list does not hold closes the trip.
    // With unsaved drafts in edit mode it asks first ("Discard Changes?"); Discard then opens it.
    // While a save or fix runs, the open trip keeps its drafts: the pick is opened once the
    // write has succeeded and dropped when it failed.
    Q_INVOKABLE void selectTrip(const QString& tripId);
    Q_INVOKABLE void clearSelection() { setTripIndex(-1); }
    // The map that shows the open trip's line and route points; not owned.
    void setMapViewModel(MapViewModel* map);
    QObject* mapViewModelObject() const;
    void setMapViewModelObject(QObject* map);

    bool hasTrip() const { return m_trip.has_value(); }
    const std::optional<TripItem>& trip() const { return m_trip; }
    QString title() const { return m_trip ? m_trip->name : QString(); }
    QUrl fileURL() const { return m_trip ? m_trip->fileURL : QUrl(); }
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasItems() const { return !m_items.empty(); }
    bool hasDetails() const { return m_details.has_value(); }
    const std::optional<TripDetails>& details() const { return m_details; }
    QString headerTripName() const { return m_details ? m_details->header.tripName : QString(); }
    QString vehicleProfile() const;
    QString transportModeText() const;
    QString transportModeSymbol() const;
    QString routePreference() const;
    bool isImported() const { return m_details && m_details->header.isImported; }
    int routeLinePointCount() const { return int(m_routeLine.size()); }
    const QList<TripRoutePoint>& routeLine() const { return m_routeLine; }
    RoutePointListModel* routePoints() const { return m_routePoints; }
    QVariantList technicalRecords() const;
    const QSet<QUuid>& expandedItems() const { return m_expandedItems; }
    // Opens a closed record of the technical tab, closes an open one.
    Q_INVOKABLE void toggleExpansion(const QString& id);

    // Where the navigator's Current.gpx comes from for the active source; none for a folder
    // or a single file. Takes effect at the next load.
    void setGPXProvider(std::shared_ptr<const GPXDataProvider> provider);
    // Takes the provider the trip list makes for its active source (none without a list).
    Q_INVOKABLE void useGPXProviderOfTripList();
    const std::shared_ptr<const GPXDataProvider>& gpxProvider() const { return m_gpxProvider; }
    // The lines and rows of the last load: the trip file's route (or the line through the
    // route points), the route of the trip's name in Current.gpx, the route points.
    const std::optional<GPXRoute>& udbRoute() const { return m_udbRoute; }
    const std::optional<GPXRoute>& gpxRouteForDisplay() const { return m_gpxRoute; }
    const QList<WaypointDisplayItem>& loadedWaypoints() const { return m_loadedWaypoints; }
    bool showTripFileTrack() const { return m_showTripFileTrack; }
    void setShowTripFileTrack(bool on);
    bool showGPXTrack() const { return m_showGPXTrack; }
    void setShowGPXTrack(bool on);
    bool showsTrackRow() const { return !m_loadedWaypoints.isEmpty() && !m_isLoading; }
    bool showsRoutingColumns() const;
    // Latitude and longitude from a route point's position text ("%.5f, %.5f", with or
    // without "Lat: " and "Lon: "); none for anything else.
    static std::optional<GPXPoint> coordinateFromText(const QString& text);

    double containerHeight() const { return m_containerHeight; }
    void setContainerHeight(double height);
    double preferredDetailsHeight() const;
    double reportedDetailsHeight() const { return m_reportedHeight; }

    bool showDiscardChangesAlert() const { return m_showDiscardChangesAlert; }
    // The close button: with unsaved drafts in edit mode it asks first ("Discard Changes?").
    Q_INVOKABLE void requestClose();
    // The alert's two answers; Discard goes on to close the overlay or to open the trip
    // picked, whichever raised the alert.
    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE void keepEditing();
    const std::optional<MTPTripMetadata>& currentMtpMetadata() const { return m_currentMtpMetadata; }
    const std::optional<QString>& writeBackSerial() const { return m_writeBackSerial; }

    bool isEditMode() const { return m_isEditMode; }
    bool hasDrafts() const { return !m_routePoints->drafts().isEmpty(); }
    bool canEditRoutePreferences() const;
    bool isFixing() const { return m_isFixing; }
    QString fixError() const { return m_fixError.value_or(QString()); }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void cancelEditing();
    Q_INVOKABLE void setDraftLevel(int row, int level);
    // option: "scenic", "popular" or "hills".
    Q_INVOKABLE void setDraftOption(int row, const QString& option, bool on);
    // Starts the save; ignored while a save runs.
    Q_INVOKABLE void saveRoutePreferences();
    Q_INVOKABLE void dismissFixError();

    // The Fix button: a zumo XT trip gets its imported flag reset at once; any other trip
    // asks for the "Fix Trip" dialog.
    Q_INVOKABLE void fixTrip();
    // Runs one fix; ignored while a fix or a save runs.
    Q_INVOKABLE void applyFix(
        bool resetImported, bool repairRoutePrefs, int level, bool scenic, bool popular, bool hills);
    // name: "resetImported", "repairRoutePrefs", "adventurousLevel", "scenicRoads",
    // "popularPaths" or "hillsAndCurves".
    Q_INVOKABLE void setFixSetting(const QString& name, const QVariant& value);
    bool fixResetImported() const;
    bool fixRepairRoutePrefs() const;
    int fixAdventurousLevel() const;
    bool fixScenicRoads() const;
    bool fixPopularPaths() const;
    bool fixHillsAndCurves() const;

signals:
    void tripListChanged();
    void mapViewModelChanged();
    void tripChanged();
    void stateChanged();
    void editChanged();
    // A load ran to its end for the trip still shown.
    void loaded();
    // A save ended (written, nothing to write, or failed).
    void saveFinished();
    void fixDialogRequested();
    void fixSettingsChanged();
    void technicalRowsChanged();
    void containerHeightChanged();
    void trackChoiceChanged();
    // The height the details would like, at most half the container's height: reported when
    // another trip is shown and when the number of the trip's records changes.
    void preferredDetailsHeightReported(double height);
    // The overlay is to close (no unsaved drafts, or they were discarded).
    void closeRequested();
    // The lines and route points were handed to the map (also without a map).
    void routeSent();

private:
    struct FixConfiguration {
        bool resetImported = false;
        bool repairRoutePrefs = false;
        int adventurousLevel = 3;
        bool scenicRoads = false;
        bool popularPaths = false;
        bool hillsAndCurves = false;
    };

    struct Parsed {
        std::vector<TripFileItem> items;
        std::optional<QString> error;
    };

    void openTrip(std::optional<TripItem> trip);
    void setEditMode(bool on);
    void setFixing(bool on, std::optional<QString> error);
    void sendRouteToMap();
    void reportPreferredHeight();
    void setItems(std::vector<TripFileItem> items);
    void setDiscardAlert(bool shown, bool pendingClose);
    // The trip's line from its stored route, else through its route points; none without any.
    std::optional<GPXRoute> routeFromUdbDir() const;
    static QCoro::Task<std::optional<GPXRoute>> routeFromCurrentGPX(
        std::shared_ptr<const GPXDataProvider> provider, QString name);

    Settings* settings() const;
    // Patches the local file and, for a trip listed over MTP, writes it back to its navigator
    // through the safe write; the failure's text, or nothing when it worked.
    static QCoro::Task<std::optional<QString>> patchAndWriteBack(QPointer<TripDetailViewModel> self, quint64 generation,
        GuardedPath file, std::vector<TripFileModification> modifications, std::optional<MTPTripMetadata> metadata,
        std::optional<QString> serial, QPointer<TripListViewModel> list);
    static QCoro::Task<> runFix(QPointer<TripDetailViewModel> self, quint64 generation, FixConfiguration fix);
    // Ends a failed save or fix of the trip `tripName` opened under `generation`: the failure
    // names that trip when another one (or the same one afresh) is open by now.
    static void failSave(
        const QPointer<TripDetailViewModel>& self, quint64 generation, const QString& tripName, const QString& text);
    // Ends a save or fix that worked: the trip picked meanwhile is opened.
    static void finishSave(const QPointer<TripDetailViewModel>& self);
    // The open trip's file, with the folder its links must keep to.
    GuardedPath tripFile() const;
    static QCoro::Task<> runLoad(QPointer<TripDetailViewModel> self, GuardedPath file, quint64 generation);
    static QCoro::Task<> runSave(QPointer<TripDetailViewModel> self, quint64 generation);

    QPointer<TripListViewModel> m_tripList;
    QPointer<MapViewModel> m_map;
    int m_tripIndex = -1;
    // The row of the open trip in a new listing: by id, else by file; -1 when it is gone.
    int rowOfOpenTrip() const;
    std::optional<TripItem> m_trip;
    quint64 m_generation = 0;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::vector<TripFileItem> m_items;
    std::optional<TripDetails> m_details;
    QList<TripRoutePoint> m_routeLine;
    QSet<QUuid> m_expandedItems;
    std::shared_ptr<const GPXDataProvider> m_gpxProvider;
    std::optional<GPXRoute> m_udbRoute;
    std::optional<GPXRoute> m_gpxRoute;
    QList<WaypointDisplayItem> m_loadedWaypoints;
    bool m_showTripFileTrack = true;
    bool m_showGPXTrack = false;
    double m_containerHeight = 0;
    double m_reportedHeight = 0;
    bool m_showDiscardChangesAlert = false;
    bool m_pendingCloseAction = false;
    // The trip picked while the alert asks; opened when the drafts are discarded.
    std::optional<QString> m_pendingTripId;
    // The trip picked while a save or fix ran.
    std::optional<QString> m_tripAfterWrite;
    RoutePointListModel* m_routePoints = nullptr;
    std::optional<MTPTripMetadata> m_currentMtpMetadata;
    // The serial of the navigator the open trip was listed from, taken when it was opened.
    std::optional<QString> m_writeBackSerial;
    // The root of the volume the open trip was listed from, which its links must keep to;
    // empty for the other sources.
    QString m_tripInside;
    bool m_isEditMode = false;
    bool m_isFixing = false;
    std::optional<QString> m_fixError;
    std::shared_ptr<TripFileService> m_fileService;
};

} // namespace wl
