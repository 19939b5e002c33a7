#include "screens/common/DialogFileChooser.h"

namespace wl {

DialogFileChooser::DialogFileChooser(QObject* parent)
    : QObject(parent)
{
}

DialogFileChooser::~DialogFileChooser()
{
    // Nobody may wait forever for a panel that will never answer.
    if (Completion pending = std::exchange(m_pending, {}))
        pending(std::nullopt);
}

void DialogFileChooser::choose(const FileChooserRequest& request, Completion done)
{
    if (Completion previous = std::exchange(m_pending, {}))
        previous(std::nullopt);
    m_pending = std::move(done);
    emit isWaitingChanged();
    if (request.kind == FileChooserRequest::Kind::openFolder)
        emit folderRequested(request.title);
    else
        emit fileRequested(request.title, request.nameFilters);
}

void DialogFileChooser::accept(const QUrl& location)
{
    finish(location.isValid() && !location.isEmpty() ? std::optional<QUrl>(location) : std::nullopt);
}

void DialogFileChooser::reject()
{
    finish(std::nullopt);
}

void DialogFileChooser::finish(std::optional<QUrl> result)
{
    Completion pending = std::exchange(m_pending, {});
    if (!pending)
        return;
    emit isWaitingChanged();
    pending(std::move(result));
}

} // namespace wl
