#pragma once

#include "formats/trip/TripFileService.h"
#include "model/TripFileItem.h"
#include "model/TripItem.h"
#include "screens/trips/RoutePointListModel.h"
#include "screens/trips/TripDetails.h"
#include "screens/trips/TripListViewModel.h"

#include <QObject>
#include <QPointer>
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
    // The records of the file for the technical tab: {name, type, value, level}.
    Q_PROPERTY(QVariantList technicalRecords READ technicalRecords NOTIFY stateChanged)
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
    // The map that shows the open trip's line and route points; not owned.
    void setMapViewModel(MapViewModel* map);
    QObject* mapViewModelObject() const;
    void setMapViewModelObject(QObject* map);

    bool hasTrip() const { return m_trip.has_value(); }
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
    const std::optional<MTPTripMetadata>& currentMtpMetadata() const { return m_currentMtpMetadata; }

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

    Settings* settings() const;
    // Patches the local file and, for a trip listed over MTP, writes it back to its navigator
    // through the safe write; the failure's text, or nothing when it worked.
    static QCoro::Task<std::optional<QString>> patchAndWriteBack(QPointer<TripDetailViewModel> self, quint64 generation,
        QString path, std::vector<TripFileModification> modifications, std::optional<MTPTripMetadata> metadata,
        QPointer<TripListViewModel> list);
    static QCoro::Task<> runFix(QPointer<TripDetailViewModel> self, quint64 generation, FixConfiguration fix);
    static void failSave(const QPointer<TripDetailViewModel>& self, const QString& text);
    static QCoro::Task<> runLoad(QPointer<TripDetailViewModel> self, QString path, quint64 generation);
    static QCoro::Task<> runSave(QPointer<TripDetailViewModel> self, quint64 generation);

    QPointer<TripListViewModel> m_tripList;
    QPointer<MapViewModel> m_map;
    int m_tripIndex = -1;
    std::optional<TripItem> m_trip;
    quint64 m_generation = 0;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::vector<TripFileItem> m_items;
    std::optional<TripDetails> m_details;
    QList<TripRoutePoint> m_routeLine;
    RoutePointListModel* m_routePoints = nullptr;
    std::optional<MTPTripMetadata> m_currentMtpMetadata;
    bool m_isEditMode = false;
    bool m_isFixing = false;
    std::optional<QString> m_fixError;
    std::shared_ptr<TripFileService> m_fileService;
};

} // namespace wl
