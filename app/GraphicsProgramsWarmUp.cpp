#include "app/GraphicsProgramsWarmUp.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGSimpleTextureNode>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>

#include <memory>

namespace wl {

namespace {

// A texture the node that draws it deletes with itself.
class OwnedTextureNode : public QSGGeometryNode {
public:
    OwnedTextureNode(QSGTexture* texture, int vertexCount, QSGGeometry::DrawingMode mode)
        : m_texture(texture)
        , m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), vertexCount)
    {
        m_geometry.setDrawingMode(mode);
        // Every vertex at the item's corner: nothing to see, the same program and state as a
        // mesh of that size.
        QSGGeometry::TexturedPoint2D* vertices = m_geometry.vertexDataAsTexturedPoint2D();
        for (int i = 0; i < vertexCount; ++i)
            vertices[i].set(float(i % 2), float((i / 2) % 2), float(i % 2), float((i / 2) % 2));
        setGeometry(&m_geometry);
        m_material.setTexture(m_texture.get());
        m_material.setFiltering(QSGTexture::Linear);
        setMaterial(&m_material);
    }

private:
    std::unique_ptr<QSGTexture> m_texture;
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
};

QImage filled(QImage::Format format, QColor colour, int side = 4)
{
    QImage image(side, side, format);
    image.fill(colour);
    return image;
}

QSGSimpleTextureNode* pictureNode(QQuickWindow* window, const QImage& image, const QRectF& at)
{
    auto* node = new QSGSimpleTextureNode;
    node->setTexture(window->createTextureFromImage(image));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(at);
    return node;
}

} // namespace

GraphicsProgramsWarmUp::GraphicsProgramsWarmUp(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QSGNode* GraphicsProgramsWarmUp::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (old || !window())
        return old;
    auto* root = new QSGNode;
    const QImage clear = filled(QImage::Format_ARGB32_Premultiplied, QColor(0, 122, 255, 128));
    // Small quads of one texture kind are merged into one batch, as a few markers are.
    root->appendChildNode(pictureNode(window(), clear, { 0, 0, 2, 2 }));
    root->appendChildNode(pictureNode(window(), clear, { 2, 0, 2, 2 }));
    root->appendChildNode(pictureNode(window(), filled(QImage::Format_RGB32, Qt::white), { 4, 0, 2, 2 }));
    // The same with pictures whose sides are no power of two (a list's pictures, a busy
    // indicator's), which the driver samples with programs of their own.
    const QImage odd = filled(QImage::Format_ARGB32_Premultiplied, QColor(0, 122, 255, 128), 5);
    root->appendChildNode(pictureNode(window(), odd, { 6, 0, 2, 2 }));
    root->appendChildNode(pictureNode(window(), odd, { 8, 0, 2, 2 }));
    root->appendChildNode(pictureNode(window(), filled(QImage::Format_RGB32, Qt::white, 5), { 10, 0, 2, 2 }));
    // A mesh past the batch renderer's merge limit is drawn alone, with the programs' other
    // variant.
    root->appendChildNode(
        new OwnedTextureNode(window()->createTextureFromImage(clear), 6 * 400, QSGGeometry::DrawTriangleStrip));
    // A few separate triangles of one texture, small enough to go into a merged batch, as a
    // map's dots are.
    root->appendChildNode(new OwnedTextureNode(window()->createTextureFromImage(clear), 6, QSGGeometry::DrawTriangles));
    root->appendChildNode(new OwnedTextureNode(window()->createTextureFromImage(odd), 6, QSGGeometry::DrawTriangles));
    // A long line drawn alone, as a route's or track's line is.
    auto* line = new QSGGeometryNode;
    auto* strip = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 2000);
    strip->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::Point2D* points = strip->vertexDataAsPoint2D();
    for (int i = 0; i < strip->vertexCount(); ++i)
        points[i].set(float(i % 2), 0);
    line->setGeometry(strip);
    line->setFlag(QSGNode::OwnsGeometry);
    auto* lineColour = new QSGFlatColorMaterial;
    lineColour->setColor(QColor(0, 122, 255, 200));
    line->setMaterial(lineColour);
    line->setFlag(QSGNode::OwnsMaterial);
    root->appendChildNode(line);
    auto* coloured = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 3);
    QSGGeometry::ColoredPoint2D* corners = geometry->vertexDataAsColoredPoint2D();
    corners[0].set(0, 0, 0, 0, 0, 255);
    corners[1].set(2, 0, 0, 0, 0, 255);
    corners[2].set(0, 2, 0, 0, 0, 255);
    coloured->setGeometry(geometry);
    coloured->setFlag(QSGNode::OwnsGeometry);
    coloured->setMaterial(new QSGVertexColorMaterial);
    coloured->setFlag(QSGNode::OwnsMaterial);
    root->appendChildNode(coloured);
    return root;
}

} // namespace wl
