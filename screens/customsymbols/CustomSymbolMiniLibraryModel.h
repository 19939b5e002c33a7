#pragma once

#include "screens/customsymbols/CustomSymbolListModel.h"
#include "screens/customsymbols/LibrarySymbolsViewModel.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The folder rows of the mini library: "All Symbols" (the root), then every folder depth
// first, siblings sorted by name without regard to case, all expanded.
class CustomSymbolFolderRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the mini library")

public:
    enum Role { folderIdRole = Qt::UserRole + 1, titleRole, depthRole, isSelectedRole };
    struct Row {
        QUuid id;
        QString title;
        int depth = 0;
    };

    explicit CustomSymbolFolderRowsModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<Row> rows, const QUuid& selected);
    const QList<Row>& rows() const { return m_rows; }

    static QList<Row> build(const LibrarySymbolsViewModel& library);

private:
    QList<Row> m_rows;
    QUuid m_selected;
};

// The small browser of custom symbols that symbol pickers embed: the folders beside the
// symbols of the chosen folder (and those below it), a search over their names, and a
// click that writes the symbol's reference ("Custom:" and the id in lower case). It reads
// the library only, through a model of its own over the library's one store, loaded when it is shown.
class CustomSymbolMiniLibraryModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Empty: the library's own folder.
    Q_PROPERTY(QString storageDirectory READ storageDirectory WRITE setStorageDirectory NOTIFY storageDirectoryChanged)
    Q_PROPERTY(QString selectedSymbol READ selectedSymbol WRITE setSelectedSymbol NOTIFY selectedSymbolChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedFolderId READ selectedFolderId NOTIFY selectedFolderIdChanged)
    Q_PROPERTY(wl::CustomSymbolFolderRowsModel* folderRows READ folderRows CONSTANT)
    Q_PROPERTY(wl::CustomSymbolListModel* shownSymbols READ shownSymbols CONSTANT)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loadedChanged)

public:
    explicit CustomSymbolMiniLibraryModel(QObject* parent = nullptr);
    ~CustomSymbolMiniLibraryModel() override;

    void classBegin() override { }
    // Makes the library model and loads it.
    void componentComplete() override;

    const QString& storageDirectory() const { return m_storageDirectory; }
    void setStorageDirectory(const QString& directory);
    const QString& selectedSymbol() const { return m_selectedSymbol; }
    void setSelectedSymbol(const QString& reference);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString selectedFolderId() const;
    CustomSymbolFolderRowsModel* folderRows() { return &m_folderRows; }
    CustomSymbolListModel* shownSymbols() { return &m_shown; }
    bool isLoaded() const { return m_loaded; }
    LibrarySymbolsViewModel* library() const { return m_library; }

    // A click on a folder row: the folder's symbols are read again.
    Q_INVOKABLE void selectFolder(const QString& id);
    // A click on a symbol: its reference becomes the value, and `chosen` tells the picker.
    Q_INVOKABLE void choose(const QString& symbolId);

    // The symbols whose name holds the search text, letter case ignored; all of them for
    // an empty search.
    static QList<CustomSymbolEntry> filtered(const QList<CustomSymbolEntry>& symbols, const QString& search);

signals:
    void storageDirectoryChanged();
    void selectedSymbolChanged();
    void searchTextChanged();
    void selectedFolderIdChanged();
    void loadedChanged();
    void chosen(const QString& reference);

private:
    void rebuild();
    void refilter();
    QCoro::Task<> loadLibrary();

    QString m_storageDirectory;
    QString m_selectedSymbol;
    QString m_searchText;
    bool m_complete = false;
    bool m_loaded = false;
    LibrarySymbolsViewModel* m_library = nullptr;
    CustomSymbolFolderRowsModel m_folderRows;
    CustomSymbolListModel m_shown;
};

} // namespace wl
