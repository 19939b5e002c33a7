#include "screens/import/SymbolChoiceListModel.h"

namespace wl {

SymbolChoiceListModel::SymbolChoiceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void SymbolChoiceListModel::setChoices(QList<Choice> choices)
{
    m_all = std::move(choices);
    filter();
}

void SymbolChoiceListModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    filter();
}

void SymbolChoiceListModel::filter()
{
    QList<qsizetype> shown;
    const QString needle = m_searchText.toLower();
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (needle.isEmpty() || m_all[i].searchKey.toLower().contains(needle))
            shown.append(i);
    }
    // Told as rows taken out and put in rather than as a reset: a grid still making the
    // delegates of rows below its view would otherwise cancel them by their old rows, past
    // the end of the new list.
    if (!m_shown.isEmpty()) {
        beginRemoveRows({}, 0, int(m_shown.size()) - 1);
        m_shown.clear();
        endRemoveRows();
    }
    if (!shown.isEmpty()) {
        beginInsertRows({}, 0, int(shown.size()) - 1);
        m_shown = std::move(shown);
        endInsertRows();
    }
    emit choicesChanged();
}

QStringList SymbolChoiceListModel::shownReferences() const
{
    QStringList references;
    for (const qsizetype i : m_shown)
        references.append(m_all[i].reference);
    return references;
}

int SymbolChoiceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant SymbolChoiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Choice& choice = m_all[m_shown[index.row()]];
    switch (role) {
    case ReferenceRole:
        return choice.reference;
    case Qt::DisplayRole:
    case LabelRole:
        return choice.label;
    case IconRole:
        return choice.iconURL;
    default:
        return {};
    }
}

QHash<int, QByteArray> SymbolChoiceListModel::roleNames() const
{
    return { { ReferenceRole, "reference" }, { LabelRole, "label" }, { IconRole, "iconURL" } };
}

} // namespace wl
