#pragma once

#include "screens/customsymbols/CustomSymbolListModel.h"
#include "screens/library/LibraryFolderProvider.h"
#include "symbols/CustomSymbolStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

// The model of every custom-symbol screen: a snapshot of the library's folders and of the
// symbols in the selected folder and the folders below it, and the edits of folders and
// symbols, each handed to the store and followed by a fresh snapshot. A failure becomes
// `errorMessage` and changes neither the snapshot nor the disk (the store saves the index
// before it changes its own copy). Edits of several symbols report every failure, one line
// each.
//
// Each screen makes its own model; the models of one library folder share the process's one
// store on it, so an edit still running from an earlier visit is never overwritten by a
// later one. Lives on the GUI thread.
class LibrarySymbolsViewModel : public QObject, public LibraryFolderProvider {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that shows custom symbols")
    Q_PROPERTY(QString selectedFolderId READ selectedFolderIdText WRITE setSelectedFolderIdText NOTIFY
            selectedFolderIdChanged)
    Q_PROPERTY(QString selectedFolderTitle READ selectedFolderTitle NOTIFY snapshotChanged)
    Q_PROPERTY(bool isRootSelected READ isRootSelected NOTIFY selectedFolderIdChanged)
    // Every folder in the store's order: {id, name, path} maps, `path` being its label in a
    // menu ("Trips › Summer › Coast").
    Q_PROPERTY(QVariantList folderChoices READ folderChoices NOTIFY snapshotChanged)
    Q_PROPERTY(wl::CustomSymbolListModel* symbols READ symbols CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool showImportSheet READ showImportSheet WRITE setShowImportSheet NOTIFY showImportSheetChanged)

public:
    // Over the store of `storageDirectory` (empty: the library's own folder).
    explicit LibrarySymbolsViewModel(const QString& storageDirectory = {}, QObject* parent = nullptr);
    LibrarySymbolsViewModel(std::shared_ptr<CustomSymbolStore> store, QObject* parent);
    ~LibrarySymbolsViewModel() override;

    CustomSymbolStore& store() const { return *m_store; }
    const std::shared_ptr<CustomSymbolStore>& sharedStore() const { return m_store; }
    const QList<CustomSymbolFolder>& folders() const { return m_folders; }
    CustomSymbolListModel* symbols() { return &m_symbols; }
    const QList<CustomSymbolEntry>& symbolsInSelection() const { return m_symbols.entries(); }
    const QString& errorMessage() const { return m_errorMessage; }
    bool isLoading() const { return m_isLoading; }
    bool showImportSheet() const { return m_showImportSheet; }
    void setShowImportSheet(bool shown);

    // The folder tree's provider.
    QUuid rootFolderId() const override { return CustomSymbolStore::rootFolderId(); }
    QList<CustomSymbolFolder> childFolders(std::optional<QUuid> parent) const override;
    QString folderTitle(const QUuid& id) const override;
    QUuid selectedFolderId() const override { return m_selectedFolderId; }
    void setSelectedFolderId(const QUuid& id) override;
    // Folder names are trimmed of spaces and tabs at both ends, as every name prompt does.
    QCoro::Task<> createFolder(QString name, std::optional<QUuid> parentId) override;
    QCoro::Task<> renameFolder(QUuid id, QString name) override;
    QCoro::Task<> deleteFolder(QUuid id) override;

    QCoro::Task<> load();
    QCoro::Task<> reload();
    QCoro::Task<> renameEntry(QUuid id, QString name);
    QCoro::Task<> moveEntry(QUuid id, QUuid to);
    // Several symbols, one after another; every failure is kept, one line each, and a
    // batch without failures clears the message. Gives the number of symbols moved.
    QCoro::Task<int> moveEntries(QList<QUuid> ids, QUuid to);
    QCoro::Task<> deleteEntries(QList<QUuid> ids);

    // The label of a folder in a menu: its ancestors' names and its own, joined by " › ".
    QString folderPath(const QUuid& id) const;
    QString selectedFolderTitle() const { return folderTitle(m_selectedFolderId); }
    bool isRootSelected() const { return m_selectedFolderId == rootFolderId(); }
    QVariantList folderChoices() const;
    QString selectedFolderIdText() const;
    void setSelectedFolderIdText(const QString& id);

    // Why a name typed for a symbol or a folder cannot be used; nothing when it can. A name
    // names a file nowhere, but it travels into index files, menus and file names of other
    // programs, so it must stay one plain component.
    static std::optional<QString> nameRefusal(const QString& name);

    // Fire-and-forget forms for the screens; ids as text.
    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void startReload();
    Q_INVOKABLE void startCreateFolder(const QString& name, const QString& parentId);
    Q_INVOKABLE void startRenameFolder(const QString& id, const QString& name);
    Q_INVOKABLE void startDeleteFolder(const QString& id);
    Q_INVOKABLE void startRenameEntry(const QString& id, const QString& name);
    Q_INVOKABLE QString folderTitleText(const QString& id) const;

signals:
    void selectedFolderIdChanged();
    // `folders` or the symbols were replaced.
    void snapshotChanged();
    // Also when a failure repeats the text already shown, so the screen shows it again.
    void errorMessageChanged();
    void isLoadingChanged();
    void showImportSheetChanged();

private:
    void setErrorMessage(const QString& text);
    void fail(const QString& text);
    // The end of a successful edit: a fresh snapshot, then no message.
    QCoro::Task<> succeed();
    // Awaits one edit of the store and shows its failure; true when it succeeded and this
    // model is still there to go on.
    // The end of a batch of edits: a fresh snapshot when any of them changed the store, then
    // every failure, one line each, or no message.
    QCoro::Task<> finishBatch(bool changed, QStringList failures);
    template <typename Result>
    static QCoro::Task<bool> settle(QPointer<LibrarySymbolsViewModel> self, QCoro::Task<Result> edit);

    std::shared_ptr<CustomSymbolStore> m_store;
    QList<CustomSymbolFolder> m_folders;
    QUuid m_selectedFolderId;
    CustomSymbolListModel m_symbols;
    QString m_errorMessage;
    bool m_isLoading = false;
    bool m_showImportSheet = false;
    // A reload that another one has overtaken publishes nothing.
    quint64 m_reloadGeneration = 0;
};

} // namespace wl
