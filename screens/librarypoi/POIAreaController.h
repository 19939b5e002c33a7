#pragma once

#include "screens/common/AreaController.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/librarypoi/POIWaypointFilterModel.h"
#include "screens/poi/ImportPOIFileViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

class LibraryPOIAreaViewModel;
class MapViewModel;
class TripListViewModel;

// The navigator's POI area: the GPI files of one storage of the window's source, the file
// opened into its searchable waypoint list and onto the map, the waypoint picked in the
// detail column, "Generate POI file" and "Import POI file" onto the navigator.
//
// The list follows the window's source and the navigator the user accepted; it is listed
// again whenever the area is shown and whenever the file list comes back from a file.
class POIAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::POIListViewModel* poiList READ poiList CONSTANT)
    // The opened file's waypoints as the list shows them (sorted, searched).
    Q_PROPERTY(wl::POIWaypointFilterModel* waypointRows READ waypointRows CONSTANT)
    Q_PROPERTY(wl::ImportPOIFileViewModel* importer READ importer CONSTANT)
    // The window's file chooser (the import's open panel).
    Q_PROPERTY(QObject* fileChooser READ fileChooser NOTIFY fileChooserChanged)
    // The listed files as the list shows them: {id, name, sizeText ("" when unknown)} in the
    // file browser's name order.
    Q_PROPERTY(QVariantList fileRows READ fileRows NOTIFY fileRowsChanged)
    // Whether the source is the navigator itself (MTP or a mounted volume): generating and
    // importing are offered then.
    Q_PROPERTY(bool supportsImport READ supportsImport NOTIFY sourceChanged)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY sourceChanged)
    // The open file's name ("" for none) and its picked waypoint, for the detail column.
    Q_PROPERTY(QString selectedFileName READ selectedFileName NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectedWaypoint READ selectedWaypoint NOTIFY selectionChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)

public:
    explicit POIAreaController(QObject* parent = nullptr);
    // Over a model a test builds on its own services.
    POIAreaController(POIListViewModel* list, QObject* parent);

    POIListViewModel* poiList() const { return m_list; }
    POIWaypointFilterModel* waypointRows() const { return m_rows; }
    ImportPOIFileViewModel* importer() const { return m_importer; }
    void setTripList(TripListViewModel* tripList);
    void setMapViewModel(MapViewModel* map);
    QObject* fileChooser() const { return m_chooser; }
    void setFileChooser(QObject* chooser);
    // The library POI area, the import's other target.
    void setLibrary(LibraryPOIAreaViewModel* library);

    QVariantList fileRows() const;
    bool supportsImport() const;
    bool isSDCardAvailable() const;
    QString selectedFileName() const;
    QVariantMap selectedWaypoint() const { return m_list->selectedWaypointValue(); }
    QString placeholderText() const { return QStringLiteral("Select a POI"); }

    // "Generate POI file": asks the window to open "Generate POI File" for the navigator.
    Q_INVOKABLE void generate();
    // The waypoint list's back button: the file closes and the file list is listed again.
    Q_INVOKABLE void closeFile();
    // The detail's close button: no waypoint picked, the file's markers back on the map.
    Q_INVOKABLE void closeWaypoint();
    // After a successful import onto the navigator.
    Q_INVOKABLE void reload();

    QUrl screen() const override;
    QUrl detailContent() const override;
    bool hasSelection() const override { return m_list->hasSelectedWaypoint(); }
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

signals:
    void sourceChanged();
    void fileRowsChanged();
    void fileChooserChanged();
    // "Generate POI file" was clicked.
    void generateRequested();

protected:
    void shownChanged() override;

private:
    void setUp();
    void followSource();
    // The list without anything of the source it showed: no selection, files or error.
    void resetList();

    POIListViewModel* m_list;
    POIWaypointFilterModel* m_rows;
    ImportPOIFileViewModel* m_importer;
    QPointer<TripListViewModel> m_tripList;
    QPointer<LibraryPOIAreaViewModel> m_library;
    QPointer<QObject> m_chooser;
};

} // namespace wl
