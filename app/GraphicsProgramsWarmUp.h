#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Draws, in the window's first frame, one node of each kind the map draws its content with:
// textured quads alone and batched with their like (a map's pictures), of sides that are
// powers of two and of sides that are not, textured triangles in a batch (a map's few dots), a
// large textured mesh drawn on its own (a view's thousands of dots), an opaque picture (a
// tile), a long line drawn alone (a route's) and vertex-coloured triangles. The graphics
// driver compiles each program the first time a frame uses it; drawn here, a machine's start
// compiles them before the rider opens a POI file or a long route instead of in its first
// frame. Drawn faint, the nodes take the programs of blended drawing, which the driver keeps
// on disk; drawn whole (beneath the content that hides them), those of opaque drawing, which
// the software renderer compiles at every start. Drawn inside a clipping item as well, they
// take the programs of clipped drawing too (each kind of drawing state has its own).
class GraphicsProgramsWarmUp : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GraphicsProgramsWarmUp(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

} // namespace wl
