#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

// A dialog that asks for the name of a new folder or package ("New Folder", "New POI
// Package") and hands it to the area's create operation.
//
// The typed name is trimmed of spaces and tabs at both ends; a blank name creates nothing
// and says nothing. A name becomes a file-system entry, so it must be one path component
// as typed: a name with "/" or "\" in it, or "." or "..", is refused with a message
// instead of being created somewhere else or under another name.
class NameDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The failure of the last "Create", for the area to show; empty when it went well.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)

public:
    using CreateOperation = std::function<QCoro::Task<void>(QString)>;

    explicit NameDialogViewModel(QObject* parent = nullptr);

    bool isShown() const { return m_shown; }
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString errorMessage() const { return m_errorMessage; }
    bool isCreating() const { return m_creating; }

    // The area's create operation; it throws a std::exception whose what() is the message.
    void setCreateOperation(CreateOperation operation) { m_create = std::move(operation); }
    // Why a trimmed name is refused before the create operation runs, in place of refusal():
    // a prompt for a new folder refuses by the rules of folder names.
    using Refusal = std::function<std::optional<QString>(const QString& trimmed)>;
    void setRefusal(Refusal refusal) { m_refusal = std::move(refusal); }

    // Opening always starts from an empty name.
    Q_INVOKABLE void present();
    // "Cancel" empties the name; any other way of closing keeps it.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismiss();
    // "Create": closes the dialog and starts the creation without waiting for it.
    Q_INVOKABLE void create();

    // Spaces and tabs gone at both ends; line breaks stay.
    static QString trimmedName(const QString& typed);
    // The message for a trimmed name that cannot name one entry of a folder, or empty.
    static QString refusal(const QString& trimmed);

signals:
    void shownChanged();
    void nameChanged();
    void errorMessageChanged();
    void isCreatingChanged();
    // A creation ended; `ok` is false when it failed (the message is in errorMessage).
    void creationFinished(bool ok);

private:
    void setShown(bool shown);
    void setErrorMessage(const QString& message);
    static QCoro::Task<> runCreate(QPointer<NameDialogViewModel> self, CreateOperation operation, QString name);

    bool m_shown = false;
    QString m_name;
    QString m_errorMessage;
    bool m_creating = false;
    CreateOperation m_create;
    Refusal m_refusal;
};

} // namespace wl
