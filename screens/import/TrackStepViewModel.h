#pragma once

#include "model/GPXImportTrack.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace wl {

class GPXImportSession;
class ImportTabItemListModel;

// The track step of the import wizard: the file's tracks with the choice whether each is
// imported, and the track whose tab is shown. The list is built once, when the model is
// made: from the session's track configuration when it holds tracks (choices made earlier
// in the same import), else from the parsed document with the analysis's route names for
// generated road shapes and unique display names. The model never writes into the
// session; its owner stores `tracks` as the session's track configuration.
//
// For the tracks page it also publishes the tabs and what the selected track's tab shows.
//
// Lives on the GUI thread.
class TrackStepViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the wizard model for its session")
    Q_PROPERTY(QList<wl::GPXImportTrack> tracks READ tracks WRITE setTracks NOTIFY tracksChanged)
    // Index into `tracks`; never moved or bounded by the model.
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex WRITE setSelectedTabIndex NOTIFY selectedTabIndexChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY tracksChanged)
    // One tab per track: its display name and whether it is imported.
    Q_PROPERTY(wl::ImportTabItemListModel* tabItems READ tabItems CONSTANT)
    // What the tab of the track at `selectedTabIndex` shows; `valid` is false when the
    // index names no track.
    Q_PROPERTY(QVariantMap selectedTrack READ selectedTrack NOTIFY selectedTrackChanged)

public:
    explicit TrackStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent = nullptr);
    ~TrackStepViewModel() override;

    const QList<GPXImportTrack>& tracks() const { return m_tracks; }
    void setTracks(QList<GPXImportTrack> tracks);
    int selectedTabIndex() const { return m_selectedTabIndex; }
    void setSelectedTabIndex(int index);
    const std::shared_ptr<GPXImportSession>& session() const { return m_session; }

    // Marks the first track with this id for import or not; an id no longer in the list
    // is ignored.
    Q_INVOKABLE void setShouldImport(const QUuid& trackID, bool shouldImport);

    // Marks the track at this position; a position outside the list changes nothing.
    Q_INVOKABLE void setShouldImportAt(int trackIndex, bool shouldImport);
    // Stores the tracks as the session's track configuration; a file without tracks leaves
    // the session's configuration as it is.
    Q_INVOKABLE void writeToSession();

    // The list a new model for this session starts with.
    static QList<GPXImportTrack> buildTracks(const GPXImportSession& session);

    int trackCount() const { return int(m_tracks.size()); }
    ImportTabItemListModel* tabItems() const { return m_tabItems; }
    QVariantMap selectedTrack() const;
    QVariantMap trackTab(int trackIndex) const;

signals:
    void tracksChanged();
    void selectedTrackChanged();
    void selectedTabIndexChanged();

private:
    QList<GPXImportTrack> m_tracks;
    int m_selectedTabIndex = 0;
    std::shared_ptr<GPXImportSession> m_session;
    ImportTabItemListModel* m_tabItems;
};

} // namespace wl
