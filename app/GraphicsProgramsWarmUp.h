#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Draws, in the window's first frame, one node of each kind the map draws its content with:
// textured quads alone and batched with their like (a map's dots and pictures), a large
// textured mesh drawn on its own (a view's thousands of dots), an opaque picture (a tile), a
// long line drawn alone (a route's) and vertex-coloured triangles. The graphics driver compiles each program the first time a frame
// uses it and keeps it on disk; drawn here, too faint to see, a machine's first start compiles
// them before the rider opens a POI file or a long route instead of in its first frame.
class GraphicsProgramsWarmUp : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GraphicsProgramsWarmUp(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

} // namespace wl
