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

    // The tooltips name the tags themselves ("Wrap in <b>…</b>"): shown as text, never as
    // markup that would swallow them.
    component TagToolTip: ToolTip {
        id: tip
        required property Button button
        visible: button.hovered
        contentItem: Text {
            text: tip.text
            textFormat: Text.PlainText
            font: tip.font
            wrapMode: Text.Wrap
            color: tip.palette.toolTipText
        }
    }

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
            TagToolTip {
                button: parent
                text: "Wrap in <" + parent.modelData.tag + ">…</" + parent.modelData.tag + ">"
            }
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
        TagToolTip {
            button: parent
            text: "Wrap in <b>…</b>"
        }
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
        TagToolTip {
            button: parent
            text: "Insert <br/> at the end"
        }
        onClicked: toolbar.edited(POIDescriptionMarkup.withLineBreak(toolbar.text))
    }
    Item { Layout.fillWidth: true }
}
