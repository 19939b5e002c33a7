/*
 * Answers requests for files or folders through a panel that the screens draw, one request at a
 * time. A request stores its completion in m_pending, sets the browser up and emits
 * panelRequested; the panel then calls confirm, activateRow, goToPath or reject. Every answer from
 * the panel ends in finish(), which hands the completion its list, empty for a cancelled panel.
 * m_pending doubles as the sign that a panel is waiting, so calls that arrive without a request
 * choose nothing.
 */
#include "screens/common/DialogFileChooser.h"

#include "platform/NewFolderName.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace wl {

DialogFileChooser::DialogFileChooser(QObject* parent)
    : QObject(parent)
    , m_browser(new FileChooserBrowser(this))
    , m_newFolder(new NameDialogViewModel(this))
{
    m_newFolder->setObjectName(QStringLiteral("chooserNewFolderDialog"));
    // The prompt shows this refusal, and the create operation below runs the same check again,
    // since the browser's folder is read afresh each time.
    m_newFolder->setRefusal([this](const QString& name) { return newFolderRefusal(m_browser->folder(), name); });
    m_newFolder->setCreateOperation([this](QString name) -> QCoro::Task<void> {
        // The prompt hands over one trimmed path component; it must still name a folder
        // right inside the one shown (":x" would be made in the working directory).
        const QString folder = m_browser->folder();
        if (const std::optional<QString> refusal = newFolderRefusal(folder, name))
            throw std::runtime_error(refusal->toStdString());
        const QString path = *newFolderPath(folder, name);
        // exists() follows links and reports a dangling one as missing; isSymLink() catches that
        // case, so the rider reads that the name is taken.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            throw std::runtime_error(tr("\u201C%1\u201D already exists.").arg(name).toStdString());
        if (!QDir().mkdir(path))
            throw std::runtime_error(tr("The folder \u201C%1\u201D could not be created.").arg(name).toStdString());
        // Moves the browser into the new folder, ready for the choice to be made there.
        m_browser->goTo(path);
        co_return;
    });
}

DialogFileChooser::~DialogFileChooser()
{
    // Nobody may wait forever for a panel that will never answer.
    if (FilesCompletion pending = std::exchange(m_pending, {}))
        pending({});
}

void DialogFileChooser::choose(const FileChooserRequest& request, Completion done)
{
    // A single choice is a list request underneath: an empty list becomes nullopt, otherwise the
    // first URL is the answer.
    this->request(request, [done = std::move(done)](QList<QUrl> chosen) {
        done(chosen.isEmpty() ? std::nullopt : std::optional<QUrl>(chosen.constFirst()));
    });
}

void DialogFileChooser::chooseFiles(const FileChooserRequest& request, FilesCompletion done)
{
    this->request(request, std::move(done));
}

void DialogFileChooser::request(const FileChooserRequest& request, FilesCompletion done)
{
    // A request still waiting is answered as cancelled before the new one takes its place, so its
    // caller isn't left without an answer.
    if (FilesCompletion previous = std::exchange(m_pending, {}))
        previous({});
    m_pending = std::move(done);
    m_request = request;
    m_folder = request.folder.isValid() && !request.folder.isEmpty() ? request.folder : lastFolder(request);
    setReplaceQuestion({});
    setTypedPathRefusal({});
    m_browser->start(request.kind, m_folder.toLocalFile(), request.nameFilters, request.proposedName);
    // Both signals come after the request, folder and browser are set, so a panel that opens on
    // them reads the new state.
    emit isWaitingChanged();
    emit panelRequested();
}

QString DialogFileChooser::panelKind() const
{
    switch (m_request.kind) {
    case FileChooserRequest::Kind::openFile:
        return QStringLiteral("openFile");
    case FileChooserRequest::Kind::openFiles:
        return QStringLiteral("openFiles");
    case FileChooserRequest::Kind::openFolder:
        return QStringLiteral("openFolder");
    case FileChooserRequest::Kind::saveFile:
        return QStringLiteral("saveFile");
    }
    return {};
}

QString DialogFileChooser::title() const
{
    if (!m_request.title.isEmpty())
        return m_request.title;
    switch (m_request.kind) {
    case FileChooserRequest::Kind::openFile:
        return tr("Open File");
    case FileChooserRequest::Kind::openFiles:
        return tr("Open Files");
    case FileChooserRequest::Kind::openFolder:
        return tr("Choose Folder");
    case FileChooserRequest::Kind::saveFile:
        return tr("Save File");
    }
    return {};
}

QUrl DialogFileChooser::proposedFile() const
{
    if (m_request.kind != FileChooserRequest::Kind::saveFile || m_request.proposedName.isEmpty())
        return {};
    // With the folder /home/user and the proposed name ride.gpx this gives the file URL of
    // /home/user/ride.gpx.
    return QUrl::fromLocalFile(QDir(m_folder.toLocalFile()).filePath(m_request.proposedName));
}

QString DialogFileChooser::confirmLabel() const
{
    if (!m_request.acceptLabel.isEmpty())
        return m_request.acceptLabel;
    switch (m_request.kind) {
    case FileChooserRequest::Kind::openFolder:
        return tr("Choose");
    case FileChooserRequest::Kind::saveFile:
        return tr("Save");
    case FileChooserRequest::Kind::openFile:
    case FileChooserRequest::Kind::openFiles:
        break;
    }
    return tr("Open");
}

Settings& DialogFileChooser::settings() const
{
    // Without settings at hand, an own instance is made on first use and kept, so later calls
    // return the same object.
    if (!m_settings) {
        m_ownSettings = std::make_unique<Settings>();
        m_settings = m_ownSettings.get();
    }
    return *m_settings;
}

QString DialogFileChooser::lastFolderKey(const FileChooserRequest& request)
{
    QString kind;
    switch (request.kind) {
    case FileChooserRequest::Kind::openFolder:
        // Folder panels share one remembered folder whatever their name filters are.
        return SettingsKeys::fileChooserLastFolder + QStringLiteral(".folder");
    case FileChooserRequest::Kind::openFile:
    case FileChooserRequest::Kind::openFiles:
        kind = QStringLiteral("open");
        break;
    case FileChooserRequest::Kind::saveFile:
        kind = QStringLiteral("save");
        break;
    }
    // Panels with different filters remember different folders: opening with "*.gpx" and "*.fit"
    // ends the key in ".open.*.gpx;*.fit", while saving with the same filters ends it in
    // ".save.*.gpx;*.fit". One or several files to open make no difference.
    if (!request.nameFilters.isEmpty())
        kind += QLatin1Char('.') + request.nameFilters.join(QLatin1Char(';'));
    return SettingsKeys::fileChooserLastFolder + QLatin1Char('.') + kind;
}

bool DialogFileChooser::canCreateFolder() const
{
    return m_request.kind == FileChooserRequest::Kind::openFolder || m_request.kind == FileChooserRequest::Kind::saveFile;
}

bool DialogFileChooser::goToPath(const QString& typed)
{
    if (!m_pending)
        return false;
    setTypedPathRefusal({});
    // A folder is tried first and only navigated to; the request stays open. Only when that fails
    // is the text taken as a file.
    if (m_browser->goTo(typed))
        return true;
    const QString file = m_browser->fileOfTypedPath(typed);
    if (file.isEmpty()) {
        setTypedPathRefusal(m_browser->refusalOfTypedPath(typed));
        return false;
    }
    // An existing save target is not accepted at once: the browser goes to its folder with the
    // name filled in, so that confirm() still asks about replacing it.
    if (m_request.kind == FileChooserRequest::Kind::saveFile && QFileInfo::exists(file)) {
        m_browser->goTo(QFileInfo(file).absolutePath());
        m_browser->setFileName(QFileInfo(file).fileName());
        return true;
    }
    accept(QUrl::fromLocalFile(file));
    return true;
}

QUrl DialogFileChooser::lastFolder(const FileChooserRequest& request) const
{
    const std::optional<QString> stored = settings().string(lastFolderKey(request));
    // A missing, empty or relative value falls back to the home folder. Whether a stored absolute
    // folder still exists is not checked here.
    if (!stored || stored->isEmpty() || !QDir::isAbsolutePath(*stored))
        return QUrl::fromLocalFile(QDir::homePath());
    return QUrl::fromLocalFile(*stored);
}

void DialogFileChooser::setReplaceQuestion(const QString& question)
{
    if (m_replaceQuestion == question)
        return;
    m_replaceQuestion = question;
    emit replaceQuestionChanged();
}

void DialogFileChooser::setTypedPathRefusal(const QString& refusal)
{
    if (m_typedPathRefusal == refusal)
        return;
    m_typedPathRefusal = refusal;
    emit typedPathRefusalChanged();
}

void DialogFileChooser::confirm()
{
    if (!m_pending || !m_browser->canChoose())
        return;
    const QString existing = m_browser->existingSaveTarget();
    // Only the question is raised here and the request stays pending; confirmReplace() completes
    // it, while cancelReplace() leaves the panel open for another name.
    if (!existing.isEmpty()) {
        setReplaceQuestion(tr("\u201C%1\u201D already exists. Do you want to replace it?")
                .arg(QFileInfo(existing).fileName()));
        return;
    }
    acceptAll(m_browser->chosen());
}

void DialogFileChooser::confirmReplace()
{
    // The alert may report its closing before its button: the question may be gone already.
    setReplaceQuestion({});
    // Checked again, since the request may have ended or the choice may have changed while the
    // question was shown.
    if (m_pending && m_browser->canChoose())
        acceptAll(m_browser->chosen());
}

void DialogFileChooser::cancelReplace()
{
    setReplaceQuestion({});
}

void DialogFileChooser::activateRow(int row)
{
    // When the browser answers true, the row counts as a press of the confirm button, with the
    // same question about replacing a file.
    if (m_pending && m_browser->activateRow(row))
        confirm();
}

void DialogFileChooser::accept(const QUrl& location)
{
    acceptAll({ location });
}

void DialogFileChooser::acceptAll(const QList<QUrl>& locations)
{
    QList<QUrl> chosen;
    for (const QUrl& location : locations) {
        // Unusable URLs are dropped; if none remains, the request ends as if it had been
        // cancelled.
        if (location.isValid() && !location.isEmpty())
            chosen.append(location);
    }
    if (m_pending && !chosen.isEmpty()) {
        // The next panel starts where this choice was made: in the chosen folder, or in the
        // folder of the chosen file.
        const QUrl& first = chosen.constFirst();
        // Choosing the file /home/user/ride.gpx remembers /home/user; choosing the folder
        // /home/user/rides remembers that folder itself. For several files the first one decides.
        const QString folder = m_request.kind == FileChooserRequest::Kind::openFolder
            ? first.toLocalFile()
            : QFileInfo(first.toLocalFile()).absolutePath();
        if (!folder.isEmpty()) {
            settings().setValue(lastFolderKey(m_request), folder);
            settings().sync();
        }
    }
    finish(std::move(chosen));
}

void DialogFileChooser::reject()
{
    finish({});
}

void DialogFileChooser::finish(QList<QUrl> result)
{
    setReplaceQuestion({});
    // The completion is taken out before it is called, so it runs once and may itself start a new
    // request without that one being cleared afterwards. A second accept or reject finds nothing
    // pending and returns.
    FilesCompletion pending = std::exchange(m_pending, {});
    if (!pending)
        return;
    emit isWaitingChanged();
    pending(std::move(result));
}

} // namespace wl
