import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Poi

// The option rows of a loaded file: target, storage or library folder, file type,
// category, category name, audio and the kinds of points shown.
GridLayout {
    id: grid

    required property GeneratePOIWindowController controller
    signal folderButtonClicked()

    columns: 2
    columnSpacing: 12
    rowSpacing: 10

    component RowTitle: Label {
        color: palette.placeholderText
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
    }
    // A segmented choice: one checkable button per value.
    component Segments: RowLayout {
        id: segments
        property var options: []
        property string selection
        property string namePrefix
        signal chosen(string value)
        spacing: 0
        Repeater {
            model: segments.options
            delegate: Button {
                required property var modelData
                objectName: segments.namePrefix + modelData.value
                Layout.fillWidth: true
                checkable: true
                checked: segments.selection === modelData.value
                text: modelData.title
                onClicked: {
                    checked = Qt.binding(() => segments.selection === modelData.value)
                    segments.chosen(modelData.value)
                }
            }
        }
    }

    // A check box showing a value of the model; a toggle is reported, the model writes it.
    component BoundCheck: CheckBox {
        id: check
        property bool value
        signal toggledTo(bool on)
        checked: value
        onToggled: {
            const on = checked
            checked = Qt.binding(() => check.value)
            check.toggledTo(on)
        }
    }

    // Target
    RowTitle { text: "Target:" }
    ColumnLayout {
        spacing: 2
        Segments {
            objectName: "targetPicker"
            Layout.maximumWidth: 240
            enabled: grid.controller.isDeviceConnected
            namePrefix: "target_"
            options: [{ value: "device", title: "Device" }, { value: "library", title: "Library" }]
            selection: grid.controller.target
            onChosen: value => grid.controller.target = value
        }
        Label {
            objectName: "targetCaption"
            text: grid.controller.targetCaption
            font.pixelSize: 11
            color: palette.placeholderText
        }
    }

    // Storage (navigator) or folder (library)
    RowTitle { text: grid.controller.target === "device" ? "Storage:" : "Folder:"; objectName: "secondRowTitle" }
    Item {
        implicitWidth: grid.controller.target === "device" ? storageControl.implicitWidth : folderRow.implicitWidth
        implicitHeight: Math.max(storageControl.implicitHeight, folderRow.implicitHeight)
        StorageSegmentedControl {
            id: storageControl
            objectName: "storageControl"
            visible: grid.controller.target === "device"
            width: Math.min(240, implicitWidth)
            selection: grid.controller.storage
            isSDCardAvailable: grid.controller.isSDCardAvailable
            onChosen: value => grid.controller.storage = value
        }
        RowLayout {
            id: folderRow
            visible: grid.controller.target === "library"
            spacing: 6
            Button {
                objectName: "libraryFolderButton"
                text: grid.controller.folderTitle
                onClicked: grid.folderButtonClicked()
            }
            ToolButton {
                objectName: "resetLibraryFolderButton"
                visible: grid.controller.showsFolderReset
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.color: palette.placeholderText
                ToolTip.visible: hovered
                ToolTip.text: "Reset to Library root"
                onClicked: grid.controller.resetLibraryFolder()
            }
        }
    }

    // File type
    RowTitle { text: "File Type:" }
    Segments {
        objectName: "fileTypePicker"
        Layout.maximumWidth: 240
        namePrefix: "fileType_"
        options: [{ value: "standard", title: "POI" }, { value: "tourGuide", title: "TourGuide" }]
        selection: grid.controller.fileType
        onChosen: value => grid.controller.fileType = value
    }

    // Category
    RowTitle { text: "Category:" }
    Segments {
        objectName: "categoryModePicker"
        Layout.maximumWidth: 300
        namePrefix: "categoryMode_"
        options: [{ value: "named", title: "Named" }, { value: "perSymbolType", title: "One per symbol type" }]
        selection: grid.controller.categoryMode
        onChosen: value => grid.controller.categoryMode = value
    }

    RowTitle { text: "Category name:"; visible: grid.controller.categoryMode === "named" }
    TextField {
        objectName: "categoryNameField"
        visible: grid.controller.categoryMode === "named"
        Layout.preferredWidth: 300
        placeholderText: "Category name"
        text: grid.controller.categoryName
        onTextEdited: grid.controller.categoryName = text
    }

    RowTitle { text: "Audio:"; visible: grid.controller.fileType === "tourGuide" }
    BoundCheck {
        objectName: "autoGenerateTTSCheck"
        visible: grid.controller.fileType === "tourGuide"
        text: "Auto-generate from name"
        value: grid.controller.autoGenerateTTS
        onToggledTo: on => grid.controller.autoGenerateTTS = on
    }

    RowTitle { text: "Points:"; visible: grid.controller.showsPointsRow }
    RowLayout {
        objectName: "pointsRow"
        visible: grid.controller.showsPointsRow
        spacing: 16
        BoundCheck {
            objectName: "includeWaypoints"
            visible: grid.controller.hasWaypointEntries
            text: "Waypoints"
            checked: grid.controller.includeWaypoints
            onToggled: grid.controller.includeWaypoints = checked
        }
        BoundCheck {
            objectName: "includeRoutePoints"
            visible: grid.controller.hasRoutePointEntries
            text: "Route Points"
            checked: grid.controller.includeRoutePoints
            onToggled: grid.controller.includeRoutePoints = checked
        }
        BoundCheck {
            objectName: "includeViaPoints"
            visible: grid.controller.hasViaPointEntries
            text: "Via Points"
            checked: grid.controller.includeViaPoints
            onToggled: grid.controller.includeViaPoints = checked
        }
        BoundCheck {
            objectName: "includeShapingPoints"
            visible: grid.controller.hasShapingPointEntries
            text: "Shaping Points"
            checked: grid.controller.includeShapingPoints
            onToggled: grid.controller.includeShapingPoints = checked
        }
    }
}
