#pragma once

#include "screens/common/NameDialogViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

class LibrarySymbolsViewModel;

// The symbol grid's own state: the selected symbols, the preview mode, which symbols the
// move sheet moves, and when the "Error" alert shows. Moves and deletions of several symbols
// go to the library model in one batch that reports every failure. Lives on the GUI thread.
class LibrarySymbolGridViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library's Symbols area")
    // "App" (the PNG) or "Device" (the navigator's bitmap).
    Q_PROPERTY(QString previewMode READ previewMode WRITE setPreviewMode NOTIFY previewModeChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    // The symbol the header's "Rename" renames: the one selected symbol, when it is listed.
    Q_PROPERTY(QString renameCandidateId READ renameCandidateId NOTIFY selectionChanged)
    Q_PROPERTY(QString renameCandidateName READ renameCandidateName NOTIFY selectionChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY selectionChanged)
    Q_PROPERTY(QString moveTitle READ moveTitle NOTIFY movingChanged)
    Q_PROPERTY(bool showingMoveToFolder READ showingMoveToFolder WRITE setShowingMoveToFolder NOTIFY movingChanged)
    Q_PROPERTY(bool showingError READ showingError WRITE setShowingError NOTIFY showingErrorChanged)
    // Where the last move took its symbols ("Moved 2 symbols to "Fuel"."): a folder shows the
    // symbols of the folders below it too, so a moved symbol may stay in the grid. Empty
    // once the rider acts again, chooses another folder, or after a few seconds.
    Q_PROPERTY(QString moveNotice READ moveNotice NOTIFY moveNoticeChanged)
    // The header's "New Folder": the shared name prompt, making a folder inside the one
    // selected when "Create" is pressed.
    Q_PROPERTY(wl::NameDialogViewModel* newFolder READ newFolder CONSTANT)

public:
    explicit LibrarySymbolGridViewModel(LibrarySymbolsViewModel* library, QObject* parent = nullptr);

    const QString& previewMode() const { return m_previewMode; }
    void setPreviewMode(const QString& mode);
    int selectionCount() const { return int(m_selected.size()); }
    const QSet<QUuid>& selectedIds() const { return m_selected; }
    QString renameCandidateId() const;
    QString renameCandidateName() const;
    QString deleteTitle() const;
    QString deleteMessage() const;
    QString moveTitle() const;
    bool showingMoveToFolder() const { return m_showingMove; }
    void setShowingMoveToFolder(bool shown);
    bool showingError() const { return m_showingError; }
    void setShowingError(bool shown);
    const QList<QUuid>& movingIds() const { return m_moving; }
    NameDialogViewModel* newFolder() const { return m_newFolder; }
    const QString& moveNotice() const { return m_moveNotice; }
    Q_INVOKABLE void dismissMoveNotice() { setMoveNotice(QString()); }

    // A click on a cell: with Command (Control here) the symbol joins or leaves the
    // selection; without, it becomes the only selected symbol, or none when it was already.
    Q_INVOKABLE void tap(const QString& id, bool commandHeld);
    // What a context-menu action on a symbol acts on: the whole selection when the symbol is
    // part of a selection of two or more, else the symbol alone.
    Q_INVOKABLE QStringList contextTargets(const QString& id) const;
    // "Move…" of the header, or "Move to Folder…" of a cell's menu.
    Q_INVOKABLE void beginMoveSelection();
    Q_INVOKABLE void beginMove(const QStringList& ids);
    // A folder row of the move sheet: the symbols move, the selection empties, the sheet closes.
    Q_INVOKABLE void moveTo(const QString& folderId);
    // The confirmed "Delete" of the header: the selected symbols go, the selection empties.
    Q_INVOKABLE void deleteSelection();
    // "Delete" of a cell's menu: its targets go and leave the selection.
    Q_INVOKABLE void deleteFromMenu(const QString& id);

    QCoro::Task<> moveSymbols(QList<QUuid> ids, QUuid to);
    QCoro::Task<> deleteSymbols(QList<QUuid> ids, bool wholeSelection);

signals:
    void previewModeChanged();
    void selectionChanged();
    void movingChanged();
    void showingErrorChanged();
    void moveNoticeChanged();
    // A batch ended; for tests.
    void batchFinished();

private:
    void setSelection(QSet<QUuid> ids);
    void setMoveNotice(const QString& notice);
    static QList<QUuid> parsed(const QStringList& ids);

    QPointer<LibrarySymbolsViewModel> m_library;
    QString m_previewMode = QStringLiteral("App");
    QSet<QUuid> m_selected;
    QList<QUuid> m_moving;
    bool m_showingMove = false;
    bool m_showingError = false;
    NameDialogViewModel* m_newFolder;
    QString m_moveNotice;
    QTimer* m_moveNoticeTimer;
};

} // namespace wl
