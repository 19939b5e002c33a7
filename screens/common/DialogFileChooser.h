#pragma once

#include "screens/common/FileChooser.h"
#include "screens/common/FileChooserBrowser.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace wl {

class Settings;

// The file chooser of the running app: each request is shown in the window's panel
// (FileChooserPanels), which browses with the chooser's `browser` and answers with
// confirm(), reject() or, for a scripted answer, accept() and acceptAll(). One panel is open
// at a time; a new request cancels the one still waiting. A panel starts in the folder the
// request names, else in the folder of the last choice (kept in the settings, so also after
// a restart), else in the home folder.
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
    // The text of the confirming button: the request's, else "Open", "Choose" or "Save".
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY panelRequested)
    Q_PROPERTY(wl::FileChooserBrowser* browser READ browser CONSTANT)
    // The question a save panel asks before it replaces an existing file; empty otherwise.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)

public:
    explicit DialogFileChooser(QObject* parent = nullptr);
    ~DialogFileChooser() override;

    // Where the last folder is kept (not owned); by default the app's own settings.
    void setSettings(Settings* settings) { m_settings = settings; }

    void choose(const FileChooserRequest& request, Completion done) override;
    void chooseFiles(const FileChooserRequest& request, FilesCompletion done) override;
    bool isWaiting() const { return bool(m_pending); }

    QString panelKind() const;
    QString title() const { return m_request.title; }
    QStringList nameFilters() const { return m_request.nameFilters; }
    QString acceptLabel() const { return m_request.acceptLabel; }
    QUrl folder() const { return m_folder; }
    QUrl proposedFile() const;
    QString confirmLabel() const;
    FileChooserBrowser* browser() const { return m_browser; }
    QString replaceQuestion() const { return m_replaceQuestion; }
    // The folder the next panel without a folder of its own starts in.
    QUrl lastFolder() const;

    Q_INVOKABLE void accept(const QUrl& location);
    Q_INVOKABLE void acceptAll(const QList<QUrl>& locations);
    Q_INVOKABLE void reject();
    // The panel's confirming button: answers with the browser's choice. A save panel whose
    // file exists asks first (replaceQuestion); confirmReplace() then answers.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void cancelReplace();
    // A double click or Return on a row: opens a folder, or chooses the file.
    Q_INVOKABLE void activateRow(int row);

signals:
    // A panel should open for the request the properties now describe.
    void panelRequested();
    void isWaitingChanged();
    void replaceQuestionChanged();

private:
    void request(const FileChooserRequest& request, FilesCompletion done);
    void finish(QList<QUrl> result);
    Settings& settings() const;
    void setReplaceQuestion(const QString& question);

    FileChooserRequest m_request;
    QUrl m_folder;
    FilesCompletion m_pending;
    FileChooserBrowser* m_browser;
    // Made on first use when no settings were handed over.
    mutable Settings* m_settings = nullptr;
    mutable std::unique_ptr<Settings> m_ownSettings;
    QString m_replaceQuestion;
};

} // namespace wl
