#include "screens/librarysymbols/LibrarySymbolsAreaController.h"

#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "screens/library/LibraryFolderTreeModel.h"
#include "screens/librarysymbols/LibrarySymbolGridViewModel.h"
#include "screens/librarysymbols/SymbolImportViewModel.h"

namespace wl {

LibrarySymbolsAreaSession::LibrarySymbolsAreaSession(
    const QString& storageDirectory, QObject* chooser, QObject* parent)
    : QObject(parent)
    , m_library(new LibrarySymbolsViewModel(storageDirectory, this))
    , m_tree(new LibraryFolderTreeModel(m_library, this))
    , m_grid(new LibrarySymbolGridViewModel(m_library, this))
    , m_importer(new SymbolImportViewModel(m_library, this))
{
    m_importer->setFileChooser(chooser);
    connect(m_library, &LibrarySymbolsViewModel::snapshotChanged, m_tree, &LibraryFolderTreeModel::refresh);
    connect(m_library, &LibrarySymbolsViewModel::selectedFolderIdChanged, this, &LibrarySymbolsAreaSession::folderChosen);
    connect(m_library, &LibrarySymbolsViewModel::showImportSheetChanged, this, [this] {
        // Each presentation starts empty, aimed at the folder selected now.
        if (m_library->showImportSheet())
            m_importer->reset();
    });
}

void LibrarySymbolsAreaSession::folderChosen()
{
    m_library->startReload();
}

LibrarySymbolsAreaController::LibrarySymbolsAreaController(QObject* parent)
    : AreaController(parent)
{
}

void LibrarySymbolsAreaController::setFileChooser(QObject* chooser)
{
    m_chooser = chooser;
    if (m_session)
        m_session->importer()->setFileChooser(chooser);
}

QUrl LibrarySymbolsAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibrarySymbols/LibrarySymbolsAreaView.qml"));
}

void LibrarySymbolsAreaController::registerSteps(AreaStepRegistry&)
{
    // The area keeps nothing that another area's switch or a new source must clear.
}

void LibrarySymbolsAreaController::shownChanged()
{
    // A new visit gets a new session; the old one goes once its view has gone (the view is
    // dropped after the area stops being shown, in the same turn of the event loop).
    if (!isShown())
        return;
    LibrarySymbolsAreaSession* previous = m_session;
    m_session = new LibrarySymbolsAreaSession(m_storageDirectory, m_chooser, this);
    emit sessionChanged();
    if (previous)
        previous->deleteLater();
}

} // namespace wl
