import QtQuick
import QtQuick.Controls
import Wanderloom.Map

// The map area of the detail column: the map, its controls in the top trailing corner and,
// where the area offers a place search and asks for it, the search bar in the top leading
// corner (the places found are listed in the details beside the map). With
// "mapAlwaysLightAppearance" on, the whole area is drawn in the light palette whatever the
// window's.
Control {
    id: root
    objectName: "mapContainer"

    required property MapViewModel viewModel
    property LibraryPOIMapSearchViewModel librarySearchVM: null
    property bool showsSearchBar: false
    property bool searchBarDisabled: false
    // The source of the own position; the system's when none is given.
    property LocationProvider locationProvider: null
    readonly property alias mapView: mapView
    readonly property bool searchBarShown: librarySearchVM !== null && showsSearchBar
    // What an area's panel lays over the map, as rectangles in this view's coordinates; the
    // map keeps its fits, titles and scale bar clear of them as of its own controls.
    property var panelAreas: []

    padding: 0

    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "window"; value: "#efefef" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "windowText"; value: "#000000" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "base"; value: "#ffffff" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "text"; value: "#000000" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "button"; value: "#efefef" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "buttonText"; value: "#000000" }
    Binding { when: root.viewModel.alwaysLightAppearance; target: root.palette; property: "placeholderText"; value: "#7f7f7f" }

    contentItem: Item {
        MapView {
            id: mapView
            anchors.fill: parent
            viewModel: root.viewModel
            coveredAreas: {
                const areas = [controlsOverlay.coveredRect]
                if (searchBarLoader.item)
                    areas.push(Qt.rect(searchBarLoader.x, searchBarLoader.y, searchBarLoader.width,
                                       searchBarLoader.height))
                for (const area of root.panelAreas)
                    areas.push(area)
                return areas
            }
        }
        MapControlsOverlay {
            id: controlsOverlay
            anchors.fill: parent
            viewModel: root.viewModel
            locationProvider: root.locationProvider
        }
        Loader {
            id: searchBarLoader
            objectName: "mapSearchBarLoader"
            active: root.searchBarShown
            x: 12
            y: 12
            sourceComponent: MapSearchBar {
                vm: root.librarySearchVM
                isDisabled: root.searchBarDisabled
                // Up to 8 points before the map's controls.
                availableWidth: Math.max(120, controlsOverlay.coveredRect.x - searchBarLoader.x - 8)
            }
        }
    }
}
