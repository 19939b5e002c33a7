import QtQuick
import Wanderloom.FileManager

// The File Manager area's details beside the map: the chosen item of the previewed file.
GPXPreviewDetailView {
    required property FileManagerAreaController controller

    item: controller.fileManager.selectedPreviewDetail
    // Clears the chosen item and draws the whole preview again, the camera fitted to it.
    onCloseRequested: controller.fileManager.closePreviewDetail()
}
