#pragma once

#include "app/AppState.h"
#include "app/ToolbarButtonModel.h"
#include "model/GPXPreviewItem.h"
#include "screens/common/AreaCommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class Settings;

// The main window's toolbar group: which buttons the shown area offers, in order, with
// icon, help text and enablement, worked out afresh from the window's state whenever
// a value it reads changes, and published as rows that stay while their command is shown;
// and what each button does. It keeps no state of its own apart from what it is bound to.
//
// A button is {id, helpText, icon, enabled, kind} where kind is "button", "label" (icon with
// a title) or "divider". The window's own commands (map and layout toggles, the planner
// hand-off, the device refresh) are built here; each area publishes the rest
// through its AreaCommands, which the toolbar reads without knowing the area's view models.
// A command that starts a load is disabled while that load runs. A library area's commands
// take the whole toolbar; an area without any (symbols) shows none. Lives on the GUI thread.
class MainToolbarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::AppState* appState READ appState WRITE setAppState NOTIFY inputsChanged)
    // The window's TripListViewModel (read: isLoading; called: refresh).
    Q_PROPERTY(QObject* tripList READ tripList WRITE setTripList NOTIFY inputsChanged)
    Q_PROPERTY(wl::ToolbarButtonModel* buttons READ buttons CONSTANT)
    // What a command of the shown area is doing while it runs (AreaCommands::busyText).
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyTextChanged)

public:
    using LinkOpener = std::function<void(const QUrl&)>;

    explicit MainToolbarViewModel(QObject* parent = nullptr);
    ~MainToolbarViewModel() override;

    AppState* appState() const { return m_appState; }
    void setAppState(AppState* state);
    QObject* tripList() const { return m_tripList; }
    void setTripList(QObject* list);
    // The commands an area publishes while it is shown; not owned (the area's owner keeps
    // them), nullptr withdraws them.
    void setAreaCommands(DeviceArea area, AreaCommands* commands);
    // The commands of a library area, shown while it is; they take the whole toolbar.
    void setLibraryAreaCommands(LibraryArea area, AreaCommands* commands);
    // The same for the window's QML: the area by its raw text; false for an unknown area.
    Q_INVOKABLE bool publishAreaCommands(const QString& area, wl::AreaCommands* commands);
    // Tests hand in the settings the planner's weightings come from and what opens a link
    // (by default the desktop's browser).
    void setSettings(Settings* settings) { m_settings = settings; }
    void setLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }

    ToolbarButtonModel* buttons() const { return m_buttons; }
    const QString& busyText() const { return m_busyText; }
    // The buttons' ids in order, and the ids of the enabled ones (for tests and logs).
    QStringList buttonIds() const;
    QStringList enabledButtonIds() const;

    // The route "Open in Kurviger" hands over: the one the shown area offers (the Routes
    // area's selection, the file manager's previewed route); none otherwise.
    std::optional<GPXPreviewItem> routeForHandOff() const;

    // Runs a button's action; a button that is not shown or not enabled does nothing.
    Q_INVOKABLE void trigger(const QString& id);

signals:
    void inputsChanged();
    // Something the buttons are worked out from changed; the rows follow at once.
    void buttonsChanged();
    void busyTextChanged();

private:
    using Button = ToolbarCommand;
    QList<Button> currentButtons() const;
    void updateButtons();
    void deviceButtons(QList<Button>& buttons) const;
    void layoutToggles(QList<Button>& buttons) const;
    bool tripListIsLoading() const;
    // The commands of the shown device area, when it publishes any.
    AreaCommands* shownAreaCommands() const;
    // Re-evaluates the group whenever one of the object's properties says it changed.
    void watch(QObject* object);
    Settings& settings();

    QPointer<AppState> m_appState;
    QPointer<QObject> m_tripList;
    QHash<DeviceArea, QPointer<AreaCommands>> m_areaCommands;
    QHash<LibraryArea, QPointer<AreaCommands>> m_libraryCommands;
    Settings* m_settings = nullptr;
    std::unique_ptr<Settings> m_ownSettings;
    LinkOpener m_openLink;
    ToolbarButtonModel* m_buttons;
    QString m_busyText;
    // A change announced while the rows change (a delegate reading a property that says it
    // changed) is applied after them, not within.
    bool m_updatingButtons = false;
    bool m_buttonsOutdated = false;
};

} // namespace wl
