import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Map
import Wanderloom.Common

// The map's controls in the top trailing corner: the map type menu and the own location in
// one group, zoom and fit in the other. What the own location cannot do is said below them.
Item {
    id: overlay
    objectName: "mapControls"

    required property MapViewModel viewModel
    // The source of the own position; the system's when none is given.
    property LocationProvider locationProvider: null
    readonly property alias controls: controls
    // The part of the map the controls cover, in this overlay's coordinates.
    readonly property rect coveredRect: Qt.rect(column.x, column.y, column.width, column.height)

    MapControlsViewModel {
        id: controls
        viewModel: overlay.viewModel
        locationProvider: overlay.locationProvider
    }

    component ControlButton: ToolButton {
        id: controlButton
        required property string symbol
        required property string help
        property real frameHeight: 24
        implicitWidth: 28
        implicitHeight: frameHeight
        padding: 0
        flat: true
        icon.source: AppIcons.url(symbol)
        icon.width: 18
        icon.height: 18
        icon.color: palette.buttonText
        HoverHelpDelay {
            id: helpDelay
            control: controlButton
            interval: 600
        }
        ToolTip.visible: helpDelay.due
        ToolTip.text: help
    }

    component Group: Rectangle {
        default property alias content: column.data
        implicitWidth: column.implicitWidth + 16
        implicitHeight: column.implicitHeight + 12
        radius: Math.min(width, height) / 2 > 14 ? 14 : Math.min(width, height) / 2
        color: palette.window
        opacity: 0.95
        border.color: Qt.rgba(0, 0, 0, 0.12)
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            spacing: 8
        }
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Group {
            Layout.alignment: Qt.AlignRight
            ControlButton {
                objectName: "mapTypeButton"
                symbol: overlay.viewModel.mapStyleOption === "imagery" ? "globe.europe.africa.fill" : "map"
                help: qsTr("Map type and traffic")
                frameHeight: 28
                onClicked: mapTypeMenu.open()
                Menu {
                    id: mapTypeMenu
                    objectName: "mapTypeMenu"
                    y: parent.height
                    MenuItem {
                        objectName: "mapTypeNormal"
                        text: qsTr("Normal")
                        icon.source: AppIcons.url("map")
                        checkable: true
                        checked: overlay.viewModel.mapStyleOption === "standard"
                        onTriggered: controls.chooseNormal()
                    }
                    MenuItem {
                        objectName: "mapTypeSatellite"
                        text: overlay.viewModel.imageryAvailable ? qsTr("Satellite")
                                                                 : qsTr("Satellite (needs an imagery tile server in the settings)")
                        icon.source: AppIcons.url("globe.europe.africa.fill")
                        checkable: true
                        checked: overlay.viewModel.mapStyleOption === "imagery"
                        onTriggered: controls.chooseSatellite()
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "mapTypeTraffic"
                        text: qsTr("Traffic")
                        icon.source: AppIcons.url("car.2")
                        checkable: true
                        checked: overlay.viewModel.showsTraffic
                        enabled: overlay.viewModel.mapStyleOption !== "imagery"
                        onTriggered: controls.toggleTraffic()
                    }
                }
            }
            ControlButton {
                objectName: "myLocationButton"
                symbol: controls.locationAvailable ? "location.fill" : "location.slash"
                help: controls.locationAvailable ? qsTr("Center on my location") : qsTr("Location unavailable")
                frameHeight: 28
                enabled: controls.locationAvailable && !controls.isLocating
                onClicked: controls.centerOnMyLocation()
            }
        }

        Group {
            Layout.alignment: Qt.AlignRight
            ControlButton {
                objectName: "zoomInButton"
                symbol: "plus"
                help: qsTr("Zoom in")
                onClicked: controls.zoomIn()
            }
            ControlButton {
                objectName: "zoomOutButton"
                symbol: "minus"
                help: qsTr("Zoom out")
                onClicked: controls.zoomOut()
            }
            ControlButton {
                objectName: "fitToContentButton"
                visible: overlay.viewModel.hasContent
                symbol: "arrow.up.left.and.arrow.down.right.rectangle"
                help: qsTr("Fit to content")
                onClicked: overlay.viewModel.fitToContentNow()
            }
        }

        Label {
            objectName: "locationMessage"
            Layout.alignment: Qt.AlignRight
            Layout.maximumWidth: 220
            visible: text !== ""
            text: controls.locationAvailable ? controls.locationMessage : qsTr("Location unavailable")
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            padding: 4
            background: Rectangle {
                color: palette.window
                opacity: 0.9
                radius: 4
            }
        }
    }
}
