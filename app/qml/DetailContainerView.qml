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
    // The place search over the map: its model, whether the bar shows and whether it is
    // disabled (the library areas).
    property LibraryPOIMapSearchViewModel librarySearchVM: null
    property bool showsSearchBar: false
    property bool searchBarDisabled: false

    Component {
        id: mapContainerComponent
        MapContainerView {
            viewModel: container.mapViewModel
            librarySearchVM: container.librarySearchVM
            showsSearchBar: container.showsSearchBar
            searchBarDisabled: container.searchBarDisabled
        }
    }

    DetailLayoutCalculator {
        id: layout
        objectName: "detailLayout"
        layoutMode: container.appState.currentLayoutMode
        splitRatio: container.appState.currentSplitRatio
        width: container.width
        height: container.height
        // Details that need more width than the ratio leaves them get it from the map.
        detailsMinimumWidth: container.showsDetails && detailsLoader.item && detailsLoader.item.minimumWidth > 0
                             ? detailsLoader.item.minimumWidth : 0
    }

    // How far the details have come in: 0 while the map is alone, 1 with the details in
    // their place. Showing or hiding the details moves them in from (or out to) the column's
    // edge and fades them, while the map gives way or takes the room back; a change of the
    // layout or of the column's size moves nothing.
    property int animationDuration: 300
    property real reveal: showsDetails ? 1 : 0
    Behavior on reveal {
        NumberAnimation {
            id: revealAnimation
            duration: container.animationDuration
            easing.type: Easing.InOutQuad
        }
    }
    readonly property bool animating: revealAnimation.running
    clip: true

    function mix(from, to) {
        return from + (to - from) * container.reveal
    }
    // The map's room with the details in: the layout's, or the whole column where the
    // layout hides the map (the details then fade in over it).
    readonly property rect mapTarget: layout.mapVisible ? layout.mapRect
                                                        : Qt.rect(0, 0, container.width, container.height)
    // Where the details start from: beyond the right edge beside the map, above the top edge
    // over it, in place where they are alone.
    readonly property point detailsStart: layout.layoutMode === "sideBySide"
                                          ? Qt.point(container.width, 0)
                                          : layout.layoutMode === "stacked"
                                            ? Qt.point(0, -layout.detailsRect.height)
                                            : Qt.point(layout.detailsRect.x, layout.detailsRect.y)

    // The map as loaded, for layers that lie over it (null until it is loaded).
    readonly property Item mapItem: mapLoader.item

    Loader {
        id: mapLoader
        objectName: "detailMap"
        readonly property bool shown: container.reveal < 1 || layout.mapVisible
        x: container.mix(0, container.mapTarget.x)
        y: container.mix(0, container.mapTarget.y)
        width: container.mix(container.width, container.mapTarget.width)
        height: container.mix(container.height, container.mapTarget.height)
        visible: shown
        enabled: shown
        clip: true
        sourceComponent: container.mapContent
    }

    ResizableDividerView {
        objectName: "detailDivider"
        visible: container.showsDetails && layout.mapVisible && container.reveal === 1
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
        id: detailsLoader
        objectName: "detailPanel"
        // Kept while the details move out, showing what the pane shows once the selection is gone.
        readonly property bool shown: container.showsDetails || container.reveal > 0
        visible: shown
        active: shown
        x: container.mix(container.detailsStart.x, layout.detailsRect.x)
        y: container.mix(container.detailsStart.y, layout.detailsRect.y)
        width: layout.detailsRect.width
        height: layout.detailsRect.height
        opacity: container.reveal
        sourceComponent: container.detailsContent
    }
}
