/*
 * Keeps a working copy of the session's tracks while the user picks which to import. The copy is
 * built once, in the constructor, and edits stay in it until writeToSession hands it back. The
 * setters that change tracks emit tracksChanged, which rebuilds the tab items and then announces
 * the selected track anew.
 */
#include "screens/import/TrackStepViewModel.h"

#include "model/GPXImportSession.h"
#include "screens/import/ImportTabItemListModel.h"

namespace wl {

TrackStepViewModel::TrackStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_tabItems(new ImportTabItemListModel(this))
{
    m_tracks = buildTracks(*m_session);
    const auto refreshTabs = [this] {
        QList<ImportTabItem> items;
        items.reserve(m_tracks.size());
        for (const auto& track : std::as_const(m_tracks))
            items.append({ track.disambiguatedName, track.shouldImport });
        m_tabItems->setItems(std::move(items));
    };
    // The first fill is called directly, since m_tracks was set above without a signal.
    refreshTabs();
    // Qt runs slots in connection order, so the tabs are already rebuilt when selectedTrackChanged
    // goes out.
    connect(this, &TrackStepViewModel::tracksChanged, this, refreshTabs);
    connect(this, &TrackStepViewModel::tracksChanged, this, &TrackStepViewModel::selectedTrackChanged);
    connect(this, &TrackStepViewModel::selectedTabIndexChanged, this, &TrackStepViewModel::selectedTrackChanged);
}

TrackStepViewModel::~TrackStepViewModel() = default;

QList<GPXImportTrack> TrackStepViewModel::buildTracks(const GPXImportSession& session)
{
    // A stored configuration wins, which keeps earlier choices; one with no tracks counts as none,
    // and the list is built from the parsed document.
    if (const auto& configuration = session.trackConfiguration(); configuration && !configuration->tracks.isEmpty())
        return configuration->tracks;

    QList<GPXImportTrack> tracks;
    if (!session.parsedDocument())
        return tracks;
    const auto& analysis = session.analysisResult();
    tracks = session.parsedDocument()->tracks;
    // The analysis and the import read one file by the same rules, so their tracks are the
    // same, in the same order. Should they ever differ in number, no track is told another
    // one's route.
    const qsizetype descriptorCount = analysis && analysis->tracks.size() == tracks.size() ? tracks.size() : 0;
    // Sized up front and assigned: appending an optional text lets GCC 12's optimiser warn
    // of an uninitialised copy inside QList that cannot happen.
    QList<std::optional<QString>> names(tracks.size());
    // With 3 parsed tracks and 2 analysed ones descriptorCount is 0, so each track keeps the
    // parser's route name.
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // An absent route name replaces the parser's value too.
        if (i < descriptorCount)
            tracks[i].rpxSourceForRouteName = analysis->tracks.at(i).rpxSourceForRouteName;
        names[i] = tracks.at(i).name;
    }
    // Names are gathered first because displayNames takes the whole list; its result is read by
    // position, so it must hold one entry per track.
    const QStringList displayNames = GPXImportTrack::displayNames(names);
    for (qsizetype i = 0; i < tracks.size(); ++i)
        tracks[i].disambiguatedName = displayNames.at(i);
    return tracks;
}

// The selected index stays as it was, even if the new list is shorter.
void TrackStepViewModel::setTracks(QList<GPXImportTrack> tracks)
{
    m_tracks = std::move(tracks);
    emit tracksChanged();
}

// The index is stored without a range check; trackTab answers for one outside the list.
void TrackStepViewModel::setSelectedTabIndex(int index)
{
    if (m_selectedTabIndex == index)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}

// An unknown id changes nothing and emits nothing, while a known one is announced even when the
// flag was already so.
void TrackStepViewModel::setShouldImport(const QUuid& trackID, bool shouldImport)
{
    for (auto& track : m_tracks) {
        if (track.id != trackID)
            continue;
        track.shouldImport = shouldImport;
        emit tracksChanged();
        return;
    }
}

void TrackStepViewModel::setShouldImportAt(int trackIndex, bool shouldImport)
{
    if (trackIndex < 0 || trackIndex >= m_tracks.size())
        return;
    m_tracks[trackIndex].shouldImport = shouldImport;
    emit tracksChanged();
}

void TrackStepViewModel::writeToSession()
{
    // An empty list leaves the session's configuration untouched.
    if (m_tracks.isEmpty())
        return;
    m_session->setTrackConfiguration(GPXTrackImportConfig { m_tracks });
}

QVariantMap TrackStepViewModel::selectedTrack() const
{
    return trackTab(m_selectedTabIndex);
}

QVariantMap TrackStepViewModel::trackTab(int trackIndex) const
{
    // With 2 tracks, index 2 or -1 yields a map holding only "valid" as false, so readers must
    // check that key first.
    if (trackIndex < 0 || trackIndex >= m_tracks.size())
        return { { QStringLiteral("valid"), false } };
    const GPXImportTrack& track = m_tracks.at(trackIndex);
    return {
        { QStringLiteral("valid"), true },
        { QStringLiteral("name"), track.disambiguatedName },
        { QStringLiteral("shouldImport"), track.shouldImport },
        { QStringLiteral("segmentCount"), int(track.segments.size()) },
        { QStringLiteral("pointCount"), qlonglong(track.pointCount()) },
        { QStringLiteral("routePointExtensionsNote"),
            track.rpxSourceForRouteName
                ? QStringLiteral("This track is used to generate Route Point Extensions for route \"%1\".")
                      .arg(*track.rpxSourceForRouteName)
                : QString() },
    };
}

} // namespace wl
