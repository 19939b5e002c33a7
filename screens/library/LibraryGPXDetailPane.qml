import QtQuick
import Wanderloom.FileManager
import Wanderloom.Library

// The GPX library's details beside the map: the item chosen in the file's preview.
GPXPreviewDetailView {
    required property LibraryGPXAreaController controller

    item: controller.files.selectedPreviewDetail
    // Forgets the chosen item and draws the whole preview again, the camera fitted to it.
    onCloseRequested: controller.files.closePreviewDetail()
}
