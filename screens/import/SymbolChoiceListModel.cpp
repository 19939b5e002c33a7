#include "screens/import/SymbolChoiceListModel.h"

#include <algorithm>

namespace wl {

SymbolChoiceListModel::SymbolChoiceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void SymbolChoiceListModel::setChoices(QList<Choice> choices)
{
    // Rows of the old choices say nothing about the new ones: all go, then the new come.
    if (!m_shown.isEmpty()) {
        beginRemoveRows({}, 0, int(m_shown.size()) - 1);
        m_shown.clear();
        endRemoveRows();
    }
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
    // Told as the runs of rows that go and come, never as a reset: the grid keeps the cells
    // of the symbols that stay (the one under the pointer among them), and a grid still
    // making the cells below its view never cancels them by rows past the new end.
    // Both lists keep the choices' order, so one pass over each finds the runs.
    QList<bool> stays(m_shown.size(), false);
    for (qsizetype i = 0, j = 0; i < m_shown.size(); ++i) {
        while (j < shown.size() && shown[j] < m_shown[i])
            ++j;
        stays[i] = j < shown.size() && shown[j] == m_shown[i];
    }
    for (qsizetype end = m_shown.size(); end > 0;) {
        if (stays[end - 1]) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !stays[begin - 1])
            --begin;
        beginRemoveRows({}, int(begin), int(end - 1));
        m_shown.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }
    // What is left is an ordered part of the new list: the missing runs go in between.
    for (qsizetype row = 0; row < shown.size();) {
        if (row < m_shown.size() && m_shown[row] == shown[row]) {
            ++row;
            continue;
        }
        qsizetype end = row;
        while (end < shown.size() && (row >= m_shown.size() || shown[end] != m_shown[row]))
            ++end;
        beginInsertRows({}, int(row), int(end - 1));
        m_shown.insert(row, end - row, 0);
        std::copy(shown.cbegin() + row, shown.cbegin() + end, m_shown.begin() + row);
        endInsertRows();
        row = end;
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
