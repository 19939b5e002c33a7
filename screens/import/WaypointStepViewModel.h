#pragma once

#include "model/GPXImportSession.h"
#include "model/GPXImportWaypoint.h"
#include "model/GPXWaypointImportConfig.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {

class Settings;

// The list a waypoints page starts from when the session holds none of its own, made ahead
// of the page (see WaypointStepViewModel::startingList), with the settings it was made with.
struct StartingWaypoints {
    QList<GPXImportWaypoint> waypoints;
    qint64 proximityAlertDistance = 0;
    QString defaultSymbol;
};

// The waypoints page of the import wizard: every point of the file that can become a
// waypoint (its standalone waypoints, then the points of all its routes), the choices of
// which sources are imported and how (GPX waypoints, a POI file and its categories), the
// inline name and distance editors of the table, and the marks of names the navigator
// already holds. Built once from the session: a saved waypoint configuration restores
// every choice (and its list when that is not empty), else the file's analysis gives the
// defaults. `writeToSession` stores everything as the session's waypoint configuration.
//
// Edits address a waypoint by its id: the first element with that id is changed; an id no
// longer in the list changes nothing. Lives on the GUI thread.
class WaypointStepViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A waypoints page builds its step model for the wizard's session")
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<wl::GPXImportWaypoint> waypoints READ waypoints WRITE setWaypoints NOTIFY waypointsChanged)
    Q_PROPERTY(bool includeStandaloneWaypoints READ includeStandaloneWaypoints WRITE setIncludeStandaloneWaypoints
            NOTIFY sourcesChanged)
    Q_PROPERTY(bool includeRoutePoints READ includeRoutePoints WRITE setIncludeRoutePoints NOTIFY sourcesChanged)
    Q_PROPERTY(bool includeViaPoints READ includeViaPoints WRITE setIncludeViaPoints NOTIFY sourcesChanged)
    Q_PROPERTY(bool includeShapingPoints READ includeShapingPoints WRITE setIncludeShapingPoints NOTIFY sourcesChanged)
    Q_PROPERTY(bool exportAsWaypoints READ exportAsWaypoints WRITE setExportAsWaypoints NOTIFY exportChanged)
    Q_PROPERTY(bool exportAsPOI READ exportAsPOI WRITE setExportAsPOI NOTIFY exportChanged)
    Q_PROPERTY(qint64 defaultProximityAlertDistance READ defaultProximityAlertDistance WRITE
            setDefaultProximityAlertDistance NOTIFY exportChanged)
    Q_PROPERTY(QUuid editingNameID READ editingNameIDOrNull WRITE setEditingNameIDOrNull NOTIFY editingChanged)
    Q_PROPERTY(QString editingNameBuffer READ editingNameBuffer WRITE setEditingNameBuffer NOTIFY editingChanged)
    Q_PROPERTY(
        QUuid editingDistanceID READ editingDistanceIDOrNull WRITE setEditingDistanceIDOrNull NOTIFY editingChanged)
    Q_PROPERTY(
        QString editingDistanceBuffer READ editingDistanceBuffer WRITE setEditingDistanceBuffer NOTIFY editingChanged)
    // Only a new list can change it: edits never move a waypoint between sources.
    Q_PROPERTY(bool hasViaAndShapingPoints READ hasViaAndShapingPoints NOTIFY waypointListReplaced)

public:
    static constexpr qint64 defaultProximityDistance = 100;
    // The largest alert distance a POI file can hold (16 bits of metres).
    static constexpr qint64 maximumProximityDistance = 65535;

    // Reads "import.defaultProximityAlertDistance" and "import.defaultSymbol" from `settings`.
    // `prepared`, made ahead from the session's document, saves building the starting list
    // here; it is used only while those settings still say what it was made with.
    WaypointStepViewModel(std::shared_ptr<GPXImportSession> session, const Settings& settings,
        std::optional<StartingWaypoints> prepared = std::nullopt, QObject* parent = nullptr);
    ~WaypointStepViewModel() override;

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool on);
    const QList<GPXImportWaypoint>& waypoints() const { return m_waypoints; }
    void setWaypoints(QList<GPXImportWaypoint> waypoints);
    bool includeStandaloneWaypoints() const { return m_includeStandaloneWaypoints; }
    void setIncludeStandaloneWaypoints(bool on);
    bool includeRoutePoints() const { return m_includeRoutePoints; }
    void setIncludeRoutePoints(bool on);
    bool includeViaPoints() const { return m_includeViaPoints; }
    void setIncludeViaPoints(bool on);
    bool includeShapingPoints() const { return m_includeShapingPoints; }
    void setIncludeShapingPoints(bool on);
    bool exportAsWaypoints() const { return m_exportAsWaypoints; }
    void setExportAsWaypoints(bool on);
    bool exportAsPOI() const { return m_exportAsPOI; }
    void setExportAsPOI(bool on);
    const GPXWaypointImportConfig::POICategoryMode& poiCategoryMode() const { return m_poiCategoryMode; }
    void setPoiCategoryMode(GPXWaypointImportConfig::POICategoryMode mode);
    qint64 defaultProximityAlertDistance() const { return m_defaultProximityAlertDistance; }
    void setDefaultProximityAlertDistance(qint64 metres);

    const std::optional<QUuid>& editingNameID() const { return m_editingNameID; }
    void setEditingNameID(std::optional<QUuid> id);
    const QString& editingNameBuffer() const { return m_editingNameBuffer; }
    void setEditingNameBuffer(QString text);
    const std::optional<QUuid>& editingDistanceID() const { return m_editingDistanceID; }
    void setEditingDistanceID(std::optional<QUuid> id);
    const QString& editingDistanceBuffer() const { return m_editingDistanceBuffer; }
    void setEditingDistanceBuffer(QString text);

    const std::shared_ptr<GPXImportSession>& session() const { return m_session; }
    // "import.defaultProximityAlertDistance", 100 when absent.
    qint64 storedProximityDistance() const;
    // The settings a starting list is made with (its list left empty).
    static StartingWaypoints startingSettings(const Settings& settings);
    // The starting list of a document: its waypoints, then the points of all its routes, each
    // route point with a new id, with the alert distance and default symbol of `made`. Safe
    // on any thread, so a large file's list is made beside its read.
    static StartingWaypoints startingList(const GPXImportDocument& document, StartingWaypoints made);

    // The source choices let this waypoint through.
    bool admits(const GPXImportWaypoint& waypoint) const;
    // The waypoints the source choices admit, in list order, whatever their import marks.
    QList<GPXImportWaypoint> filteredWaypoints() const;
    // The route points include at least one via point and at least one shaping point.
    bool hasViaAndShapingPoints() const;

    void beginNameEdit(const GPXImportWaypoint& waypoint);
    // Stores the buffer, cleaned as the import reads names back (cleanedName), as the
    // edited name, closes the editor and checks the names against the navigator's again.
    Q_INVOKABLE void commitNameEdit();
    void beginDistanceEdit(const GPXImportWaypoint& waypoint);
    // Stores the buffer when it is a whole number of at least 0, held to what a POI file
    // can hold (maximumProximityDistance); closes the editor.
    Q_INVOKABLE void commitDistanceEdit();
    Q_INVOKABLE void beginNameEditByID(const QUuid& id);
    Q_INVOKABLE void beginDistanceEditByID(const QUuid& id);

    // Marks every waypoint whose name the navigator already holds; nothing means the
    // session's existingDeviceWaypoints. A check still running is called off.
    void checkDuplicates(const std::optional<QList<ExistingDeviceWaypoint>>& existing = std::nullopt);
    // The same marks against the session's existingDeviceWaypoints, made on a worker thread,
    // so a file of tens of thousands of points never holds up the window; they land together,
    // with one announcement, on a later turn of the event loop. A newer check calls this one
    // off, and a new list starts it over, so marks made for another list or other names never
    // land.
    void startDuplicateCheck();
    // A check started with startDuplicateCheck has not landed yet.
    bool isCheckingDuplicates() const { return m_checkingDuplicates; }
    // The marks of a duplicate check are in place (false until the first check ends).
    bool duplicatesMarked() const { return m_duplicatesMarked; }

    // Each sets one field on every waypoint, hidden ones included.
    Q_INVOKABLE void setImportForAll(bool on);
    Q_INVOKABLE void setProximityAlertForAll(bool on);
    Q_INVOKABLE void setSymbolForAll(const QString& symbol);
    // Held to what a POI file can hold, like a distance typed in a row.
    Q_INVOKABLE void setProximityDistanceForAll(qint64 metres);
    void setPOISymbolForAll(const std::optional<QString>& symbol);

    // One waypoint's import mark, alert or symbols; an id no longer in the list changes nothing.
    Q_INVOKABLE void setShouldImport(const QUuid& id, bool on);
    Q_INVOKABLE void setProximityAlertEnabled(const QUuid& id, bool on);
    Q_INVOKABLE void setResolvedSymbol(const QUuid& id, const QString& symbol);
    void setPOISymbol(const QUuid& id, const std::optional<QString>& symbol);

    // Replaces the session's waypoint configuration with the current choices and the
    // whole list (hidden waypoints included). An uncommitted inline edit is not part of it.
    Q_INVOKABLE void writeToSession();

    // A whole number as the distance editor takes it: an optional sign and ASCII digits,
    // nothing else, within 64 bits.
    static std::optional<qint64> parseWholeNumber(const QString& text);
    // A typed name as it will be written and read back: characters that XML cannot carry
    // dropped, white space and line breaks at both ends removed.
    static QString cleanedName(const QString& text);
    // A distance held to 0 … maximumProximityDistance; what the POI file will carry.
    static qint64 boundedProximityDistance(qint64 metres);
    // The POI category a file of this name suggests: ".gpx" and then ".GPX" removed.
    static QString categoryName(const QString& sourceFileName);

signals:
    void isEnabledChanged();
    void waypointsChanged();
    // The list was replaced as a whole (rows may have come or gone); also emits waypointsChanged.
    void waypointListReplaced();
    void sourcesChanged();
    void exportChanged();
    void editingChanged();
    void duplicatesMarkedChanged();

private:
    QUuid editingNameIDOrNull() const { return m_editingNameID.value_or(QUuid()); }
    void setEditingNameIDOrNull(const QUuid& id);
    QUuid editingDistanceIDOrNull() const { return m_editingDistanceID.value_or(QUuid()); }
    void setEditingDistanceIDOrNull(const QUuid& id);
    GPXImportWaypoint* waypointWithID(const QUuid& id);
    // The mark of each of `waypoints` against the navigator's; any thread.
    static QList<WaypointDuplicateStatus> duplicateMarks(
        const QList<GPXImportWaypoint>& waypoints, const QList<ExistingDeviceWaypoint>& onDevice);
    // Puts the marks of a check of the list as it is in place.
    void land(const QList<WaypointDuplicateStatus>& statuses);

    bool m_isEnabled = true;
    QList<GPXImportWaypoint> m_waypoints;
    bool m_includeStandaloneWaypoints = true;
    bool m_includeRoutePoints = false;
    bool m_includeViaPoints = true;
    bool m_includeShapingPoints = false;
    bool m_exportAsWaypoints = true;
    bool m_exportAsPOI = false;
    GPXWaypointImportConfig::POICategoryMode m_poiCategoryMode
        = GPXWaypointImportConfig::POICategoryMode::namedCategory({});
    qint64 m_defaultProximityAlertDistance = defaultProximityDistance;
    std::optional<QUuid> m_editingNameID;
    QString m_editingNameBuffer;
    std::optional<QUuid> m_editingDistanceID;
    QString m_editingDistanceBuffer;
    bool m_duplicatesMarked = false;
    // Counts the duplicate checks begun; what an older one found never lands.
    quint64 m_duplicateCheckGeneration = 0;
    bool m_checkingDuplicates = false;
    std::shared_ptr<GPXImportSession> m_session;
    const Settings& m_settings;
};

} // namespace wl
