#pragma once

#include "app/MainWindowSelection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

class AppState;

// The main window's selection queries for QML: the window binds the areas, the source and
// the presence of each selection, and the detail column, the details pane and the split
// view follow the answers. Areas the window does not offer yet leave their flags false.
class DetailColumnState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::AppState* appState READ appState WRITE setAppState NOTIFY inputsChanged)
    Q_PROPERTY(bool hasActiveSource READ hasActiveSource WRITE setHasActiveSource NOTIFY inputsChanged)
    Q_PROPERTY(bool hasSelectedRoute READ hasSelectedRoute WRITE setHasSelectedRoute NOTIFY inputsChanged)
    Q_PROPERTY(bool hasSelectedTrip READ hasSelectedTrip WRITE setHasSelectedTrip NOTIFY inputsChanged)
    Q_PROPERTY(bool hasSelectedWaypoint READ hasSelectedWaypoint WRITE setHasSelectedWaypoint NOTIFY inputsChanged)
    Q_PROPERTY(
        bool hasSelectedTrackSession READ hasSelectedTrackSession WRITE setHasSelectedTrackSession NOTIFY inputsChanged)
    Q_PROPERTY(
        bool hasSelectedExploreItem READ hasSelectedExploreItem WRITE setHasSelectedExploreItem NOTIFY inputsChanged)
    Q_PROPERTY(
        bool fileManagerHasPreview READ fileManagerHasPreview WRITE setFileManagerHasPreview NOTIFY inputsChanged)
    Q_PROPERTY(bool fileManagerHasSelectedPreviewItem READ fileManagerHasSelectedPreviewItem WRITE
            setFileManagerHasSelectedPreviewItem NOTIFY inputsChanged)

    Q_PROPERTY(bool libraryGPXHasPreview READ libraryGPXHasPreview WRITE setLibraryGPXHasPreview NOTIFY inputsChanged)
    Q_PROPERTY(bool libraryGPXHasSelectedPreviewItem READ libraryGPXHasSelectedPreviewItem WRITE
            setLibraryGPXHasSelectedPreviewItem NOTIFY inputsChanged)

    // Whether the shown area has something beside the map.
    Q_PROPERTY(bool currentSelection READ hasCurrentSelection NOTIFY answersChanged)
    // Sidebar, content and detail; false: sidebar and detail only.
    Q_PROPERTY(bool threeColumns READ threeColumns NOTIFY answersChanged)
    // "libraryAreaDetail", "libraryDetailContainer", "map", "fileManager", "themeDetail",
    // "vehicleDetail", "mapWithPanels" or "detailContainer".
    Q_PROPERTY(QString detailContent READ detailContentText NOTIFY answersChanged)
    // The shown area's own column screen fills the detail column in place of the map.
    Q_PROPERTY(bool areaScreenFillsColumn READ areaScreenFillsColumn NOTIFY answersChanged)
    // "route", "trip", "waypoint", "poiWaypoint", "exploreItem", "previewItem" or "placeholder".
    Q_PROPERTY(QString detailsPaneRow READ detailsPaneRowText NOTIFY answersChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY answersChanged)
    // The selected ride's panel over the map (a track-log session, or an Explore track with
    // profile data) and a track-log session's title in the toolbar.
    Q_PROPERTY(bool showsTrackSession READ showsTrackSessionNow NOTIFY answersChanged)

public:
    explicit DetailColumnState(QObject* parent = nullptr);

    AppState* appState() const { return m_appState; }
    void setAppState(AppState* state);
    bool hasActiveSource() const { return m_hasActiveSource; }
    void setHasActiveSource(bool on) { setFlag(m_hasActiveSource, on); }
    bool hasSelectedRoute() const { return m_state.hasSelectedRoute; }
    void setHasSelectedRoute(bool on) { setFlag(m_state.hasSelectedRoute, on); }
    bool hasSelectedTrip() const { return m_state.hasSelectedTrip; }
    void setHasSelectedTrip(bool on) { setFlag(m_state.hasSelectedTrip, on); }
    bool hasSelectedWaypoint() const { return m_state.hasSelectedWaypoint; }
    void setHasSelectedWaypoint(bool on) { setFlag(m_state.hasSelectedWaypoint, on); }
    bool hasSelectedTrackSession() const { return m_state.hasSelectedTrackSession; }
    void setHasSelectedTrackSession(bool on) { setFlag(m_state.hasSelectedTrackSession, on); }
    bool hasSelectedExploreItem() const { return m_state.hasSelectedExploreItem; }
    void setHasSelectedExploreItem(bool on) { setFlag(m_state.hasSelectedExploreItem, on); }
    void setHasSelectedExploreTrackProfile(bool on) { setFlag(m_state.hasSelectedExploreTrackProfile, on); }
    bool fileManagerHasPreview() const { return m_state.fileManagerHasPreview; }
    void setFileManagerHasPreview(bool on) { setFlag(m_state.fileManagerHasPreview, on); }
    bool fileManagerHasSelectedPreviewItem() const { return m_state.fileManagerHasSelectedPreviewItem; }
    void setFileManagerHasSelectedPreviewItem(bool on) { setFlag(m_state.fileManagerHasSelectedPreviewItem, on); }

    void setHasSelectedPOIWaypoint(bool on) { setFlag(m_state.hasSelectedPOIWaypoint, on); }
    void setLibraryPOIHasSelectedWaypoint(bool on) { setFlag(m_state.libraryPOIHasSelectedWaypoint, on); }
    void setCanCommitLibraryPOIEdit(bool on) { setFlag(m_state.canCommitLibraryPOIEdit, on); }

    bool libraryGPXHasPreview() const { return m_state.libraryGPXHasPreview; }
    void setLibraryGPXHasPreview(bool on) { setFlag(m_state.libraryGPXHasPreview, on); }
    bool libraryGPXHasSelectedPreviewItem() const { return m_state.libraryGPXHasSelectedPreviewItem; }
    void setLibraryGPXHasSelectedPreviewItem(bool on) { setFlag(m_state.libraryGPXHasSelectedPreviewItem, on); }

    // The state as the queries see it now (areas read from the AppState).
    SelectionState state() const;

    bool hasCurrentSelection() const { return currentSelection(state()); }
    bool threeColumns() const { return usesThreeColumns(state()); }
    QString detailContentText() const;
    bool areaScreenFillsColumn() const { return areaScreenFills(detailColumnContent(state())); }
    QString detailsPaneRowText() const;
    QString placeholderText() const;
    bool showsTrackSessionNow() const { return showsTrackSession(state()); }

    // The trip details pane reports the height its content wants; in the stacked layout the
    // trips area's split ratio follows it.
    Q_INVOKABLE void reportPreferredTripDetailsHeight(double preferredHeight, double containerHeight);

signals:
    void inputsChanged();
    void answersChanged();

private:
    void setFlag(bool& flag, bool on);

    QPointer<AppState> m_appState;
    bool m_hasActiveSource = false;
    SelectionState m_state;
};

} // namespace wl
