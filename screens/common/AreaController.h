#pragma once

#include "screens/common/AreaCommands.h"
#include "screens/common/AreaSteps.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace wl {

// One area of the main window (a device area or a library area): it owns the area's view
// models, takes on the area's steps of the window's area switches and source changes,
// and publishes what the window shows of it: its toolbar commands, the screen of the
// content column, the screen that fills the detail column where the area takes the whole
// column, the details beside the map, a panel over the map, the middle of the toolbar and
// the sheets the area keeps over the window while the window lives. Each of those QML files is created with
// this controller as its required `controller` property, so a screen reaches its area's
// state only through it.
//
// The window tells the controller whether its area is shown; an area starts what it shows
// when it becomes shown (and drops what only the shown area may keep when it is left, in
// its own steps). Lives on the GUI thread, owned by the window.
class AreaController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An area's controller is made by the main window")
    Q_PROPERTY(QUrl screen READ screen CONSTANT)
    Q_PROPERTY(QUrl columnScreen READ columnScreen CONSTANT)
    Q_PROPERTY(QUrl detailContent READ detailContent CONSTANT)
    Q_PROPERTY(QUrl mapPanel READ mapPanel CONSTANT)
    Q_PROPERTY(QUrl toolbarTitle READ toolbarTitle CONSTANT)
    Q_PROPERTY(QUrl windowSheets READ windowSheets CONSTANT)
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
    // Whether the area has something to show beside the map.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    // Changes whenever what the area shows beside or over the map changes (the detail column
    // animates then); empty when it shows nothing there.
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY selectionChanged)
    // The place search the area hands the window's map (none where the map searches
    // nothing for it), whether the map shows its search bar, and whether that bar is
    // disabled for the moment.
    Q_PROPERTY(QObject* mapSearch READ mapSearch NOTIFY mapSearchChanged)
    Q_PROPERTY(bool showsMapSearchBar READ showsMapSearchBar NOTIFY mapSearchChanged)
    Q_PROPERTY(bool isMapSearchDisabled READ isMapSearchDisabled NOTIFY mapSearchChanged)

public:
    explicit AreaController(QObject* parent = nullptr);

    // The QML files of the area, each taking this controller; empty where the area has none.
    virtual QUrl screen() const = 0;
    virtual QUrl columnScreen() const { return {}; }
    virtual QUrl detailContent() const { return {}; }
    virtual QUrl mapPanel() const { return {}; }
    virtual QUrl toolbarTitle() const { return {}; }
    virtual QUrl windowSheets() const { return {}; }

    bool isShown() const { return m_isShown; }
    void setShown(bool shown);

    // The area's toolbar commands (kept by the controller); none where the area has none.
    virtual AreaCommands* commands() const { return nullptr; }

    virtual bool hasSelection() const { return false; }
    virtual QString selectionKey() const { return {}; }

    QObject* mapSearch() const { return m_mapSearch; }
    // The place search of this area (not owned; it must outlive the controller's use of it).
    void setMapSearch(QObject* search);
    virtual bool showsMapSearchBar() const { return false; }
    virtual bool isMapSearchDisabled() const { return false; }

    // Adds the area's handlers of the window's steps; called once, when the window takes
    // the area on.
    virtual void registerSteps(AreaStepRegistry& registry) = 0;

    // Asked while the area is shown, before the rider's choice in the sidebar leaves it: true
    // when the area holds the switch for now (it asks the rider about an unsaved edit first)
    // and runs `proceed` once the rider lets the edit go; false lets the switch run at once.
    virtual bool holdsLeaving(std::function<void()> proceed);

signals:
    void isShownChanged();
    void selectionChanged();
    void mapSearchChanged();

protected:
    // The area became shown, or stopped being shown.
    virtual void shownChanged() { }

private:
    bool m_isShown = false;
    QObject* m_mapSearch = nullptr;
};

} // namespace wl
