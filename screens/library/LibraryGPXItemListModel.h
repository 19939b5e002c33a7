#pragma once

#include "model/GPXContentTypes.h"
#include "model/LibraryGPXItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace wl {

// What the analysis of one file found: what it holds, or why it could not be read or analysed.
struct LibraryGPXRowResult {
    QString path;
    std::optional<GPXContentTypes> contentTypes;
    std::optional<QString> unreadableReason;
};

// The rows of the GPX library's folder table: the folders, then the GPX files, each with
// the symbols of what the file holds once it has been analysed, or why it could not be
// read or analysed.
class LibraryGPXItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by LibraryGPXFilesViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { itemIdRole = Qt::UserRole + 1, nameRole, isFolderRole, contentSymbolsRole, unreadableReasonRole };

    explicit LibraryGPXItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of `folder`; `contentTypes` and `unreadable` (why a file could not be read
    // or analysed) are keyed by file path. The folder listed again changes in place: the rows
    // that went are removed, those that came inserted and those whose content changed told,
    // every other row (and its delegate) left alone. Another folder replaces every row.
    void setItems(QList<LibraryGPXItem> items, const QString& folder,
        const QHash<QString, GPXContentTypes>& contentTypes, const QHash<QString, QString>& unreadable);
    // The results of analyses, keyed by file path: the rows of those files in the listed folder
    // change, and no other, in one change per run of neighbouring rows (a folder of thousands
    // of files gets its results a batch at a time, not a change per file).
    void applyResults(const QList<LibraryGPXRowResult>& results);
    const QList<LibraryGPXItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    Q_INVOKABLE int rowOf(const QString& id) const;

    // "mappin.and.ellipse", the route symbol and "shoeprints.fill", for the flags set.
    static QStringList contentSymbols(const GPXContentTypes& types);

signals:
    void countChanged();

private:
    // Changes the rows to `items`, in their order, by removals and insertions only.
    void moveRowsTo(const QList<LibraryGPXItem>& items);
    void indexFileRows();
    // Tells the views that these rows (sorted, each once) show other content.
    void emitContentChanged(const std::vector<int>& rows);

    QList<LibraryGPXItem> m_items;
    QString m_folder;
    QHash<QString, GPXContentTypes> m_contentTypes;
    QHash<QString, QString> m_unreadable;
    // The row of each file, by path.
    QHash<QString, int> m_fileRows;
};

} // namespace wl
