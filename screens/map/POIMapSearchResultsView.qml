import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Wanderloom.Map
import Wanderloom.Common

// The places found by the search: a header with the count and a clear button, then the
// message of a failed search, a progress indicator, the list, or the no-results text.
// A click on a row focuses the place on the map; its plus button hands it on.
Rectangle {
    id: view
    objectName: "mapSearchResults"

    required property LibraryPOIMapSearchViewModel vm
    // {id, name, subtitle, latitude, longitude, category} of the place to add as a waypoint.
    signal placeSelected(var result)

    color: palette.base
    radius: 8
    border.color: Qt.rgba(0, 0, 0, 0.15)
    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: palette.button
            radius: view.radius
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                Label {
                    objectName: "mapSearchHeader"
                    Layout.fillWidth: true
                    text: view.vm.headerText
                    font.pixelSize: 12
                    color: palette.placeholderText
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "mapSearchClearResults"
                    flat: true
                    padding: 0
                    implicitWidth: 20
                    implicitHeight: 20
                    icon.source: AppIcons.url("xmark.circle.fill")
                    icon.color: palette.placeholderText
                    icon.width: 16
                    icon.height: 16
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Clear search")
                    onClicked: {
                        view.vm.clear()
                        view.vm.query = ""
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(0, 0, 0, 0.15)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "mapSearchError"
                visible: view.vm.hasError
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8
                IconImage {
                    source: AppIcons.url("exclamationmark.triangle.fill")
                    sourceSize: Qt.size(16, 16)
                    color: "#ff9500"
                }
                Label {
                    objectName: "mapSearchErrorText"
                    Layout.fillWidth: true
                    text: view.vm.errorMessage
                    font.pixelSize: 12
                    color: palette.placeholderText
                    wrapMode: Text.WordWrap
                }
            }
            BusyIndicator {
                objectName: "mapSearchProgress"
                anchors.centerIn: parent
                visible: !view.vm.hasError && view.vm.isLoading && view.vm.results.length === 0
                running: visible
            }
            ListView {
                id: list
                objectName: "mapSearchList"
                anchors.fill: parent
                visible: !view.vm.hasError && view.vm.results.length > 0
                clip: true
                model: view.vm.results
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "mapSearchRow_" + index
                    width: ListView.view.width
                    topPadding: 2
                    bottomPadding: 2
                    background: Rectangle {
                        color: row.modelData.id === view.vm.focusedResultId ? Qt.rgba(0, 0.48, 1, 0.15) : "transparent"
                    }
                    onClicked: view.vm.focusResult(row.modelData.id)
                    contentItem: RowLayout {
                        spacing: 8
                        Rectangle {
                            implicitWidth: 22
                            implicitHeight: 22
                            radius: 11
                            color: Qt.rgba(0, 0.48, 1, 0.7)
                            IconImage {
                                anchors.centerIn: parent
                                source: AppIcons.url("magnifyingglass")
                                sourceSize: Qt.size(11, 11)
                                color: "white"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "mapSearchRowName"
                                Layout.fillWidth: true
                                text: row.modelData.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.modelData.subtitle
                                font.pixelSize: 11
                                color: palette.placeholderText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        ToolButton {
                            objectName: "mapSearchAddButton"
                            flat: true
                            padding: 0
                            icon.source: AppIcons.url("plus.circle.fill")
                            icon.color: "#007aff"
                            icon.width: 20
                            icon.height: 20
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Add this place as a new waypoint")
                            onClicked: view.placeSelected(row.modelData)
                        }
                    }
                }
            }
            Label {
                objectName: "mapSearchNoResults"
                anchors.centerIn: parent
                width: parent.width - 64
                visible: !view.vm.hasError && !view.vm.isLoading && view.vm.results.length === 0
                text: view.vm.noResultsText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: palette.placeholderText
            }
        }
    }
}
