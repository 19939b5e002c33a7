#pragma once

#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "screens/library/LibraryFolderTreeModel.h"
#include "screens/librarysymbols/LibrarySymbolGridViewModel.h"
#include "screens/librarysymbols/SymbolImportViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// One visit of the Symbols area: the library model over the library's one store, the
// folder tree over it, the grid's state and the import sheet's. Each visit starts afresh at
// the root.
class LibrarySymbolsAreaSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library's Symbols area")
    Q_PROPERTY(wl::LibrarySymbolsViewModel* library READ library CONSTANT)
    Q_PROPERTY(wl::LibraryFolderTreeModel* folderTree READ folderTree CONSTANT)
    Q_PROPERTY(wl::LibrarySymbolGridViewModel* grid READ grid CONSTANT)
    Q_PROPERTY(wl::SymbolImportViewModel* importer READ importer CONSTANT)

public:
    // Empty `storageDirectory`: the library's own folder.
    LibrarySymbolsAreaSession(const QString& storageDirectory, QObject* chooser, QObject* parent = nullptr);

    LibrarySymbolsViewModel* library() const { return m_library; }
    LibraryFolderTreeModel* folderTree() const { return m_tree; }
    LibrarySymbolGridViewModel* grid() const { return m_grid; }
    SymbolImportViewModel* importer() const { return m_importer; }

    // A folder chosen in the tree: its symbols are read (once per change).
    Q_INVOKABLE void folderChosen();

private:
    LibrarySymbolsViewModel* m_library;
    LibraryFolderTreeModel* m_tree;
    LibrarySymbolGridViewModel* m_grid;
    SymbolImportViewModel* m_importer;
};

// The library's Symbols area: the user's custom symbols in their folders, with the grid and
// the import sheet. It fills the detail column; every visit makes a new session, which loads
// the library when the area's view appears.
class LibrarySymbolsAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::LibrarySymbolsAreaSession* session READ session NOTIFY sessionChanged)

public:
    explicit LibrarySymbolsAreaController(QObject* parent = nullptr);

    LibrarySymbolsAreaSession* session() const { return m_session; }
    void setFileChooser(QObject* chooser);
    // Where tests keep their library; empty: the library's own folder.
    void setStorageDirectory(const QString& directory) { m_storageDirectory = directory; }

    QUrl screen() const override;
    void registerSteps(AreaStepRegistry& registry) override;

signals:
    void sessionChanged();

protected:
    void shownChanged() override;

private:
    QPointer<LibrarySymbolsAreaSession> m_session;
    QPointer<QObject> m_chooser;
    QString m_storageDirectory;
};

} // namespace wl
