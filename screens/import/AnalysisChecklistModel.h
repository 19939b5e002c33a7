#pragma once

#include "model/AnalysisHint.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The first step's checklist, one row per hint of the analysis: the line's texts and the
// icon and colour of its state, each a role of its own, so that the rows bind to typed
// values rather than look them up in script objects.
class AnalysisChecklistModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wizard's model owns its checklist")

public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        detailRole,
        // The state's icon ("checkmark.circle.fill"...) and its colour's palette name.
        iconNameRole,
        iconColorRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // The hints of a new analysis (none without one): the rows are made again.
    void setHints(QList<AnalysisHint> hints);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The icon and colour name of a hint's state.
    static QString iconName(AnalysisHint::State state);
    static QString iconColor(AnalysisHint::State state);

private:
    QList<AnalysisHint> m_hints;
};

} // namespace wl
