import QtQuick
import Wanderloom.LibraryPOI
import Wanderloom.PoiDetail

// The details pane of the navigator's POI area: the selected waypoint of the opened GPI
// file, read only. Closing it puts all the file's waypoints on the map again.
POIDetailOverlayView {
    id: detail

    required property POIListViewModel poiList

    waypoint: poiList.selectedWaypoint
    fileName: {
        const id = poiList.selectedFileId
        for (const file of poiList.poiFiles) {
            if (file.id === id)
                return file.name
        }
        return ""
    }
    onCloseRequested: poiList.showWaypointsOnMap()
}
