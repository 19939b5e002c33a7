import QtQuick
import QtQuick.Controls
import Wanderloom.App
import Wanderloom.Common

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Wanderloom"
    width: 1200
    height: 760
    // Three whole columns at the narrowest.
    minimumWidth: Math.max(800, contentView.minimumThreeColumnWidth)
    minimumHeight: 500
    // Shown by its loader once the whole scene is made (loadMainWindow), not as the window
    // object is made with the rest still to come.
    visible: false

    // The device snapshot action of the window, when it offers one.
    readonly property var triggerSnapshot: contentView.snapshotAction

    menuBar: MenuBar {
        id: menuBar
        objectName: "menuBar"

        // A menu closed with Escape (or by a click elsewhere) while the pointer still rests on
        // its title leaves the title highlighted as if the menu were open: no title stays
        // highlighted once its menu is closed.
        function clearHighlight() {
            for (let i = 0; i < menuBar.count; ++i) {
                const item = menuBar.itemAt(i)
                if (item && item.menu && !item.menu.visible)
                    item.highlighted = false
            }
        }

        // The bar highlights a title when it makes it current; after the Escape below, the
        // title it opens again is current already and would stay plain.
        function menuOpened(menu) {
            for (let i = 0; i < menuBar.count; ++i) {
                const item = menuBar.itemAt(i)
                if (item && item.menu)
                    item.highlighted = item.menu === menu
            }
        }

        // A menu that closes while the pointer rests on its title (Escape) leaves the bar
        // believing a menu is open: it takes the pointer on the title for a slide over to the
        // next title. Its next click on that title would then only "close" the closed menu,
        // and the pointer reaching another title would open that menu, which the click closes
        // again. The title's own trigger sets the bar straight: it closes the (closed) menu and
        // leaves that state. A close by a press on the title needs none of this: the title's
        // click does the same (it is still pressed, or has taken the keys once it has).
        function menuClosed(menu) {
            clearHighlight()
            Qt.callLater(() => {
                for (let i = 0; i < menuBar.count; ++i) {
                    const item = menuBar.itemAt(i)
                    if (!item || item.menu !== menu)
                        continue
                    if (menu.visible || !item.hovered || item.pressed || item.activeFocus)
                        return
                    // The trigger hands the keys to the title (and the bar); they go back
                    // where the close had put them.
                    const focused = window.activeFocusItem
                    item.triggered()
                    item.highlighted = false
                    item.focus = false
                    menuBar.focus = false
                    if (focused)
                        focused.forceActiveFocus()
                    return
                }
            })
        }

        Menu {
            id: applicationMenu
            objectName: "applicationMenu"
            title: "Wanderloom"
            // As wide as its widest entry: the style's menu takes its width from the entries
            // only once it has been laid out, and opens too narrow for them before.
            width: Math.max(implicitWidth, settingsItem.implicitWidth + leftPadding + rightPadding)
            onOpened: menuBar.menuOpened(applicationMenu)
            onClosed: menuBar.menuClosed(applicationMenu)
            MenuItem {
                id: settingsItem
                action: openSettingsAction
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitMenuItem"
                action: quitAction
            }
        }

        Menu {
            id: toolsMenu
            objectName: "toolsMenu"
            title: "Tools"
            width: Math.max(implicitWidth, deviceSnapshotItem.implicitWidth + leftPadding + rightPadding)
            onOpened: menuBar.menuOpened(toolsMenu)
            onClosed: menuBar.menuClosed(toolsMenu)

            MenuItem {
                id: deviceSnapshotItem
                objectName: "deviceSnapshotMenuItem"
                text: "Device Snapshot\u2026"
                enabled: typeof window.triggerSnapshot === "function"
                onTriggered: {
                    if (typeof window.triggerSnapshot === "function")
                        window.triggerSnapshot()
                }
            }
        }
    }

    header: MainToolbar {
        viewModel: contentView.mainToolbarViewModel
        principalContent: contentView.toolbarTitle
    }

    // The main window ends the application: the extra windows close with it (the import
    // wizard's run is cancelled and its temporary files removed), so none keeps it running.
    onClosing: contentView.windowManager.closeAll()

    ContentView {
        id: contentView
        objectName: "contentView"
        anchors.fill: parent
    }

    // The graphics driver compiles the program of each kind of text the first time a frame
    // draws it, and keeps it on disk. On a machine's first start that compile (a tenth of a
    // second in software rendering) would hold the first frame of the first long list or map
    // of titles the rider opens; the window's first frame draws each kind once instead, too
    // faint to see (plain and outlined, alone and batched with its like), and lets them go.
    // Pictures drawn opaque (not blended, as a picture without transparency is once nothing
    // fades it) take programs of their own, which the software renderer compiles anew at every
    // start instead of keeping them: those are drawn whole, hidden beneath a patch of the
    // window's own colour.
    Loader {
        id: textProgramsWarmUp
        objectName: "graphicsProgramsWarmUp"
        z: -1
        active: true
        sourceComponent: Item {
            // Each kind is drawn twice: alone, and inside an item that clips what it holds, as
            // the map and the lists draw theirs; drawing clipped takes programs of its own.
            component Kinds: Item {
                Repeater {
                    model: 3
                    Text { y: index * 14; text: "Wanderloom"; font.pixelSize: 13 }
                }
                Text { y: 42; text: "Wanderloom"; color: "#8e8e93"; font.pixelSize: 11 }
                Repeater {
                    model: 3
                    Text {
                        y: 56 + index * 14
                        text: "Wanderloom"
                        font.pixelSize: 11
                        font.bold: true
                        color: "#1c1c1e"
                        style: Text.Outline
                        styleColor: "white"
                    }
                }
                Text { y: 98; text: "Wanderloom"; color: "#007aff"; style: Text.Outline; styleColor: "white" }
                Repeater {
                    model: 2
                    AppIcon { x: index * 6; y: 112; iconName: "doc.text" }
                }
                GraphicsProgramsWarmUp { y: 130; width: 12; height: 2 }
            }
            GraphicsProgramsWarmUp { width: 12; height: 2 }
            Item {
                width: 12
                height: 2
                clip: true
                GraphicsProgramsWarmUp { width: 12; height: 2 }
            }
            Rectangle { width: 12; height: 2; color: palette.window }
            Item {
                opacity: 0.002
                Kinds { }
                Item {
                    y: 140
                    width: 100
                    height: 140
                    clip: true
                    Kinds { }
                }
            }
        }
    }
    Connections {
        target: window
        enabled: textProgramsWarmUp.active
        function onFrameSwapped() { textProgramsWarmUp.active = false }
    }

    // The application menu: "Settings…" (Ctrl+,) opens the settings window by identifier.
    Action {
        id: openSettingsAction
        objectName: "openSettingsAction"
        text: "Settings…"
        shortcut: "Ctrl+,"
        onTriggered: contentView.windowManager.openWindow("settings")
    }
    // "Quit" (Ctrl+Q) closes the main window, which ends the application the way its close
    // button does (the extra windows close with it).
    Action {
        id: quitAction
        objectName: "quitAction"
        text: "Quit"
        shortcut: "Ctrl+Q"
        onTriggered: window.close()
    }
}
