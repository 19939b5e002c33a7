/*
 * Draws the profile chart with the Qt Quick scene graph and reports where the user presses or
 * drags. Setters store a value and request a repaint; those that affect the curve also mark it
 * dirty, so updatePaintNode() rebuilds the shapes only then, while the cursor is set on every
 * pass. Mouse input does not move the cursor itself: it emits a distance, and the cursor follows
 * once setCurrentDistance() is called.
 */
#include "screens/tracklogs/TrackLogProfileView.h"

#include "screens/common/AppPalette.h"
#include "screens/tracklogs/TrackLogProfileGeometry.h"

#include <QMouseEvent>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

constexpr double lineWidth = 1.5;
constexpr double cursorWidth = 2;

// The root's children, in drawing order.
enum Child { areaNode, lineNode, zeroLineNode, cursorNode, childCount };

// The node takes ownership of both arguments through the flags and deletes them with itself, so
// neither may be shared with another node.
QSGGeometryNode* makeNode(QSGGeometry* geometry, QSGMaterial* material)
{
    auto* node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// Starts with no vertices and so draws nothing until it is filled. The drawing mode is set because
// a QSGGeometry defaults to a triangle strip, whereas the line and the rectangles are separate
// triangles.
QSGGeometryNode* makeFlatNode(QColor colour)
{
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto* material = new QSGFlatColorMaterial;
    material->setColor(colour);
    return makeNode(geometry, material);
}

// An empty rectangle leaves the node with no vertices, which is how the zero line and the cursor
// are hidden. The node must hold plain 2D points, as makeFlatNode() creates them.
void setRect(QSGGeometryNode* node, const QRectF& rect)
{
    QSGGeometry* g = node->geometry();
    g->allocate(rect.isEmpty() ? 0 : 6);
    if (!rect.isEmpty()) {
        QSGGeometry::Point2D* v = g->vertexDataAsPoint2D();
        const float l = float(rect.left()), r = float(rect.right()), t = float(rect.top()), b = float(rect.bottom());
        v[0].set(l, t);
        v[1].set(r, t);
        v[2].set(l, b);
        v[3].set(r, t);
        v[4].set(l, b);
        v[5].set(r, b);
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

TrackLogProfileView::TrackLogProfileView(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

QColor TrackLogProfileView::colour(TrackLogProfileMode mode)
{
    switch (mode) {
    case TrackLogProfileMode::elevation:
        return AppPalette::color(QStringLiteral("blue"), false);
    case TrackLogProfileMode::speed:
        return AppPalette::color(QStringLiteral("red"), false);
    case TrackLogProfileMode::lean:
        return AppPalette::color(QStringLiteral("orange"), false);
    }
    return {};
}

double TrackLogProfileView::distanceAt(double x, double width, double totalDistance)
{
    // At width 400 and 10000 m, x = 100 gives 2500 m. A drag beyond either edge is held at 0 or
    // the full length, and an item without width gives 0.
    const double fraction = width > 0 && std::isfinite(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return totalDistance * fraction;
}

void TrackLogProfileView::setPoints(QList<TrackLogPoint> points)
{
    m_points = std::move(points);
    curveChanged();
    emit pointsChanged();
}

QVariant TrackLogProfileView::pointsValue() const
{
    return QVariant::fromValue(m_points);
}

void TrackLogProfileView::setPointsValue(const QVariant& value)
{
    // A variant that cannot be converted to the list gives an empty one, which empties the chart.
    setPoints(value.value<QList<TrackLogPoint>>());
}

void TrackLogProfileView::setTotalDistance(double metres)
{
    if (m_totalDistance == metres)
        return;
    m_totalDistance = metres;
    curveChanged();
    emit totalDistanceChanged();
    emit cursorXChanged();
}

void TrackLogProfileView::setCurrentDistance(double metres)
{
    if (m_currentDistance == metres)
        return;
    m_currentDistance = metres;
    // The curve does not depend on the current distance, so a repaint is enough and scrubbing
    // costs no new curve.
    update();
    emit currentDistanceChanged();
    emit cursorXChanged();
}

void TrackLogProfileView::setMode(TrackLogProfileMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    curveChanged();
    emit modeChanged();
}

void TrackLogProfileView::setModeText(const QString& text)
{
    // Unknown text leaves the present mode in place.
    if (const std::optional<TrackLogProfileMode> mode = profileModeFromRawValue(text))
        setMode(*mode);
}

double TrackLogProfileView::cursorX() const
{
    return m_totalDistance > 0 ? width() * m_currentDistance / m_totalDistance : 0;
}

void TrackLogProfileView::curveChanged()
{
    // The work waits for the next updatePaintNode(), so several changes before one frame cost a
    // single rebuild.
    m_curveDirty = true;
    update();
}

void TrackLogProfileView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the curve, whose coordinates are relative to the item; a new size changes
    // both scales and the cursor's place.
    if (newGeometry.size() != oldGeometry.size()) {
        curveChanged();
        emit cursorXChanged();
    }
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the members can
// be read here without a lock. The returned root comes back as `old` next time.
QSGNode* TrackLogProfileView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        auto* areaGeometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        areaGeometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        // The four children must be appended in the order of the Child enumeration, as they are
        // later fetched by index.
        root->appendChildNode(makeNode(areaGeometry, new QSGVertexColorMaterial));
        root->appendChildNode(makeFlatNode(Qt::transparent));
        root->appendChildNode(makeFlatNode(withAlpha(Qt::white, 0.2)));
        root->appendChildNode(makeFlatNode(Qt::red));
        // New nodes are empty, so the curve has to be filled in even if nothing changed since an
        // earlier root was built.
        m_curveDirty = true;
    }
    const auto child = [root](Child c) { return static_cast<QSGGeometryNode*>(root->childAtIndex(c)); };
    const double w = width();
    const double h = height();

    if (m_curveDirty) {
        m_curveDirty = false;
        const QColor modeColour = colour(m_mode);
        const double base = TrackLogProfileGeometry::baseline(m_mode, h);
        const TrackLogProfileGeometry::Vertices shapes = TrackLogProfileGeometry::vertices(
            TrackLogProfileGeometry::curve(m_points, m_totalDistance, m_mode, QSizeF(w, h)), base, lineWidth);

        // The area's gradient runs from 0.3 opacity at the top edge to 0.05 at the bottom;
        // it is linear in y, so colours per vertex give it exactly.
        QSGGeometry* area = child(areaNode)->geometry();
        area->allocate(int(shapes.area.size()));
        QSGGeometry::ColoredPoint2D* av = area->vertexDataAsColoredPoint2D();
        for (size_t i = 0; i < shapes.area.size(); ++i) {
            const QPointF& p = shapes.area[i];
            // At height 200 a vertex at y = 100 gets 0.3 - 0.125 = 0.175, which rounds to an alpha
            // byte of 45; a full red channel of 255 is then stored as 45.
            const double alpha = h > 0 ? 0.3 + (0.05 - 0.3) * std::clamp(p.y() / h, 0.0, 1.0) : 0.3;
            // The vertex colour material takes premultiplied colours.
            const auto a = uchar(std::lround(alpha * 255));
            av[i].set(float(p.x()), float(p.y()), uchar(modeColour.red() * a / 255),
                uchar(modeColour.green() * a / 255), uchar(modeColour.blue() * a / 255), a);
        }
        child(areaNode)->markDirty(QSGNode::DirtyGeometry);

        QSGGeometryNode* lineNodeItem = child(lineNode);
        QSGGeometry* line = lineNodeItem->geometry();
        line->allocate(int(shapes.line.size()));
        QSGGeometry::Point2D* lv = line->vertexDataAsPoint2D();
        for (size_t i = 0; i < shapes.line.size(); ++i)
            lv[i].set(float(shapes.line[i].x()), float(shapes.line[i].y()));
        static_cast<QSGFlatColorMaterial*>(lineNodeItem->material())->setColor(withAlpha(modeColour, 0.8));
        // The colour may have changed with the mode, so the material is marked along with the
        // geometry.
        lineNodeItem->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);

        const bool lean = m_mode == TrackLogProfileMode::lean;
        // One pixel high and centred on the baseline: 99.5 to 100.5 at height 200. Other modes
        // pass an empty rectangle, which removes a line left from lean mode.
        setRect(child(zeroLineNode), lean ? QRectF(0, h / 2 - 0.5, w, 1) : QRectF());
    }
    // Outside the dirty block, because a new current distance does not mark the curve dirty.
    setRect(child(cursorNode), hasCursor() ? QRectF(cursorX(), 0, cursorWidth, h) : QRectF());
    return root;
}

void TrackLogProfileView::report(double x)
{
    emit distanceTapped(distanceAt(x, width(), m_totalDistance));
}

void TrackLogProfileView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this item the receiver of the moves and the release that follow.
    event->accept();
    report(event->position().x());
}

void TrackLogProfileView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    report(event->position().x());
}

void TrackLogProfileView::mouseReleaseEvent(QMouseEvent* event)
{
    // Nothing is reported here; the distance from the last press or move stands.
    event->accept();
}

} // namespace wl
