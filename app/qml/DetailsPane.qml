import QtQuick
import QtQuick.Controls
import Wanderloom.App
import Wanderloom.Common

// The details pane of the device areas: the details of the selection of the area shown,
// published by the area's controller, or one line saying what to select. DetailColumnState
// says whether the area shown has a selection to show.
Item {
    id: pane
    objectName: "detailsPane"

    required property DetailColumnState selection
    // The controller of the area shown; null for none.
    property AreaController controller: null

    readonly property string row: selection.detailsPaneRow
    readonly property bool showsDetails: row !== "placeholder" && controller !== null
                                         && controller.detailContent.toString() !== ""
    // How far the shown details have come in since the selection last changed, from 0 (just
    // changed) to 1; the window drives it with the detail column's selection animation.
    property real entrance: 1
    // The width the shown details need (their `minimumWidth`, where they have one) with the
    // pane's margins; 0 when they need no particular width.
    readonly property real minimumWidth: showsDetails && rowLoader.item && rowLoader.item.minimumWidth > 0
                                         ? rowLoader.item.minimumWidth + 2 * rowLoader.anchors.margins : 0

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    // The details take the pane's width: their header, close button included, always stays
    // in view, and what is wider than the pane (the route-point table) scrolls inside itself.
    AreaView {
        id: rowLoader
        objectName: "detailsPaneRow"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        visible: pane.showsDetails
        request: ({ url: pane.showsDetails ? pane.controller.detailContent : "", controller: pane.controller })
    }
    // The details come in from the top edge and fade in; the placeholder has no transition.
    Binding {
        target: rowLoader.item
        when: rowLoader.item !== null && pane.showsDetails
        property: "opacity"
        value: pane.entrance
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: rowLoader.item
        when: rowLoader.item !== null && pane.showsDetails
        property: "y"
        value: -24 * (1 - pane.entrance)
        restoreMode: Binding.RestoreNone
    }

    Label {
        objectName: "detailPlaceholder"
        anchors.fill: parent
        visible: !pane.showsDetails
        padding: 8
        text: pane.selection.placeholderText
        color: palette.placeholderText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
    }
}
