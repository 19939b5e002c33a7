import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The band above the tabs: the trip's name and the facts of its header that are present.
Rectangle {
    id: header
    objectName: "tripHeader"

    required property TripDetailViewModel detail

    color: palette.base
    border.color: palette.mid
    border.width: 1
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Label {
            objectName: "tripHeaderName"
            Layout.alignment: Qt.AlignHCenter
            text: header.detail.headerTripName
            textFormat: Text.PlainText
            Layout.maximumWidth: column.width
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
        // One centred line while the facts fit the pane, wrapped onto more lines in a narrow one.
        Flow {
            id: facts
            readonly property real lineWidth: {
                let total = 0
                let shown = 0
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].visible) {
                        total += children[i].implicitWidth
                        ++shown
                    }
                }
                return total + Math.max(0, shown - 1) * spacing
            }
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(lineWidth, column.width)
            spacing: 16

            Label {
                objectName: "tripHeaderVehicleProfile"
                visible: text !== ""
                text: header.detail.vehicleProfile
                textFormat: Text.PlainText
                color: palette.placeholderText
            }
            Label {
                objectName: "tripHeaderTransportMode"
                text: header.detail.transportModeText
                color: palette.placeholderText
            }
            Label {
                objectName: "tripHeaderRoutePreference"
                visible: text !== ""
                text: header.detail.routePreference
                color: palette.placeholderText
            }
            RowLayout {
                objectName: "tripHeaderImported"
                visible: header.detail.isImported
                spacing: 4
                Label { text: "Imported" }
                Image {
                    source: AppIcons.url("square.and.arrow.down.fill")
                    sourceSize: Qt.size(14, 14)
                }
            }
        }
    }
}
