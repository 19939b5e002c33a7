import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The tracks page of the second step: one tab per track of the file and the chosen track's
// settings below. Its step model is made from the session when the page is shown; when the
// page goes away the tracks are written back as the session's track configuration (a file
// without tracks leaves the configuration as it was).
Item {
    id: page
    objectName: "wizardTracksStepView"

    required property GPXImportWizardViewModel viewModel
    readonly property TrackStepViewModel stepModel: viewModel.makeTrackStepViewModel(page)

    Component.onDestruction: {
        if (page.stepModel)
            page.stepModel.writeToSession()
    }

    StateView {
        objectName: "noTracksState"
        anchors.fill: parent
        visible: page.stepModel.trackCount === 0
        kind: "empty"
        iconName: "shoeprints.fill"
        headline: "No Tracks"
        caption: "The GPX file contains no tracks."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: page.stepModel.trackCount > 0
        spacing: 0

        ImportItemTabBar {
            objectName: "trackTabBar"
            Layout.fillWidth: true
            items: page.stepModel.tabItems
            selectedIndex: page.stepModel.selectedTabIndex
            onTabClicked: index => page.stepModel.selectedTabIndex = index
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        TrackTabContentView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.stepModel.selectedTrack.valid === true
            viewModel: page.stepModel
        }
        Item {
            Layout.fillHeight: true
            visible: page.stepModel.selectedTrack.valid !== true
        }
    }
}
