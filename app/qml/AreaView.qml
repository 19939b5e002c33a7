import QtQuick

// One view of an area, created with the area's controller as its required `controller`
// property. The view file and the controller come together in one request, so a view is
// never handed another area's controller; a request equal to the one shown keeps the view.
Loader {
    id: loader

    // {url, controller}; null or an empty url shows nothing.
    property var request: null

    property string shownURL: ""
    property QtObject shownController: null

    function apply() {
        const url = request && request.url ? request.url.toString() : ""
        const controller = request ? request.controller ?? null : null
        if (url === shownURL && controller === shownController)
            return
        shownURL = url
        shownController = controller
        if (url === "")
            loader.source = ""
        else
            loader.setSource(url, controller ? { controller: controller } : {})
    }
    onRequestChanged: apply()
    Component.onCompleted: apply()
}
