#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

// The item of a library area that "Delete Selected" acts on.
struct LibraryDeleteTarget {
    enum class Kind { folder, file }; // a POI package counts as a file
    Kind kind = Kind::file;
    QString name; // as the area lists it
    QString parentFolder; // the area's current folder

    friend bool operator==(const LibraryDeleteTarget&, const LibraryDeleteTarget&) = default;
};

// The delete confirmations of a library area: the plain "Delete" alert, and "Folder is not
// empty" for a folder that holds anything (hidden entries count).
//
// A folder whose contents cannot be listed, or whose name does not lead to one entry of
// the area's folder, is treated as not empty: its contents are unknown, so the rider is
// warned. "Delete" of the plain alert looks at the folder again: when something arrived
// in it meanwhile, the warning is shown instead, so a folder with contents is never
// deleted without it.
class DeleteConfirmationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool confirmationShown READ isConfirmationShown NOTIFY shownChanged)
    Q_PROPERTY(bool nonEmptyWarningShown READ isNonEmptyWarningShown NOTIFY shownChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using SelectionQuery = std::function<std::optional<LibraryDeleteTarget>()>;
    using SelectionListQuery = std::function<QList<LibraryDeleteTarget>()>;
    using DeleteOperation = std::function<QCoro::Task<void>(LibraryDeleteTarget)>;

    explicit DeleteConfirmationViewModel(QObject* parent = nullptr);

    // The area's selected item, read when the alert opens and again when a button is pressed.
    void setSelectionQuery(SelectionQuery query) { m_selection = std::move(query); }
    // For an area that deletes several selected items at once: every selected item, which
    // then takes the place of the one-item query. The alert names one item or counts them,
    // the warning comes when any of the folders may hold something, and the items are
    // deleted one after another, each failure told on a line of its own.
    void setSelectionListQuery(SelectionListQuery query) { m_selectionList = std::move(query); }
    // The area's delete operation; it throws a std::exception whose what() is the message.
    void setDeleteOperation(DeleteOperation operation) { m_delete = std::move(operation); }

    bool isConfirmationShown() const { return m_confirmationShown; }
    bool isNonEmptyWarningShown() const { return m_nonEmptyShown; }
    QString message() const { return m_message; }
    QString errorMessage() const { return m_errorMessage; }

    // The toolbar's "Delete Selected": nothing without a selection.
    Q_INVOKABLE void requestDelete();
    // "Delete" of the plain alert.
    Q_INVOKABLE void confirmDelete();
    // "Delete Anyway" of the warning.
    Q_INVOKABLE void confirmDeleteAnyway();
    // "Cancel", Escape or any other way of closing.
    Q_INVOKABLE void dismiss();

    static QString deleteMessage(const std::optional<LibraryDeleteTarget>& target);
    static QString deleteMessage(const QList<LibraryDeleteTarget>& targets);
    // Whether the folder may hold something: it has an entry, cannot be listed, or its
    // name does not name one entry of its parent.
    static bool folderMayHoldItems(const LibraryDeleteTarget& target);

signals:
    void shownChanged();
    void messageChanged();
    void errorMessageChanged();
    void deletionFinished(bool ok);

private:
    QList<LibraryDeleteTarget> selection() const;
    static bool anyFolderMayHoldItems(const QList<LibraryDeleteTarget>& targets);
    void show(bool confirmation, bool warning);
    void startDelete(const QList<LibraryDeleteTarget>& targets);
    static QCoro::Task<> runDelete(
        QPointer<DeleteConfirmationViewModel> self, DeleteOperation operation, QList<LibraryDeleteTarget> targets);

    SelectionQuery m_selection;
    SelectionListQuery m_selectionList;
    DeleteOperation m_delete;
    bool m_confirmationShown = false;
    bool m_nonEmptyShown = false;
    QString m_message;
    QString m_errorMessage;
};

} // namespace wl
