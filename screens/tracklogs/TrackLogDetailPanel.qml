import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.TrackLogs

// The track profile panel laid over the map for the selected ride (a track-log session or
// an Explore track): the readout bar with the current point's speed, lean and elevation at
// the top, and at the bottom the card with the ride's extremes, the profile-mode picker, the
// profile chart and the distance slider. The slider and the chart scrub through the panel's
// model, which moves the map's position marker; the model says which chips and modes show.
Item {
    id: root
    objectName: "trackLogDetailPanel"

    required property TrackProfilePanelModel panel
    // The parts of the map the panel covers (its readout bar and its card), in its own
    // coordinates: the map keeps fits, titles and its scale bar clear of them.
    readonly property var coveredAreas: [Qt.rect(readoutBar.x, readoutBar.y, readoutBar.width, readoutBar.height),
                                         Qt.rect(profileCard.x, profileCard.y, profileCard.width, profileCard.height)]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: readoutBar
            objectName: "trackReadoutBar"
            Layout.fillWidth: true
            Layout.leftMargin: root.panel.readoutClearsMapControls ? 8 : 16
            Layout.rightMargin: root.panel.readoutClearsMapControls ? 8 + 80 : 16
            Layout.topMargin: root.panel.readoutClearsMapControls ? 4 : 8
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: speedChip.implicitHeight
                TrackValueChip {
                    id: speedChip
                    visible: root.panel.showsSpeedChip
                    width: Math.min(implicitWidth, parent.width)
                    objectName: "trackSpeedChip"
                    anchors.left: parent.left
                    symbol: "gauge.with.dots.needle.67percent"
                    value: root.panel.speedText
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: leanChip.implicitHeight
                TrackValueChip {
                    id: leanChip
                    visible: root.panel.showsLeanChip
                    width: Math.min(implicitWidth, parent.width)
                    objectName: "trackLeanChip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: root.panel.leanIcon
                    value: root.panel.leanText
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: elevationChip.implicitHeight
                TrackValueChip {
                    id: elevationChip
                    visible: root.panel.showsElevationChip
                    width: Math.min(implicitWidth, parent.width)
                    objectName: "trackElevationChip"
                    anchors.right: parent.right
                    symbol: "mountain.2"
                    value: root.panel.elevationText
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Rectangle {
            id: profileCard
            objectName: "trackProfileCard"
            // Never wider than the map: a narrow column squeezes the statistics instead.
            Layout.preferredWidth: root.width - 20
            Layout.maximumWidth: root.width - 20
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 10
            implicitHeight: cardColumn.implicitHeight + 24
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.75)
            // The card keeps the clicks and drags that land on it away from the map.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel => wheel.accepted = true
            }

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Layout.maximumWidth: cardColumn.width
                    // The statistics centred in the room the picker leaves; a column too
                    // narrow for all of them clips them at its edges.
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        implicitHeight: statistics.implicitHeight
                        clip: true
                        RowLayout {
                            id: statistics
                            objectName: "trackStatisticsCards"
                            anchors.centerIn: parent
                            spacing: 16
                            Repeater {
                                model: root.panel.statisticCards
                                TrackStatisticCard {
                                    required property var modelData
                                    symbol: modelData.icon
                                    value: modelData.value
                                    title: modelData.title
                                }
                            }
                        }
                    }
                    ComboBox {
                        id: modePicker
                        objectName: "trackProfileModePicker"
                        Layout.preferredWidth: 110
                        visible: root.panel.showsModePicker
                        model: root.panel.modeOptions
                        textRole: "label"
                        valueRole: "mode"
                        // With a mode the session has no option for, the picker shows none.
                        currentIndex: {
                            const options = root.panel.modeOptions
                            for (let i = 0; i < options.length; ++i) {
                                if (options[i].mode === root.panel.profileMode)
                                    return i
                            }
                            return -1
                        }
                        onActivated: index => root.panel.profileMode = root.panel.modeOptions[index].mode
                    }
                }

                TrackLogProfileView {
                    id: chart
                    objectName: "trackLogProfileView"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    points: root.panel.points
                    totalDistance: root.panel.totalDistance
                    currentDistance: root.panel.sliderDistance
                    mode: root.panel.profileMode
                    onDistanceTapped: distance => root.panel.scrub(distance)
                    clip: true

                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        radius: 6
                        color: Qt.rgba(0.12, 0.12, 0.12, 0.5)
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Slider {
                        id: slider
                        objectName: "trackDistanceSlider"
                        Layout.fillWidth: true
                        from: 0
                        to: root.panel.sliderMaximum
                        stepSize: 0
                        value: root.panel.sliderDistance
                        onMoved: root.panel.scrub(value)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "trackSliderStart"
                            text: qsTr("0 km")
                            font.pixelSize: 10
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "trackSliderEnd"
                            text: root.panel.totalDistanceText
                            font.pixelSize: 10
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                    }
                }
            }
        }
    }
}
