import QtQuick
import Wanderloom.App
import Wanderloom.Map

// The detail column of an area: the map and the details panel in the area's layout mode,
// with a divider between them that changes the area's split ratio. Mode and ratio are
// read from the AppState for the area shown and followed while they change.
Item {
    id: container
    objectName: "detailContainer"

    required property AppState appState
    // The main window's map model; with it the map column shows the map area.
    property MapViewModel mapViewModel: null
    // False while there is nothing to show beside the map: the map then takes the whole
    // column, whatever the area's layout mode (the same map stays, with its camera).
    property bool showsDetails: true
    // The details panel and the map (with whatever is laid over it), as components.
    property Component detailsContent
    property Component mapContent: mapViewModel ? mapContainerComponent : null

    Component {
        id: mapContainerComponent
        MapContainerView {
            viewModel: container.mapViewModel
        }
    }

    DetailLayoutCalculator {
        id: layout
        layoutMode: container.appState.currentLayoutMode
        splitRatio: container.appState.currentSplitRatio
        width: container.width
        height: container.height
    }

    // The map as loaded, for layers that lie over it (null until it is loaded).
    readonly property Item mapItem: mapLoader.item

    Loader {
        id: mapLoader
        objectName: "detailMap"
        readonly property bool shown: !container.showsDetails || layout.mapVisible
        x: container.showsDetails ? layout.mapRect.x : 0
        y: container.showsDetails ? layout.mapRect.y : 0
        width: container.showsDetails ? layout.mapRect.width : container.width
        height: container.showsDetails ? layout.mapRect.height : container.height
        visible: shown
        enabled: shown
        clip: true
        sourceComponent: container.mapContent
    }

    ResizableDividerView {
        objectName: "detailDivider"
        visible: container.showsDetails && layout.mapVisible
        x: layout.dividerRect.x
        y: layout.dividerRect.y
        width: layout.dividerRect.width
        height: layout.dividerRect.height
        isHorizontal: layout.layoutMode === "sideBySide"
        totalSize: isHorizontal ? container.width : container.height
        ratio: isHorizontal ? layout.splitRatio : 1 - layout.splitRatio
        onRatioChange: position => container.appState.setCurrentSplitRatio(isHorizontal ? position : 1 - position)
    }

    Loader {
        objectName: "detailPanel"
        visible: container.showsDetails
        active: container.showsDetails
        x: layout.detailsRect.x
        y: layout.detailsRect.y
        width: layout.detailsRect.width
        height: layout.detailsRect.height
        sourceComponent: container.detailsContent
    }
}
