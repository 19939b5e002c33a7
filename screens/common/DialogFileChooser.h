#pragma once

#include "screens/common/FileChooser.h"
#include "screens/common/FileChooserBrowser.h"
#include "screens/common/NameDialogViewModel.h"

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
    // Why the last path typed was not taken, shown under the path field; empty once taken.
    Q_PROPERTY(QString typedPathRefusal READ typedPathRefusal NOTIFY typedPathRefusalChanged)
    // Folder and save panels offer "New Folder" in the folder shown, through this prompt.
    Q_PROPERTY(bool canCreateFolder READ canCreateFolder NOTIFY panelRequested)
    Q_PROPERTY(wl::NameDialogViewModel* newFolderDialog READ newFolderDialog CONSTANT)

public:
    explicit DialogFileChooser(QObject* parent = nullptr);
    ~DialogFileChooser() override;

    // Where the last folder is kept (not owned); by default the app's own settings.
    void setSettings(Settings* settings) { m_settings = settings; }

    void choose(const FileChooserRequest& request, Completion done) override;
    void chooseFiles(const FileChooserRequest& request, FilesCompletion done) override;
    bool isWaiting() const { return bool(m_pending); }

    QString panelKind() const;
    // The request's title, else one that names what the panel asks for.
    QString title() const;
    QStringList nameFilters() const { return m_request.nameFilters; }
    QString acceptLabel() const { return m_request.acceptLabel; }
    QUrl folder() const { return m_folder; }
    QUrl proposedFile() const;
    QString confirmLabel() const;
    FileChooserBrowser* browser() const { return m_browser; }
    QString replaceQuestion() const { return m_replaceQuestion; }
    QString typedPathRefusal() const { return m_typedPathRefusal; }
    bool canCreateFolder() const;
    NameDialogViewModel* newFolderDialog() const { return m_newFolder; }
    // The folder the next panel of this kind (a folder panel, or an open or save panel of
    // these name filters) starts in when the request names none: where the last choice of
    // a panel of that kind was made, at first the home folder. Each kind keeps its own, so
    // a panel for pictures does not send the next one for routes into the pictures' folder.
    QUrl lastFolder(const FileChooserRequest& request) const;
    // The settings key of that folder.
    static QString lastFolderKey(const FileChooserRequest& request);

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
    // The path typed into the panel: a folder is shown; a file the panel can take is chosen
    // (a save panel's existing file is named in the panel, to be confirmed and replaced);
    // false for anything else, with typedPathRefusal saying why.
    Q_INVOKABLE bool goToPath(const QString& typed);

signals:
    // A panel should open for the request the properties now describe.
    void panelRequested();
    void isWaitingChanged();
    void replaceQuestionChanged();
    void typedPathRefusalChanged();

private:
    void request(const FileChooserRequest& request, FilesCompletion done);
    void finish(QList<QUrl> result);
    Settings& settings() const;
    void setReplaceQuestion(const QString& question);
    void setTypedPathRefusal(const QString& refusal);

    FileChooserRequest m_request;
    QUrl m_folder;
    FilesCompletion m_pending;
    FileChooserBrowser* m_browser;
    NameDialogViewModel* m_newFolder;
    // Made on first use when no settings were handed over.
    mutable Settings* m_settings = nullptr;
    mutable std::unique_ptr<Settings> m_ownSettings;
    QString m_replaceQuestion;
    QString m_typedPathRefusal;
};

} // namespace wl
