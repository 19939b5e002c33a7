import QtQuick
import QtQuick.Controls
import Wanderloom.Common
import Wanderloom.Vehicles

// The detail column of a vehicles area (the navigator's or the library's): the opened
// vehicle file, or what to do to open one.
Rectangle {
    id: column
    objectName: "vehicleDetailColumn"

    required property AreaController controller

    color: palette.window

    Label {
        objectName: "vehicleDetailPlaceholder"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 12
        visible: !column.controller.hasDetailFile
        text: "Select a vehicle file"
        color: palette.placeholderText
    }
    VehicleDetailView {
        anchors.fill: parent
        visible: column.controller.hasDetailFile
        viewModel: column.controller.detail
        name: column.controller.detailName
        isActive: column.controller.detailIsActive
        offersSaveToLibrary: column.controller.offersSaveToLibrary
        onCloseRequested: column.controller.closeDetail()
        onSaveToLibraryRequested: column.controller.requestSaveToLibrary()
    }
}
