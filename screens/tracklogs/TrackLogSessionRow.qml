import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One ride session of the list: the symbol, the title and, under it, the distance and the
// duration where the session has them.
ItemDelegate {
    id: row
    objectName: "trackLogSessionRow"

    required property int index
    required property string title
    required property string distanceText
    required property string durationText
    property bool selected: false

    topPadding: 2 + 6
    bottomPadding: 2 + 6
    highlighted: selected

    contentItem: RowLayout {
        spacing: 8

        Image {
            Layout.preferredWidth: 20
            Layout.alignment: Qt.AlignVCenter
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(16, 16)
            opacity: 0.6
            source: AppIcons.url("shoeprints.fill")
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            Label {
                objectName: "trackLogSessionTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RowLayout {
                spacing: 8
                Label {
                    objectName: "trackLogSessionDistance"
                    visible: row.distanceText !== ""
                    text: row.distanceText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
                Label {
                    objectName: "trackLogSessionDuration"
                    visible: row.durationText !== ""
                    text: row.durationText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
        }
    }
}
