#include "screens/import/TrackStepViewModel.h"

#include "model/GPXImportSession.h"

namespace wl {

TrackStepViewModel::TrackStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    m_tracks = buildTracks(*m_session);
}

TrackStepViewModel::~TrackStepViewModel() = default;

QList<GPXImportTrack> TrackStepViewModel::buildTracks(const GPXImportSession& session)
{
    if (const auto& configuration = session.trackConfiguration(); configuration && !configuration->tracks.isEmpty())
        return configuration->tracks;

    QList<GPXImportTrack> tracks;
    if (!session.parsedDocument())
        return tracks;
    const auto& analysis = session.analysisResult();
    const qsizetype descriptorCount = analysis ? analysis->tracks.size() : 0;
    tracks = session.parsedDocument()->tracks;
    // Sized up front and assigned: appending an optional text lets GCC 12's optimiser warn
    // of an uninitialised copy inside QList that cannot happen.
    QList<std::optional<QString>> names(tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // Descriptors belong to tracks by position alone; an absent route name replaces
        // the parser's value too.
        if (i < descriptorCount)
            tracks[i].rpxSourceForRouteName = analysis->tracks.at(i).rpxSourceForRouteName;
        names[i] = tracks.at(i).name;
    }
    const QStringList displayNames = GPXImportTrack::displayNames(names);
    for (qsizetype i = 0; i < tracks.size(); ++i)
        tracks[i].disambiguatedName = displayNames.at(i);
    return tracks;
}

void TrackStepViewModel::setTracks(QList<GPXImportTrack> tracks)
{
    m_tracks = std::move(tracks);
    emit tracksChanged();
}

void TrackStepViewModel::setSelectedTabIndex(int index)
{
    if (m_selectedTabIndex == index)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}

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

} // namespace wl
