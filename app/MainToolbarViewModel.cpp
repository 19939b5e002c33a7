#include "app/MainToolbarViewModel.h"

#include "formats/gpx/KurvigerLinkBuilder.h"
#include "model/KurvigerWeight.h"
#include "platform/Settings.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/filemanager/FileManagerViewModel.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantMap>
#include <algorithm>

namespace wl {

namespace {

bool isRoute(const std::optional<GPXPreviewItem>& item)
{
    return item && item->type == GPXPreviewItemType::route;
}

} // namespace

MainToolbarViewModel::MainToolbarViewModel(QObject* parent)
    : QObject(parent)
{
    connect(this, &MainToolbarViewModel::inputsChanged, this, &MainToolbarViewModel::buttonsChanged);
}

MainToolbarViewModel::~MainToolbarViewModel() = default;

void MainToolbarViewModel::watch(QObject* object)
{
    if (!object)
        return;
    const QMetaMethod rebuild = QMetaMethod::fromSignal(&MainToolbarViewModel::buttonsChanged);
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(object, property.notifySignal(), this, rebuild, Qt::UniqueConnection);
    }
    // The kinds of the selected rows decide the download; a new listing can change them.
    const int itemsChanged = meta->indexOfSignal("itemsChanged()");
    if (itemsChanged >= 0)
        connect(object, meta->method(itemsChanged), this, rebuild, Qt::UniqueConnection);
    connect(object, &QObject::destroyed, this, &MainToolbarViewModel::buttonsChanged, Qt::UniqueConnection);
}

void MainToolbarViewModel::setAppState(AppState* state)
{
    if (m_appState == state)
        return;
    if (m_appState)
        m_appState->disconnect(this);
    m_appState = state;
    watch(state);
    if (state)
        connect(state, &AppState::layoutChanged, this, &MainToolbarViewModel::buttonsChanged);
    emit inputsChanged();
}

void MainToolbarViewModel::setTripList(QObject* list)
{
    if (m_tripList == list)
        return;
    if (m_tripList)
        m_tripList->disconnect(this);
    m_tripList = list;
    watch(list);
    emit inputsChanged();
}

void MainToolbarViewModel::setFileManager(QObject* model)
{
    if (m_fileManager == model)
        return;
    if (m_fileManager)
        m_fileManager->disconnect(this);
    m_fileManager = model;
    watch(model);
    emit inputsChanged();
}

void MainToolbarViewModel::setRoutesViewModel(QObject* model)
{
    if (m_routes == model)
        return;
    if (m_routes)
        m_routes->disconnect(this);
    m_routes = model;
    watch(model);
    emit inputsChanged();
}

void MainToolbarViewModel::setSelectedTripURL(const QUrl& url)
{
    if (m_selectedTripURL == url)
        return;
    m_selectedTripURL = url;
    emit inputsChanged();
}

Settings& MainToolbarViewModel::settings()
{
    if (m_settings)
        return *m_settings;
    if (!m_ownSettings)
        m_ownSettings = std::make_unique<Settings>();
    return *m_ownSettings;
}

FileManagerViewModel* MainToolbarViewModel::fileManagerModel() const
{
    return qobject_cast<FileManagerViewModel*>(m_fileManager.data());
}

bool MainToolbarViewModel::tripListIsLoading() const
{
    return m_tripList && m_tripList->property("isLoading").toBool();
}

// ---- The group ----

void MainToolbarViewModel::fileManagerButtons(QList<Button>& buttons) const
{
    const FileManagerViewModel* files = fileManagerModel();
    const bool idle = files && files->hasDevice() && !files->isOperationInProgress() && !files->isLoading();
    const bool hasSelection = files && !files->selectedItemIds().isEmpty();
    // A download takes files only: a selection with a folder in it would lose that folder
    // without a word, so it is not offered until the selection holds files alone.
    bool onlyFiles = hasSelection;
    if (files) {
        int found = 0;
        for (const FileManagerItem& item : files->items()) {
            if (!files->selectedItemIds().contains(item.id))
                continue;
            ++found;
            onlyFiles = onlyFiles && !item.isDirectory;
        }
        onlyFiles = onlyFiles && found == files->selectedItemIds().size();
    }
    buttons.append(
        { QStringLiteral("newFolder"), QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"), idle });
    buttons.append({ QStringLiteral("downloadSelected"), QStringLiteral("Download Selected Files to Mac"),
        QStringLiteral("square.and.arrow.down"), idle && onlyFiles });
    buttons.append({ QStringLiteral("uploadFiles"), QStringLiteral("Upload Files to Device"),
        QStringLiteral("square.and.arrow.up"), idle });
    buttons.append({ QStringLiteral("deleteSelected"), QStringLiteral("Delete Selected"), QStringLiteral("trash"),
        idle && hasSelection });
    buttons.append({ QStringLiteral("divider"), QString(), QString(), true, QStringLiteral("divider") });
    buttons.append({ QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
        files && !files->isLoading() });
}

void MainToolbarViewModel::deviceButtons(QList<Button>& buttons) const
{
    const DeviceArea area = m_appState->selectedArea();
    if (area != DeviceArea::themes && area != DeviceArea::vehicles) {
        buttons.append({ QStringLiteral("toggleMapVisibility"), QStringLiteral("Toggle Map Visibility"),
            m_appState->mapVisibilityIcon() });
        buttons.append({ QStringLiteral("toggleLayoutOrientation"), QStringLiteral("Toggle Layout Orientation"),
            m_appState->layoutOrientationIcon() });
    }
    if (area == DeviceArea::trips && !m_selectedTripURL.isEmpty()) {
        buttons.append({ QStringLiteral("dumpTrip"), QStringLiteral("Dump Trip File Structure"),
            QStringLiteral("doc.text.magnifyingglass") });
    }
    if ((area == DeviceArea::routes || area == DeviceArea::fileManager) && routeForHandOff()) {
        buttons.append({ QStringLiteral("openInKurviger"), QStringLiteral("Open in Kurviger"),
            QStringLiteral("arrow.up.forward.app"), true, QStringLiteral("label") });
    }
    // One load of the trip source at a time: a second click while it runs would start a
    // second scan and listing of the same navigator.
    buttons.append({ QStringLiteral("refreshDevice"), QStringLiteral("Refresh Device"),
        QStringLiteral("arrow.clockwise"), !tripListIsLoading() });
}

QList<MainToolbarViewModel::Button> MainToolbarViewModel::currentButtons() const
{
    QList<Button> buttons;
    if (!m_appState || m_appState->selectedLibraryArea())
        return buttons;
    const FileManagerViewModel* files = fileManagerModel();
    if (m_appState->selectedArea() == DeviceArea::fileManager && !(files && files->gpxPreview()))
        fileManagerButtons(buttons);
    else
        deviceButtons(buttons);
    return buttons;
}

QVariantList MainToolbarViewModel::buttons() const
{
    QVariantList list;
    for (const Button& button : currentButtons()) {
        list.append(QVariantMap { { QStringLiteral("id"), button.id }, { QStringLiteral("helpText"), button.helpText },
            { QStringLiteral("icon"), button.icon }, { QStringLiteral("enabled"), button.enabled },
            { QStringLiteral("kind"), button.kind } });
    }
    return list;
}

QStringList MainToolbarViewModel::buttonIds() const
{
    QStringList ids;
    for (const Button& button : currentButtons())
        ids.append(button.id);
    return ids;
}

QStringList MainToolbarViewModel::enabledButtonIds() const
{
    QStringList ids;
    for (const Button& button : currentButtons()) {
        if (button.enabled && button.kind != QLatin1String("divider"))
            ids.append(button.id);
    }
    return ids;
}

std::optional<GPXPreviewItem> MainToolbarViewModel::routeForHandOff() const
{
    if (!m_appState || m_appState->selectedLibraryArea())
        return std::nullopt;
    const DeviceArea area = m_appState->selectedArea();
    if (area == DeviceArea::routes) {
        // The Routes area's own selection, or nothing: another area's route is never taken.
        const auto* routes = qobject_cast<RoutesViewModel*>(m_routes.data());
        if (routes && isRoute(routes->selectedRoute()))
            return routes->selectedRoute();
        return std::nullopt;
    }
    if (area == DeviceArea::fileManager) {
        const FileManagerViewModel* files = fileManagerModel();
        if (files && files->gpxPreview() && isRoute(files->selectedPreviewItem()))
            return files->selectedPreviewItem();
    }
    return std::nullopt;
}

// ---- Actions ----

void MainToolbarViewModel::trigger(const QString& id)
{
    const QList<Button> shown = currentButtons();
    const auto button = std::find_if(shown.begin(), shown.end(), [&](const Button& b) { return b.id == id; });
    if (button == shown.end() || !button->enabled || button->kind == QLatin1String("divider"))
        return;

    if (id == QLatin1String("toggleMapVisibility")) {
        m_appState->toggleMapVisibility();
    } else if (id == QLatin1String("toggleLayoutOrientation")) {
        m_appState->toggleLayoutOrientation();
    } else if (id == QLatin1String("dumpTrip")) {
        emit tripDumpRequested(m_selectedTripURL);
    } else if (id == QLatin1String("openInKurviger")) {
        const std::optional<GPXPreviewItem> route = routeForHandOff();
        if (!route)
            return;
        // The weightings are read at every use, so a change in the settings counts at once.
        const std::optional<QUrl> link = KurvigerLinkBuilder::makeURL(
            *route, KurvigerWeights::mapping(settings()), KurvigerLinkBuilder::host(settings()));
        if (!link)
            return;
        if (m_openLink)
            m_openLink(*link);
        else
            QDesktopServices::openUrl(*link);
    } else if (id == QLatin1String("refreshDevice")) {
        if (m_tripList)
            QMetaObject::invokeMethod(m_tripList, "refresh");
    } else if (id == QLatin1String("newFolder")) {
        emit newFolderRequested();
    } else if (id == QLatin1String("deleteSelected")) {
        emit deleteConfirmationRequested();
    } else if (id == QLatin1String("downloadSelected")) {
        emit downloadPanelRequested();
    } else if (id == QLatin1String("uploadFiles")) {
        emit uploadPanelRequested();
    } else if (id == QLatin1String("refresh")) {
        if (FileManagerViewModel* files = fileManagerModel())
            files->loadCurrentFolder();
    }
}

} // namespace wl
