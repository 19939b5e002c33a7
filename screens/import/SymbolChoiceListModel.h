#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// One grid of the symbol picker: the symbols it offers, in the order given, narrowed by
// its own search text (letter case ignored on both sides, blanks kept).
class SymbolChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A symbol picker owns its grids")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Symbols before the search narrows them; an empty grid with symbols differs from none.
    Q_PROPERTY(int totalCount READ totalCount NOTIFY choicesChanged)
    Q_PROPERTY(int count READ count NOTIFY choicesChanged)

public:
    struct Choice {
        // What a tap writes into the picker's value.
        QString reference;
        QString label;
        // The text the search looks in.
        QString searchKey;
        QUrl iconURL;
    };

    enum Role { ReferenceRole = Qt::UserRole + 1, LabelRole, IconRole };

    explicit SymbolChoiceListModel(QObject* parent = nullptr);

    void setChoices(QList<Choice> choices);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int totalCount() const { return int(m_all.size()); }
    int count() const { return int(m_shown.size()); }
    // The references shown, in order.
    QStringList shownReferences() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void searchTextChanged();
    void choicesChanged();

private:
    void filter();

    QList<Choice> m_all;
    QList<qsizetype> m_shown;
    QString m_searchText;
};

} // namespace wl
