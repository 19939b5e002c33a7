#include "screens/common/DialogFileChooser.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

DialogFileChooser::DialogFileChooser(QObject* parent)
    : QObject(parent)
{
}

DialogFileChooser::~DialogFileChooser()
{
    // Nobody may wait forever for a panel that will never answer.
    if (FilesCompletion pending = std::exchange(m_pending, {}))
        pending({});
}

void DialogFileChooser::choose(const FileChooserRequest& request, Completion done)
{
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
    if (FilesCompletion previous = std::exchange(m_pending, {}))
        previous({});
    m_pending = std::move(done);
    m_request = request;
    m_folder = request.folder.isValid() && !request.folder.isEmpty() ? request.folder : lastFolder();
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

QUrl DialogFileChooser::proposedFile() const
{
    if (m_request.kind != FileChooserRequest::Kind::saveFile || m_request.proposedName.isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(m_folder.toLocalFile()).filePath(m_request.proposedName));
}

QUrl DialogFileChooser::lastFolder() const
{
    return m_lastFolder.isEmpty() ? QUrl::fromLocalFile(QDir::homePath()) : m_lastFolder;
}

void DialogFileChooser::accept(const QUrl& location)
{
    acceptAll({ location });
}

void DialogFileChooser::acceptAll(const QList<QUrl>& locations)
{
    QList<QUrl> chosen;
    for (const QUrl& location : locations) {
        if (location.isValid() && !location.isEmpty())
            chosen.append(location);
    }
    if (m_pending && !chosen.isEmpty()) {
        // The next panel starts where this choice was made: in the chosen folder, or in the
        // folder of the chosen file.
        const QUrl& first = chosen.constFirst();
        m_lastFolder = m_request.kind == FileChooserRequest::Kind::openFolder
            ? first
            : QUrl::fromLocalFile(QFileInfo(first.toLocalFile()).absolutePath());
    }
    finish(std::move(chosen));
}

void DialogFileChooser::reject()
{
    finish({});
}

void DialogFileChooser::finish(QList<QUrl> result)
{
    FilesCompletion pending = std::exchange(m_pending, {});
    if (!pending)
        return;
    emit isWaitingChanged();
    pending(std::move(result));
}

} // namespace wl
