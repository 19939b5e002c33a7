import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// The waypoints of the library GPI file or package opened from the folder browser: the back
// button and the file's name, the search, and the list (sorted by name, narrowed in the
// model), or the load's progress and the empty states.
ColumnLayout {
    id: view
    objectName: "libraryPOIWaypointListView"

    required property LibraryPOIAreaController controller
    readonly property LibraryPOIAreaViewModel area: controller.area
    readonly property POIWaypointFilterModel rows: controller.waypointRows

    spacing: 0

    Pane {
        Layout.fillWidth: true
        topPadding: 8
        bottomPadding: 8
        leftPadding: 12
        rightPadding: 12
        background: Rectangle { color: view.palette.button }
        RowLayout {
            width: parent.width
            spacing: 6
            ToolButton {
                objectName: "libraryPOIWaypointBack"
                icon.source: AppIcons.url("chevron.left")
                flat: true
                // An edit belongs to this file: it is saved or cancelled before another is opened.
                enabled: !view.area.isPackageBusy
                // The icon is an image, which the style does not dim by itself.
                opacity: enabled ? 1 : 0.35
                onClicked: view.area.isShowingWaypointList = false
            }
            Label {
                objectName: "libraryPOIWaypointTitle"
                Layout.fillWidth: true
                text: view.controller.selectedFileName !== "" ? view.controller.selectedFileName : "POI File"
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
            }
            BusyIndicator {
                visible: view.area.isLoadingContent || view.area.isSavingPackage
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            // The package's file options: "Edit", or "Cancel" and "Save" while they are edited.
            Button {
                objectName: "libraryPOIPackageEdit"
                visible: view.area.loadedFileKind === "package" && view.area.hasLoadedPackage
                         && !view.area.isEditingPackageFile
                text: "Edit"
                enabled: !view.area.isSavingPackage && !view.area.isEditingPackageWaypoint
                ToolTip.visible: hovered
                ToolTip.text: "Edit the package — symbol / category / TourGuide audio settings."
                onClicked: view.area.requestBeginEditPackageFile()
            }
            Button {
                objectName: "libraryPOIPackageCancel"
                visible: view.area.loadedFileKind === "package" && view.area.hasLoadedPackage
                         && view.area.isEditingPackageFile
                text: "Cancel"
                enabled: !view.area.isSavingPackage
                onClicked: view.area.resetWaypointFocus()
            }
            Button {
                objectName: "libraryPOIPackageSave"
                visible: view.area.loadedFileKind === "package" && view.area.hasLoadedPackage
                         && view.area.isEditingPackageFile
                text: "Save"
                highlighted: true
                enabled: !view.area.isSavingPackage
                onClicked: view.area.requestApplyFileOptions()
            }
        }
    }

    // Made only while a package's options are edited: a file opened from the folder does not
    // wait for a form it may never show.
    Loader {
        active: view.area.isEditingPackageFile
        visible: active
        Layout.fillWidth: true
        sourceComponent: LibraryPOIPackageEditForm { controller: view.controller }
    }
    Rectangle {
        visible: view.area.isEditingPackageFile
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: palette.mid
    }

    Label {
        objectName: "libraryPOIReadNotice"
        visible: view.area.readNotice !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        text: view.area.readNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppPalette.color("orange")
    }
    // What the last Save of the file options could not do (sounds that did not go in), under
    // the options where the rider pressed Save, until closed or another file opens.
    RowLayout {
        objectName: "libraryPOIFileOptionsNoticeRow"
        visible: view.area.fileOptionsNotice !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 6
        Layout.topMargin: 6
        spacing: 4
        Label {
            objectName: "libraryPOIFileOptionsNotice"
            Layout.fillWidth: true
            text: view.area.fileOptionsNotice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("orange")
        }
        ToolButton {
            objectName: "libraryPOIFileOptionsNoticeClose"
            Layout.alignment: Qt.AlignTop
            icon.source: AppIcons.url("xmark.circle.fill")
            icon.color: palette.placeholderText
            flat: true
            onClicked: view.area.dismissFileOptionsNotice()
        }
    }
    // The file options' own failure, said over the form where Save was pressed: the area's
    // alert gives way to the waypoint list, and a point's detail says only its own.
    RowLayout {
        objectName: "libraryPOIFileOptionsErrorRow"
        visible: view.area.errorMessage !== "" && view.area.isEditingPackageFile && !view.area.hasSelectedWaypoint
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 6
        Layout.topMargin: 6
        spacing: 4
        Label {
            objectName: "libraryPOIFileOptionsError"
            Layout.fillWidth: true
            text: view.area.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("red")
        }
        ToolButton {
            objectName: "libraryPOIFileOptionsErrorClose"
            Layout.alignment: Qt.AlignTop
            icon.source: AppIcons.url("xmark.circle.fill")
            icon.color: palette.placeholderText
            flat: true
            onClicked: view.area.errorMessage = ""
        }
    }
    POIWaypointSearchField {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        text: view.rows.searchText
        onTextChanged: view.rows.searchText = text
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        BusyIndicator {
            anchors.centerIn: parent
            visible: view.area.isLoadingContent
            running: visible
        }
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 8
            visible: !view.area.isLoadingContent && view.rows.count === 0
            Label {
                objectName: "libraryPOIWaypointsMessage"
                Layout.alignment: Qt.AlignHCenter
                color: palette.placeholderText
                text: view.area.waypoints.count === 0 ? "No POIs in this file" : "No matching POIs"
            }
            Label {
                visible: view.area.waypoints.count === 0 && view.area.loadedFileKind === "package"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: "Press <b>New Waypoint</b> in the toolbar to add the first one."
                color: palette.placeholderText
            }
        }
        ListView {
            id: list
            objectName: "libraryPOIWaypointList"
            anchors.fill: parent
            clip: true
            reuseItems: true
            // No rows made ahead: those are made aside over later turns, and when the rows are
            // replaced (another file opened) while one is still being made, the view asks the
            // emptied model to drop it by its old row and the model warns. The rows in sight
            // are made at once and cheap enough.
            cacheBuffer: 0
            visible: !view.area.isLoadingContent && view.rows.count > 0
            model: view.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: POIWaypointRowView {
                width: list.width
                packageURL: view.controller.packageURL
                highlighted: view.area.hasSelectedWaypoint && view.area.selectedWaypoint.id === waypointId
                onPicked: id => view.area.selectWaypointById(id)
            }
        }
    }
}
