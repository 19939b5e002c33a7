/*
 * Serves the session list to QML views: a load replaces the rows in one model reset, builds their
 * display texts in the same step, and views then read both by row index. m_sessions and m_texts
 * run in parallel, so a change to one must change the other inside the same reset.
 */
#include "screens/tracklogs/TrackLogSessionListModel.h"

#include "screens/tracklogs/TrackLogTexts.h"

namespace wl {

TrackLogSessionListModel::TrackLogSessionListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void TrackLogSessionListModel::setSessions(QList<TrackLogSession> sessions)
{
    beginResetModel();
    m_sessions = std::move(sessions);
    m_texts.clear();
    m_texts.reserve(m_sessions.size());
    for (const TrackLogSession& session : std::as_const(m_sessions)) {
        m_texts.append({ TrackLogTexts::sessionTitle(session), TrackLogTexts::rowDistanceText(session),
            TrackLogTexts::durationText(session) });
    }
    endResetModel();
}

int TrackLogSessionListModel::rowOf(const QUuid& id) const
{
    for (qsizetype row = 0; row < m_sessions.size(); ++row) {
        // The first match wins should an id occur twice.
        if (m_sessions[row].id == id)
            return int(row);
    }
    return -1;
}

int TrackLogSessionListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant TrackLogSessionListModel::data(const QModelIndex& index, int role) const
{
    // The check against m_sessions covers m_texts too, which setSessions fills to the same length.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_sessions.size())
        return {};
    const RowTexts& texts = m_texts[index.row()];
    switch (role) {
    case IdRole:
        // The same spelling as TrackLogsViewModel::selectedSessionId, so the two can be compared
        // as plain strings.
        return m_sessions[index.row()].id.toString(QUuid::WithoutBraces).toUpper();
    case Qt::DisplayRole:
    case TitleRole:
        return texts.title;
    case DistanceTextRole:
        return texts.distance;
    case DurationTextRole:
        return texts.duration;
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackLogSessionListModel::roleNames() const
{
    return {
        { IdRole, "sessionId" },
        { TitleRole, "title" },
        { DistanceTextRole, "distanceText" },
        { DurationTextRole, "durationText" },
    };
}

} // namespace wl
