import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Vehicles

// The content of the "Create Vehicle" window: the controls on the left (model, variant,
// camera, position, pivot, scales, options, render, save), the 3D and 2D previews with the
// heading scrubber on the right, and the window's three alerts.
SplitView {
    id: view
    objectName: "vehicleCreationView"

    required property VehicleCreationContext context
    required property QtObject fileChooser
    readonly property alias viewModel: vm
    signal closeRequested()

    orientation: Qt.Horizontal

    VehicleCreationViewModel {
        id: vm
        objectName: "vehicleCreationViewModel"
        context: view.context
        fileChooser: view.fileChooser
    }

    // ---- Controls ----
    Rectangle {
        SplitView.minimumWidth: 240
        SplitView.preferredWidth: 260
        SplitView.maximumWidth: 320
        color: palette.base

        ScrollView {
            anchors.fill: parent
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width - 24
                x: 12
                spacing: 16

                ColumnLayout {
                    Layout.topMargin: 12
                    spacing: 4
                    Button {
                        objectName: "selectModelButton"
                        text: "Select Model…"
                        onClicked: vm.chooseModelFile()
                    }
                    Label {
                        Layout.fillWidth: true
                        objectName: "modelFileNameLabel"
                        text: vm.modelFileName !== "" ? vm.modelFileName : "No model selected"
                        elide: Text.ElideMiddle
                        font.pixelSize: 11
                        color: palette.placeholderText
                        opacity: vm.modelFileName !== "" ? 1 : 0.6
                    }
                    Label {
                        Layout.fillWidth: true
                        objectName: "modelLoadErrorLabel"
                        visible: vm.modelLoadError !== ""
                        text: vm.modelLoadError
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: "red"
                    }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    Caption { text: "Variant" }
                    RowLayout {
                        spacing: 0
                        Button {
                            objectName: "variantLargeButton"
                            text: "Large (220×220)"
                            checkable: true
                            checked: vm.isLarge
                            onClicked: vm.isLarge = true
                        }
                        Button {
                            objectName: "variantSmallButton"
                            text: "Small (80×80)"
                            checkable: true
                            checked: !vm.isLarge
                            onClicked: vm.isLarge = false
                        }
                    }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    Caption { objectName: "elevationText"; text: "Camera Elevation: " + vm.cameraElevationDegrees + "°" }
                    Slider {
                        objectName: "elevationSlider"
                        Layout.fillWidth: true
                        from: 0.17
                        to: 1.22
                        value: vm.cameraElevation
                        onMoved: vm.cameraElevation = value
                    }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    Caption { text: "Position" }
                    AxisSlider { label: "X"; objectName: "positionXSlider"; value: vm.positionOffsetX; onMoved: v => vm.positionOffsetX = v }
                    AxisSlider { label: "Y"; objectName: "positionYSlider"; value: vm.positionOffsetY; onMoved: v => vm.positionOffsetY = v }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    Caption { text: "Pivot" }
                    AxisSlider { label: "X"; objectName: "pivotXSlider"; value: vm.pivotOffsetX; onMoved: v => vm.pivotOffsetX = v }
                    AxisSlider { label: "Y"; objectName: "pivotYSlider"; value: vm.pivotOffsetY; onMoved: v => vm.pivotOffsetY = v }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Caption { objectName: "scaleText"; text: "3D Scale: " + vm.scale.toFixed(2) + "×" }
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "resetScaleButton"
                            text: "Reset"
                            flat: true
                            font.pixelSize: 11
                            onClicked: vm.resetScale()
                        }
                    }
                    Slider {
                        objectName: "scaleSlider"
                        Layout.fillWidth: true
                        from: 0.1
                        to: 3.0
                        value: vm.scale
                        onMoved: vm.scale = value
                    }
                    Caption { objectName: "scale2DText"; text: "2D Scale: " + vm.scale2D.toFixed(2) + "×" }
                    Slider {
                        objectName: "scale2DSlider"
                        Layout.fillWidth: true
                        from: 0.1
                        to: 4.0
                        value: vm.scale2D
                        onMoved: vm.scale2D = value
                    }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    CheckBox {
                        objectName: "lightingToggle"
                        text: "Lighting"
                        checked: vm.lightingEnabled
                        onToggled: vm.lightingEnabled = checked
                    }
                    CheckBox {
                        objectName: "zUpToggle"
                        text: "Z-Up Correction (Blender)"
                        checked: vm.zUpCorrection
                        onToggled: vm.zUpCorrection = checked
                    }
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    spacing: 4
                    RowLayout {
                        visible: vm.isRendering
                        Layout.fillWidth: true
                        BusyIndicator { implicitWidth: 24; implicitHeight: 24; running: vm.isRendering }
                        Label {
                            objectName: "renderProgressText"
                            Layout.fillWidth: true
                            text: "Rendering " + vm.renderProgress + " / " + vm.renderTotal + "…"
                            font.pixelSize: 11
                        }
                        Button {
                            objectName: "cancelRenderButton"
                            text: "Cancel"
                            onClicked: vm.cancelRender()
                        }
                    }
                    // The outdated line stands under the button in the gap before the divider,
                    // outside the layout: nothing below moves when it comes or goes, and the
                    // pane needs no room of its own for it.
                    Item {
                        Layout.fillWidth: true
                        visible: !vm.isRendering
                        implicitHeight: renderButton.implicitHeight
                        Button {
                            id: renderButton
                            objectName: "renderAllFramesButton"
                            width: parent.width
                            highlighted: true
                            icon.source: AppIcons.url("paintbrush")
                            text: "Render All Frames"
                            enabled: vm.isModelLoaded && !vm.isRendering
                            onClicked: vm.startRender()
                        }
                        Label {
                            objectName: "renderOutdatedText"
                            y: renderButton.height + 1
                            visible: vm.isPreviewStale
                            text: "All-frame render outdated"
                            font.pixelSize: 10
                            color: "orange"
                        }
                    }
                }

                Rectangle {
                    objectName: "saveSectionDivider"
                    visible: vm.isModelLoaded
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: palette.mid
                }

                ColumnLayout {
                    visible: vm.isModelLoaded
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    spacing: 8
                    Caption { text: "Save to " + (view.context.isLibraryTarget ? "Library" : "Device") }
                    TextField {
                        objectName: "vehicleNameField"
                        Layout.fillWidth: true
                        placeholderText: "Vehicle Name"
                        text: vm.vehicleName
                        onTextEdited: vm.vehicleName = text
                    }
                    Button {
                        objectName: "libraryFolderButton"
                        visible: view.context.isLibraryTarget
                        flat: true
                        font.pixelSize: 11
                        icon.source: AppIcons.url("folder")
                        text: ["Vehicles"].concat(view.context.targetPath).join(" / ")
                        onClicked: vm.openLibraryFolderPicker()
                    }
                    Button {
                        objectName: "saveVehicleButton"
                        Layout.fillWidth: true
                        icon.source: AppIcons.url("square.and.arrow.down")
                        text: "Save to " + (view.context.isLibraryTarget ? "Library" : "Device")
                        enabled: vm.canSave
                        onClicked: vm.startSave()
                    }
                    RowLayout {
                        // A save to the navigator can take a while: it shows as running.
                        objectName: "vehicleSaveProgress"
                        visible: vm.isWriting
                        Layout.fillWidth: true
                        BusyIndicator { implicitWidth: 24; implicitHeight: 24; running: vm.isWriting }
                        Label {
                            objectName: "vehicleSaveProgressText"
                            Layout.fillWidth: true
                            text: "Saving to " + (view.context.isLibraryTarget ? "Library" : "Device") + "..."
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    // ---- Previews ----
    Item {
        SplitView.minimumWidth: 300
        SplitView.fillWidth: true

        readonly property bool hasPreview: vm.hasPreview

        ColumnLayout {
            anchors.centerIn: parent
            visible: parent.hasPreview
            spacing: 16

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: panels.implicitWidth
                implicitHeight: panels.implicitHeight
                Row {
                    id: panels
                    spacing: 24
                    IconPreviewPanel {
                        objectName: "creationPreview3D"
                        title: "3D View"
                        image: vm.preview3DImage
                        sideLength: vm.isLarge ? 220 : 80
                    }
                    IconPreviewPanel {
                        objectName: "creationPreview2D"
                        title: "2D View"
                        image: vm.preview2DImage
                        sideLength: vm.isLarge ? 220 : 80
                    }
                }
                Rectangle {
                    objectName: "renderOverlay"
                    anchors.fill: parent
                    visible: vm.isRendering
                    radius: 8
                    color: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.6)
                    Rectangle {
                        anchors.centerIn: parent
                        width: overlayText.implicitWidth + 16
                        height: overlayText.implicitHeight + 16
                        radius: 6
                        color: palette.window
                        Label {
                            id: overlayText
                            anchors.centerIn: parent
                            text: "Rendering " + vm.renderProgress + " / " + vm.renderTotal + "…"
                        }
                    }
                }
            }
            Slider {
                objectName: "previewFrameSlider"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 400
                from: 0
                to: 35
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: vm.previewFrameIndex
                onMoved: vm.previewFrameIndex = Math.trunc(value)
            }
            Label {
                objectName: "previewAngleText"
                Layout.alignment: Qt.AlignHCenter
                text: (vm.previewFrameIndex * 10) + "°"
                font.family: "monospace"
                color: palette.placeholderText
            }
        }
        Column {
            anchors.centerIn: parent
            visible: !parent.hasPreview && vm.isRendering
            spacing: 8
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Label { text: "Loading and rendering model…" }
        }
        Column {
            objectName: "creationPlaceholder"
            anchors.centerIn: parent
            visible: !parent.hasPreview && !vm.isRendering
            spacing: 6
            AppIcon {
                objectName: "creationPlaceholderIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: vm.isModelLoaded ? "cube.transparent" : "cube"
                size: 40
                color: palette.placeholderText
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "creationPlaceholderTitle"
                text: vm.isModelLoaded ? "Rendering…" : "No Model"
                font.bold: true
                font.pixelSize: 16
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: vm.isModelLoaded ? "The model is being prepared." : "Select a 3D model (.usdc or .usdz) to get started."
                color: palette.placeholderText
            }
        }
    }

    MessageAlert {
        objectName: "renderErrorAlert"
        titleText: "Render Error"
        text: vm.renderError !== "" ? vm.renderError : null
        onCleared: vm.renderError = ""
    }
    MessageAlert {
        objectName: "saveErrorAlert"
        titleText: "Save Error"
        text: vm.writeError !== "" ? vm.writeError : null
        onCleared: vm.writeError = ""
    }
    AlertDialog {
        objectName: "vehicleSavedAlert"
        titleText: "Vehicle Saved"
        message: view.context.isLibraryTarget ? "The vehicle file was saved to the library successfully."
                                               : "The vehicle file was saved to the device successfully."
        shown: vm.writeSuccess
        buttons: [{ text: "OK", role: "" }]
        onButtonClicked: {
            vm.writeSuccess = false
            vm.cleanup()
            view.closeRequested()
        }
        onDismissed: vm.writeSuccess = false
    }
    LibraryFolderPickerSheet {
        objectName: "creationLibraryFolderPicker"
        viewModel: vm.libraryPicker
        shown: vm.libraryPicker !== null
        onFolderSelected: path => {
            view.context.setLibraryTarget(path)
            vm.closeLibraryFolderPicker()
        }
        onCancelled: vm.closeLibraryFolderPicker()
        onDismissed: vm.closeLibraryFolderPicker()
    }

    component Caption: Label {
        font.pixelSize: 11
        color: palette.placeholderText
    }
    component AxisSlider: RowLayout {
        id: axis
        property string label
        property real value
        signal moved(real v)
        Layout.fillWidth: true
        spacing: 4
        Label { Layout.preferredWidth: 12; text: axis.label; font.pixelSize: 10; color: palette.placeholderText }
        Slider {
            Layout.fillWidth: true
            from: -1
            to: 1
            value: axis.value
            onMoved: axis.moved(value)
        }
    }
}
