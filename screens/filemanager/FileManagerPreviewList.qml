import QtQuick
import Wanderloom.FileManager

// The File Manager area's content column while a GPX file is previewed: the file's items.
GPXPreviewListView {
    required property FileManagerAreaController controller

    viewModel: controller.fileManager
}
