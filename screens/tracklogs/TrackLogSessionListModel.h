#pragma once

#include "model/TrackLogSession.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the session list: one per session of the last load, in file order, with the
// texts a row shows (computed once per load, not per repaint).
class TrackLogSessionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TrackLogsViewModel")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DistanceTextRole,
        DurationTextRole,
    };

    explicit TrackLogSessionListModel(QObject* parent = nullptr);

    const QList<TrackLogSession>& sessions() const { return m_sessions; }
    void setSessions(QList<TrackLogSession> sessions);
    // The row of the session with that identity; -1 when it is not listed.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct RowTexts {
        QString title;
        QString distance;
        QString duration;
    };

    QList<TrackLogSession> m_sessions;
    QList<RowTexts> m_texts;
};

} // namespace wl
