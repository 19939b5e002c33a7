/*
 * Serves the analysis hints to the view as a flat list that the view only reads. setHints swaps
 * the whole list, and data answers each role from the hint at the row, working out the icon and
 * colour from its state at every request.
 */
#include "screens/import/AnalysisChecklistModel.h"

namespace wl {

void AnalysisChecklistModel::setHints(QList<AnalysisHint> hints)
{
    beginResetModel();
    m_hints = std::move(hints);
    endResetModel();
}

int AnalysisChecklistModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and a row of a flat list has no children, so the count belongs to
    // the root alone.
    return parent.isValid() ? 0 : int(m_hints.size());
}

QVariant AnalysisChecklistModel::data(const QModelIndex& index, int role) const
{
    // Refuses a row beyond the current list as well, so at() below is never asked for a missing
    // hint.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AnalysisHint& hint = m_hints.at(index.row());
    switch (role) {
    case titleRole:
        return hint.key.displayText();
    case detailRole:
        return hint.detail.value_or(QString());
    case iconNameRole:
        return iconName(hint.state);
    case iconColorRole:
        return iconColor(hint.state);
    default:
        return {};
    }
}

QHash<int, QByteArray> AnalysisChecklistModel::roleNames() const
{
    return {
        { titleRole, "title" },
        { detailRole, "detail" },
        { iconNameRole, "iconName" },
        { iconColorRole, "iconColor" },
    };
}

QString AnalysisChecklistModel::iconName(AnalysisHint::State state)
{
    switch (state) {
    case AnalysisHint::State::found:
        return QStringLiteral("checkmark.circle.fill");
    case AnalysisHint::State::notFound:
        return QStringLiteral("xmark.circle.fill");
    // Both in-between states share the warning triangle here and yellow in iconColor.
    case AnalysisHint::State::canBeGenerated:
    case AnalysisHint::State::leftOut:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

QString AnalysisChecklistModel::iconColor(AnalysisHint::State state)
{
    switch (state) {
    case AnalysisHint::State::found:
        return QStringLiteral("green");
    case AnalysisHint::State::notFound:
        return QStringLiteral("red");
    case AnalysisHint::State::canBeGenerated:
    case AnalysisHint::State::leftOut:
        return QStringLiteral("yellow");
    }
    return {};
}

} // namespace wl
