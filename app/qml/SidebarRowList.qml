import QtQuick

// A list of the sidebar's rows, one per entry of `rows` ({area, title, symbol}), each named
// `namePrefix` and its area, and marked while its area is `markedArea`.
//
// The rows stand in a Column, not in the sidebar's layouts: they are made anew at every
// change of source, and a Qt Quick layout of this Qt keeps the children it lost until its
// next polish. When the sidebar is resized before that polish, in the same frame (the toolbar
// above it grows or shrinks with the area shown), the layout measures rows already deleted.
// A Column lets go of a row the moment the row leaves it.
Column {
    id: list

    property var rows: []
    property string namePrefix
    property string markedArea

    signal chosen(string area)

    Repeater {
        model: list.rows
        delegate: SidebarRowView {
            required property var modelData
            width: list.width
            objectName: list.namePrefix + modelData.area
            title: modelData.title
            symbol: modelData.symbol
            marked: list.markedArea === modelData.area
            onClicked: list.chosen(modelData.area)
        }
    }
}
