#pragma once

#include "screens/common/FileChooser.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The file chooser of the running app: each request is handed to the window's QML file or
// folder dialog (FileChooserPanels), which reads the request's properties and answers with
// accept(), acceptAll() or reject(). One panel is open at a time; a new request cancels the
// one still waiting. A panel starts in the folder the request names, else in the folder of
// the last choice, else in the home folder.
class DialogFileChooser : public QObject, public FileChooser {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY isWaitingChanged)
    // "openFile", "openFiles", "openFolder" or "saveFile".
    Q_PROPERTY(QString panelKind READ panelKind NOTIFY panelRequested)
    Q_PROPERTY(QString title READ title NOTIFY panelRequested)
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY panelRequested)
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY panelRequested)
    Q_PROPERTY(QUrl folder READ folder NOTIFY panelRequested)
    // A save panel's proposed file in that folder; empty for the other panels.
    Q_PROPERTY(QUrl proposedFile READ proposedFile NOTIFY panelRequested)

public:
    explicit DialogFileChooser(QObject* parent = nullptr);
    ~DialogFileChooser() override;

    void choose(const FileChooserRequest& request, Completion done) override;
    void chooseFiles(const FileChooserRequest& request, FilesCompletion done) override;
    bool isWaiting() const { return bool(m_pending); }

    QString panelKind() const;
    QString title() const { return m_request.title; }
    QStringList nameFilters() const { return m_request.nameFilters; }
    QString acceptLabel() const { return m_request.acceptLabel; }
    QUrl folder() const { return m_folder; }
    QUrl proposedFile() const;
    // The folder the next panel without a folder of its own starts in.
    QUrl lastFolder() const;

    Q_INVOKABLE void accept(const QUrl& location);
    Q_INVOKABLE void acceptAll(const QList<QUrl>& locations);
    Q_INVOKABLE void reject();

signals:
    // A panel should open for the request the properties now describe.
    void panelRequested();
    void isWaitingChanged();

private:
    void request(const FileChooserRequest& request, FilesCompletion done);
    void finish(QList<QUrl> result);

    FileChooserRequest m_request;
    QUrl m_folder;
    QUrl m_lastFolder;
    FilesCompletion m_pending;
};

} // namespace wl
