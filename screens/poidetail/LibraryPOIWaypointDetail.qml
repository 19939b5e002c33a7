import QtQuick
import Wanderloom.LibraryPOI
import Wanderloom.PoiDetail

// The details pane of the library POI area: the selected waypoint in the detail overlay,
// read only for a GPI file, editable for a package. Edits go into the area's draft; "Save"
// writes the package at once and all at once through the area, which keeps the edit on
// screen with its error when the save fails.
POIDetailOverlayView {
    id: detail

    required property LibraryPOIAreaViewModel area
    readonly property bool isPackage: area.loadedFileKind === "package"

    waypoint: area.selectedWaypoint
    fileName: {
        const id = area.selectedItemId
        return id.startsWith("g/") || id.startsWith("p/") ? id.substring(2) : ""
    }
    canEdit: isPackage
    editButtonDisabled: isPackage && area.isEditingPackageFile
    editDraft: {
        if (!isPackage || !area.isEditingPackageWaypoint)
            return null
        const draft = area.editingPackageWaypointDraft
        return Object.keys(draft).length > 0 ? draft : viewModel.draftFromWaypoint(area.selectedWaypoint)
    }
    isSaving: isPackage && area.isSavingPackage
    // The area's own alert gives way to the waypoint list, so a package's failures are said here.
    actionError: isPackage ? area.errorMessage : ""
    speechSource: isPackage ? speech : null
    packageURL: isPackage ? area.loadedPackageURL : ""
    canDelete: isPackage

    onCloseRequested: area.showLoadedWaypointsOnMap()
    onEditRequested: {
        area.errorMessage = ""
        area.beginEditWaypointById(waypoint.id)
    }
    onCancelEditRequested: {
        area.errorMessage = ""
        area.resetWaypointFocus()
    }
    onSaveEditRequested: {
        area.errorMessage = ""
        area.requestSaveWaypointEdit()
    }
    onDeleteConfirmed: {
        area.errorMessage = ""
        area.requestDeleteWaypoint(waypoint.id)
    }
    onDraftEdited: (key, value) => area.setDraftValue(key, value)

    LibraryPOISpeechSource {
        id: speech
        area: detail.area
    }
}
