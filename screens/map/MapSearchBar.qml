import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Wanderloom.Map
import Wanderloom.Common

// The search field floating over the map. It edits the search model's query; the model
// searches once the text settles. Wide while in use, narrow otherwise.
Rectangle {
    id: bar
    objectName: "mapSearchBar"

    required property LibraryPOIMapSearchViewModel vm
    property bool isDisabled: false
    readonly property real collapsedWidth: 220
    readonly property real expandedWidth: 340
    readonly property bool expanded: field.activeFocus || vm.query !== ""
    // The room the map leaves beside its own controls: a narrow map narrows the bar too, so
    // that its clear button never slides under the controls or beyond the map's edge.
    property real availableWidth: Infinity

    // Focus and query widen and narrow the bar smoothly; the room it has limits it at once.
    property real fullWidth: expanded ? expandedWidth : collapsedWidth
    width: Math.min(fullWidth, availableWidth)
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: palette.window
    border.color: Qt.rgba(0, 0, 0, 0.12)

    Behavior on fullWidth {
        NumberAnimation {
            duration: 150
            easing.type: Easing.InOutQuad
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 6

        IconImage {
            source: AppIcons.url("magnifyingglass")
            sourceSize: Qt.size(16, 16)
            color: palette.placeholderText
        }
        TextField {
            id: field
            objectName: "mapSearchField"
            Layout.fillWidth: true
            placeholderText: qsTr("Search the map")
            enabled: !bar.isDisabled
            text: bar.vm.query
            onTextEdited: bar.vm.query = text
            background: null
            padding: 2
        }
        ToolButton {
            objectName: "mapSearchClearButton"
            visible: bar.vm.query !== ""
            enabled: !bar.isDisabled
            flat: true
            padding: 0
            implicitWidth: 20
            implicitHeight: 20
            icon.source: AppIcons.url("xmark.circle.fill")
            icon.color: palette.placeholderText
            icon.width: 16
            icon.height: 16
            onClicked: bar.vm.query = ""
        }
        BusyIndicator {
            objectName: "mapSearchBusy"
            visible: bar.vm.query === "" && bar.vm.isLoading
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
    }
}
