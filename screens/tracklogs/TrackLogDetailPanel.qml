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

        // The three chips side by side, each in an equal share; on a map too narrow for that
        // they stand below each other at the leading edge, whole, rather than overlapping.
        // Stacked, a chip's cell asks for the width the chip asks for, never for the width the
        // cell gave it: a map made narrow in one step (or a panel made on a narrow map) would
        // otherwise keep the chips as narrow as their cells were then, with the texts off them.
        GridLayout {
            id: readoutBar
            objectName: "trackReadoutBar"
            readonly property real chipWidth: Math.max(speedChip.implicitWidth, leanChip.implicitWidth,
                                                       elevationChip.implicitWidth)
            readonly property real room: root.width - Layout.leftMargin - Layout.rightMargin
            readonly property bool inOneRow: room >= 3 * chipWidth
            Layout.fillWidth: inOneRow
            // Clear of the map's controls at the trailing edge.
            Layout.leftMargin: 8
            Layout.rightMargin: 8 + 80
            Layout.topMargin: 4
            columns: inOneRow ? 3 : 1
            columnSpacing: 0
            rowSpacing: 4

            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: readoutBar.inOneRow ? 1 : speedChip.implicitWidth
                implicitHeight: speedChip.implicitHeight
                visible: speedChip.visible || readoutBar.inOneRow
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
                Layout.preferredWidth: readoutBar.inOneRow ? 1 : leanChip.implicitWidth
                implicitHeight: leanChip.implicitHeight
                visible: leanChip.visible || readoutBar.inOneRow
                TrackValueChip {
                    id: leanChip
                    visible: root.panel.showsLeanChip
                    width: Math.min(implicitWidth, parent.width)
                    objectName: "trackLeanChip"
                    x: readoutBar.inOneRow ? (parent.width - width) / 2 : 0
                    symbol: root.panel.leanIcon
                    value: root.panel.leanText
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: readoutBar.inOneRow ? 1 : elevationChip.implicitWidth
                implicitHeight: elevationChip.implicitHeight
                visible: elevationChip.visible || readoutBar.inOneRow
                TrackValueChip {
                    id: elevationChip
                    visible: root.panel.showsElevationChip
                    width: Math.min(implicitWidth, parent.width)
                    objectName: "trackElevationChip"
                    x: readoutBar.inOneRow ? parent.width - width : 0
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

                // The statistics centred beside the picker; where the card is too narrow for
                // all of them in one row they wrap into rows, and the picker takes a row of its
                // own below them once it would leave them fewer than three to a row.
                GridLayout {
                    id: cardHeader
                    objectName: "trackProfileCardHeader"
                    Layout.fillWidth: true
                    Layout.maximumWidth: cardColumn.width
                    readonly property real pickerRoom: modePicker.visible ? modePicker.Layout.preferredWidth + columnSpacing : 0
                    readonly property bool pickerBeside: statistics.columnsIn(cardColumn.width - pickerRoom)
                                                         >= Math.min(3, statisticsRepeater.count)
                    columns: pickerBeside ? 2 : 1
                    columnSpacing: 8
                    rowSpacing: 8

                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        implicitHeight: statistics.implicitHeight
                        GridLayout {
                            id: statistics
                            objectName: "trackStatisticsCards"
                            anchors.horizontalCenter: parent.horizontalCenter
                            // The widest card sets the width of every column.
                            readonly property real cardWidth: {
                                let widest = 60
                                for (let i = 0; i < statisticsRepeater.count; ++i) {
                                    const card = statisticsRepeater.itemAt(i)
                                    if (card)
                                        widest = Math.max(widest, card.implicitWidth)
                                }
                                return widest
                            }
                            // How many cards a row of that width holds, all of them at the most.
                            function columnsIn(width) {
                                const all = Math.max(1, statisticsRepeater.count)
                                if (all * cardWidth + (all - 1) * 16 <= width)
                                    return all
                                return Math.max(1, Math.min(all, Math.floor((width + 8) / (cardWidth + 8))))
                            }
                            readonly property bool wraps: columns < statisticsRepeater.count
                            columns: columnsIn(parent.width)
                            columnSpacing: wraps ? 8 : 16
                            rowSpacing: 6
                            Repeater {
                                id: statisticsRepeater
                                model: root.panel.statisticCards
                                TrackStatisticCard {
                                    required property var modelData
                                    Layout.preferredWidth: statistics.cardWidth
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
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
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
