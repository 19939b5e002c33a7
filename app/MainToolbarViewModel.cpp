/*
 * Works out the toolbar's buttons for the area on show and runs the command behind a button id.
 * The setters take the inputs (application state, trip list, each area's commands) and subscribe
 * to their signals. A change in one of them ends in buttonsChanged, which makes updateButtons
 * build the list again and hand it to the button model. currentButtons derives that list from the
 * inputs on each call, and trigger consults it too, so a click is judged by the state at that
 * moment. Without an application state the list is empty.
 */
#include "app/MainToolbarViewModel.h"

#include "formats/gpx/KurvigerLinkBuilder.h"
#include "model/KurvigerWeight.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QMetaProperty>
#include <algorithm>

namespace wl {

MainToolbarViewModel::MainToolbarViewModel(QObject* parent)
    : QObject(parent)
    , m_buttons(new ToolbarButtonModel(this))
{
    // The signals form a chain: a new input raises inputsChanged, that raises buttonsChanged, and
    // that runs updateButtons. A change inside a watched object enters at buttonsChanged. Nothing
    // is built here; the model is first filled when one of these signals fires.
    connect(this, &MainToolbarViewModel::inputsChanged, this, &MainToolbarViewModel::buttonsChanged);
    connect(this, &MainToolbarViewModel::buttonsChanged, this, &MainToolbarViewModel::updateButtons);
}

// QObject's own destructor drops the connections only after this class's members are gone, so an
// update arriving in between would read destroyed members.
MainToolbarViewModel::~MainToolbarViewModel()
{
    // What it watches may still announce changes while the object goes.
    disconnect(this, &MainToolbarViewModel::buttonsChanged, this, &MainToolbarViewModel::updateButtons);
}

void MainToolbarViewModel::updateButtons()
{
    // Handing the list to the model can set off signals that lead back here. The nested call only
    // marks the list outdated and returns; the outer call then goes round again, so the model ends
    // with the latest list and is never changed in the middle of a change.
    if (m_updatingButtons) {
        m_buttonsOutdated = true;
        return;
    }
    m_updatingButtons = true;
    do {
        m_buttonsOutdated = false;
        m_buttons->setCommands(currentButtons());
    } while (m_buttonsOutdated);
    m_updatingButtons = false;
    // Read after the flag is cleared, so a handler of busyTextChanged that causes another update
    // gets a full one. With no commands for the area the text is empty.
    const AreaCommands* shown = shownAreaCommands();
    const QString busy = shown ? shown->busyText() : QString();
    if (busy != m_busyText) {
        m_busyText = busy;
        emit busyTextChanged();
    }
}

// Subscribes by reflection to the notify signal of each property, so the object's type need not be
// known here. Properties may share one notify signal; the unique connection keeps that to one
// rebuild per change.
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
    // The index is -1 for an object without this signal, which is then simply not connected.
    if (itemsChanged >= 0)
        connect(object, meta->method(itemsChanged), this, rebuild, Qt::UniqueConnection);
    connect(object, &QObject::destroyed, this, &MainToolbarViewModel::buttonsChanged, Qt::UniqueConnection);
}

void MainToolbarViewModel::setAppState(AppState* state)
{
    if (m_appState == state)
        return;
    // Drops all connections from the old state to this object, or its changes would go on
    // rebuilding the buttons.
    if (m_appState)
        m_appState->disconnect(this);
    m_appState = state;
    watch(state);
    if (state)
        connect(state, &AppState::layoutChanged, this, &MainToolbarViewModel::buttonsChanged);
    emit inputsChanged();
}

// The list is held as a plain QObject: its "isLoading" property and "refresh" method are reached
// by name.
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

// Registers the commands for one device area; null withdraws them.
void MainToolbarViewModel::setAreaCommands(DeviceArea area, AreaCommands* commands)
{
    AreaCommands* old = m_areaCommands.value(area);
    if (old == commands)
        return;
    if (old)
        old->disconnect(this);
    if (commands) {
        m_areaCommands.insert(area, commands);
        connect(commands, &AreaCommands::commandsChanged, this, &MainToolbarViewModel::buttonsChanged);
        connect(commands, &QObject::destroyed, this, &MainToolbarViewModel::buttonsChanged);
    } else {
        m_areaCommands.remove(area);
    }
    // Comes after the map has changed, because the rebuild it sets off looks the commands up
    // there.
    emit inputsChanged();
}

// Library areas have a map of their own. Once an area's commands are withdrawn, its toolbar group
// is empty, whereas a device area keeps the window's own buttons.
void MainToolbarViewModel::setLibraryAreaCommands(LibraryArea area, AreaCommands* commands)
{
    AreaCommands* old = m_libraryCommands.value(area);
    if (old == commands)
        return;
    if (old)
        old->disconnect(this);
    if (commands) {
        m_libraryCommands.insert(area, commands);
        connect(commands, &AreaCommands::commandsChanged, this, &MainToolbarViewModel::buttonsChanged);
        connect(commands, &QObject::destroyed, this, &MainToolbarViewModel::buttonsChanged);
    } else {
        m_libraryCommands.remove(area);
    }
    emit inputsChanged();
}

// Takes the area by its raw string value. An unknown string returns false and changes nothing;
// null commands for a known area withdraw them and still return true.
bool MainToolbarViewModel::publishAreaCommands(const QString& area, AreaCommands* commands)
{
    const std::optional<DeviceArea> parsed = fromRawValue<DeviceArea>(area);
    if (!parsed)
        return false;
    setAreaCommands(*parsed, commands);
    return true;
}

// Settings given from outside win; otherwise an own object is made at the first use and kept.
Settings& MainToolbarViewModel::settings()
{
    if (m_settings)
        return *m_settings;
    if (!m_ownSettings)
        m_ownSettings = std::make_unique<Settings>();
    return *m_ownSettings;
}

// A selected library area takes precedence over the device area. Null when there is no state or
// nothing is registered for the area.
AreaCommands* MainToolbarViewModel::shownAreaCommands() const
{
    if (!m_appState)
        return nullptr;
    if (const std::optional<LibraryArea> library = m_appState->selectedLibraryArea())
        return m_libraryCommands.value(*library);
    return m_areaCommands.value(m_appState->selectedArea());
}

bool MainToolbarViewModel::tripListIsLoading() const
{
    // An object without the property yields an invalid value, which reads as false, so refreshing
    // stays possible.
    return m_tripList && m_tripList->property("isLoading").toBool();
}

// ---- The group ----

void MainToolbarViewModel::deviceButtons(QList<Button>& buttons) const
{
    // Needs an application state, which currentButtons has checked. With a route selected, an
    // ordinary area gives both toggles, its own commands, "openInKurviger" and "refreshDevice", in
    // that order; themes and vehicles start with their own commands.
    const DeviceArea area = m_appState->selectedArea();
    if (area != DeviceArea::themes && area != DeviceArea::vehicles)
        layoutToggles(buttons);
    if (const AreaCommands* commands = shownAreaCommands())
        buttons.append(commands->commands());
    if (routeForHandOff()) {
        buttons.append({ QStringLiteral("openInKurviger"), QStringLiteral("Open in Kurviger"),
            QStringLiteral("arrow.up.forward.app"), true, ToolbarCommand::Kind::label });
    }
    // One load of the trip source at a time: a second click while it runs would start a
    // second scan and listing of the same navigator.
    buttons.append({ QStringLiteral("refreshDevice"), QStringLiteral("Refresh Device"),
        QStringLiteral("arrow.clockwise"), !tripListIsLoading() });
}

void MainToolbarViewModel::layoutToggles(QList<Button>& buttons) const
{
    buttons.append({ QStringLiteral("toggleMapVisibility"), QStringLiteral("Toggle Map Visibility"),
        m_appState->mapVisibilityIcon() });
    buttons.append({ QStringLiteral("toggleLayoutOrientation"), QStringLiteral("Toggle Layout Orientation"),
        m_appState->layoutOrientationIcon() });
}

QList<MainToolbarViewModel::Button> MainToolbarViewModel::currentButtons() const
{
    QList<Button> buttons;
    if (!m_appState)
        return buttons;
    if (m_appState->selectedLibraryArea()) {
        // A library area's own commands only; the toggles act on the library area shown.
        const AreaCommands* commands = shownAreaCommands();
        if (!commands)
            return buttons;
        // The area decides whether the toggles appear and on which side of its commands, so at
        // most one of the two calls below adds them.
        const bool toggles = commands->offersLayoutToggles();
        if (toggles && !commands->layoutTogglesFollowCommands())
            layoutToggles(buttons);
        buttons.append(commands->commands());
        if (toggles && commands->layoutTogglesFollowCommands())
            layoutToggles(buttons);
        if (routeForHandOff()) {
            buttons.append({ QStringLiteral("openInKurviger"), QStringLiteral("Open in Kurviger"),
                QStringLiteral("arrow.up.forward.app"), true, ToolbarCommand::Kind::label });
        }
        return buttons;
    }
    const AreaCommands* commands = shownAreaCommands();
    // Such an area's commands stand alone: no toggles, route hand-off or refresh are added.
    if (commands && commands->replacesWindowCommands())
        buttons = commands->commands();
    else
        deviceButtons(buttons);
    return buttons;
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
        // The same test as in trigger, so the ids listed are those it would act on.
        if (button.enabled && button.kind != ToolbarCommand::Kind::divider)
            ids.append(button.id);
    }
    return ids;
}

std::optional<GPXPreviewItem> MainToolbarViewModel::routeForHandOff() const
{
    // Only the shown area's route: another area's selection is never taken.
    const AreaCommands* commands = shownAreaCommands();
    return commands ? commands->routeForHandOff() : std::nullopt;
}

// ---- Actions ----

void MainToolbarViewModel::trigger(const QString& id)
{
    // Built afresh, so an id whose button has since gone or been disabled does nothing. A match
    // also proves that m_appState is set, as the list is empty without it.
    const QList<Button> shown = currentButtons();
    const auto button = std::find_if(shown.begin(), shown.end(), [&](const Button& b) { return b.id == id; });
    if (button == shown.end() || !button->enabled || button->kind == ToolbarCommand::Kind::divider)
        return;

    // The window's own ids are tested first; an area command with one of these ids would not reach
    // its area.
    if (id == QLatin1String("toggleMapVisibility")) {
        m_appState->toggleMapVisibility();
    } else if (id == QLatin1String("toggleLayoutOrientation")) {
        m_appState->toggleLayoutOrientation();
    } else if (id == QLatin1String("openInKurviger")) {
        const std::optional<GPXPreviewItem> route = routeForHandOff();
        if (!route)
            return;
        // The weightings are read at every use, so a change in the settings counts at once.
        const std::optional<QUrl> link = KurvigerLinkBuilder::makeURL(
            *route, KurvigerWeights::mapping(settings()), KurvigerLinkBuilder::host(settings()));
        if (!link)
            return;
        // A handler that was set takes the link in place of the desktop's browser.
        if (m_openLink)
            m_openLink(*link);
        else
            QDesktopServices::openUrl(*link);
    } else if (id == QLatin1String("refreshDevice")) {
        if (m_tripList)
            QMetaObject::invokeMethod(m_tripList, "refresh");
    } else if (AreaCommands* commands = shownAreaCommands()) {
        commands->trigger(id);
    }
}

} // namespace wl
