import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.PoiDetail

// Buttons that put markup around the whole description (it knows no selection): five wrap
// the text in an element, the last appends a line break. Each click hands the new text to
// `edited`; the owner stores it.
RowLayout {
    id: toolbar

    property string text

    signal edited(string text)

    spacing: 4

    Repeater {
        model: [
            { tag: "p", label: "¶" },
            { tag: "h1", label: "H1" },
            { tag: "h2", label: "H2" },
            { tag: "h3", label: "H3" }
        ]
        delegate: Button {
            required property var modelData
            objectName: "htmlWrap_" + modelData.tag
            text: modelData.label
            font.bold: modelData.tag !== "p"
            font.pixelSize: 11
            padding: 4
            implicitWidth: 32
            implicitHeight: 24
            ToolTip.visible: hovered
            ToolTip.text: "Wrap in <" + modelData.tag + ">…</" + modelData.tag + ">"
            onClicked: toolbar.edited(POIDescriptionMarkup.wrapped(toolbar.text, modelData.tag))
        }
    }
    Button {
        objectName: "htmlWrap_b"
        padding: 4
        implicitWidth: 32
        implicitHeight: 24
        icon.source: AppIcons.url("bold")
        icon.width: 14
        icon.height: 14
        ToolTip.visible: hovered
        ToolTip.text: "Wrap in <b>…</b>"
        onClicked: toolbar.edited(POIDescriptionMarkup.wrapped(toolbar.text, "b"))
    }
    Button {
        objectName: "htmlLineBreak"
        padding: 4
        implicitWidth: 32
        implicitHeight: 24
        icon.source: AppIcons.url("return")
        icon.width: 14
        icon.height: 14
        ToolTip.visible: hovered
        ToolTip.text: "Insert <br/> at the end"
        onClicked: toolbar.edited(POIDescriptionMarkup.withLineBreak(toolbar.text))
    }
    Item { Layout.fillWidth: true }
}
