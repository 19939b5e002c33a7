#include "screens/settings/SymbolSettingsPage.h"

#include "platform/Settings.h"

#include <QCoro/QCoroSignal>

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
    services.chooseFolder
        = [this](SymbolSettingsViewModel::TreadAppPanel panel) { return askForFolder(std::move(panel)); };
    m_viewModel = std::make_unique<SymbolSettingsViewModel>(std::move(services));
}

SymbolSettingsPage::~SymbolSettingsPage()
{
    // A request still waiting for the dialog ends as dismissed.
    emit folderAnswered(QString(), false);
}

QCoro::Task<std::optional<QString>> SymbolSettingsPage::askForFolder(SymbolSettingsViewModel::TreadAppPanel panel)
{
    emit folderRequested(panel.prompt, panel.message, QUrl::fromLocalFile(panel.startFolder));
    const auto [path, chosen] = co_await qCoro(this, &SymbolSettingsPage::folderAnswered);
    if (!chosen || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void SymbolSettingsPage::chooseFolder(const QUrl& folder)
{
    emit folderAnswered(folder.isLocalFile() ? folder.toLocalFile() : QString(), true);
}

void SymbolSettingsPage::dismissFolderDialog()
{
    emit folderAnswered(QString(), false);
}

} // namespace wl
