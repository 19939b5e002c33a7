/*
 * Builds the symbol settings view model and answers its folder requests with the window's file
 * chooser. The chooser reports through a callback, while the model awaits a task; askForFolder()
 * joins the two with a shared answer and the folderAnswered signal.
 */
#include "screens/settings/SymbolSettingsPage.h"

#include "platform/Settings.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <memory>

namespace wl {

namespace {

SymbolSettingsViewModel::Services applicationServices()
{
    SymbolSettingsViewModel::Services services;
    services.extractor = std::make_shared<GarminSymbolExtractor>();
    services.settings = std::make_shared<Settings>();
    services.registry = std::make_shared<const WaypointSymbolRegistry>();
    return services;
}

} // namespace

SymbolSettingsPage::SymbolSettingsPage(QObject* parent)
    : SymbolSettingsPage(applicationServices(), parent)
{
}

SymbolSettingsPage::SymbolSettingsPage(SymbolSettingsViewModel::Services services, QObject* parent)
    : QObject(parent)
{
    // Set before the services are moved into the view model, which gets the page's chooser this
    // way.
    services.chooseFolder
        = [this](SymbolSettingsViewModel::TreadAppPanel panel) { return askForFolder(std::move(panel)); };
    m_viewModel = std::make_unique<SymbolSettingsViewModel>(std::move(services));
}

SymbolSettingsPage::~SymbolSettingsPage()
{
    // A request still waiting for the chooser ends as dismissed.
    emit folderAnswered();
}

QCoro::Task<std::optional<QString>> SymbolSettingsPage::askForFolder(SymbolSettingsViewModel::TreadAppPanel panel)
{
    // Looked up for each request, because the chooser is set after the page is constructed.
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        co_return std::nullopt;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFolder;
    request.title = panel.message;
    request.acceptLabel = panel.prompt;
    request.folder = QUrl::fromLocalFile(panel.startFolder);
    // Set once the chooser answered; a chooser may answer before choose() returns.
    auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    QPointer<SymbolSettingsPage> self(this);
    // The outer optional tells whether an answer came, the inner one what it was: a dismissal or a
    // URL that is not a local file still fills the outer one, and so ends the wait. The callback
    // shares ownership of the answer, so it can run after the coroutine has ended.
    chooser->choose(request, [self, answer](std::optional<QUrl> chosen) {
        *answer = chosen && chosen->isLocalFile() ? std::optional<QString>(chosen->toLocalFile()) : std::nullopt;
        if (self)
            emit self->folderAnswered();
    });
    // Tested before the first wait: if the chooser answered inside choose(), the signal has
    // already gone out and waiting for it would hang.
    while (!answer->has_value()) {
        co_await qCoro(this, &SymbolSettingsPage::folderAnswered);
        if (!self)
            break;
    }
    co_return answer->value_or(std::nullopt);
}

} // namespace wl
