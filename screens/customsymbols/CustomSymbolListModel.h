#pragma once

#include "symbols/CustomSymbolRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// A list of custom symbols as the grids show them: the name, the two picture files and the
// reference a picker writes. The whole list is replaced at once (a reset), which stays
// cheap for thousands of symbols because the views build only the visible cells.
class CustomSymbolListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the custom symbol models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { symbolIdRole = Qt::UserRole + 1, nameRole, pngSourceRole, bmpSourceRole, referenceRole,
        isSelectedRole };

    // `storageDirectory`: the folder of the symbols' files.
    explicit CustomSymbolListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    const QList<CustomSymbolEntry>& entries() const { return m_entries; }
    void setEntries(const QString& storageDirectory, QList<CustomSymbolEntry> entries);
    // The ids drawn as selected.
    void setSelectedIds(const QSet<QUuid>& ids);
    Q_INVOKABLE int rowOf(const QString& id) const;
    // The listed symbol's name; empty when it is not listed.
    Q_INVOKABLE QString nameOf(const QString& id) const;

    // "Custom:" followed by the id in lower case, as a picker writes it.
    static QString reference(const QUuid& id);

signals:
    void countChanged();

private:
    QString m_directory;
    QList<CustomSymbolEntry> m_entries;
    QSet<QUuid> m_selected;
};

} // namespace wl
