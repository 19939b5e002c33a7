#include "screens/map/MapVectorLayer.h"

#include "screens/map/MapLineStrip.h"
#include "screens/map/PolylineSimplifier.h"

#include <QHashFunctions>
#include <QPainter>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace wl {

namespace {

// Simplifying to half a pixel at the nearest whole zoom keeps the drawn line within one
// pixel of the true one at every zoom that rounds to it (at most √2 times larger).
constexpr double simplifyTolerance = 0.5;
constexpr double markerRing = 2;
constexpr double dotOversampling = 2;

int wholeZoomFor(double zoom)
{
    return std::clamp(static_cast<int>(std::lround(zoom)), 0, static_cast<int>(MapCamera::maximumZoom));
}

// The screen position of the world's top-left corner (the copy nearest the centre).
QPointF worldOrigin(const MapCamera& camera)
{
    const QPointF centre = webMercator::project(camera.centre());
    return { camera.viewport().width() / 2.0 - centre.x() * camera.worldSize(),
        camera.viewport().height() / 2.0 - centre.y() * camera.worldSize() };
}

// One chunk of a line or one cell of markers: its triangles (built when it first comes into
// view at the current zoom) under a translation that follows the camera.
class PieceNode : public QSGTransformNode {
public:
    bool isSubtreeBlocked() const override { return m_hidden; }
    void setHidden(bool hidden)
    {
        if (hidden == m_hidden)
            return;
        m_hidden = hidden;
        markDirty(DirtySubtreeBlocked);
    }
    void setOffset(QPointF offset)
    {
        if (offset == m_offset)
            return;
        m_offset = offset;
        QMatrix4x4 matrix;
        matrix.translate(static_cast<float>(offset.x()), static_cast<float>(offset.y()));
        setMatrix(matrix);
    }

    // Camera-zoom world pixels: the piece's padded bounds, the point its vertices are
    // relative to, and the x that decides which copy of the world it is drawn in.
    QRectF bounds;
    QPointF anchor;
    double copyX = 0;
    bool built = false;
    // A cell's markers whose dots are built so far (the first ones of `markers`).
    std::size_t builtMarkers = 0;
    // What it is made of: a line's chunk, or a cell's markers.
    std::size_t line = 0;
    std::size_t part = 0;
    std::size_t chunk = 0;
    const MapVectorLayer::DotCell* cell = nullptr;

private:
    bool m_hidden = false;
    QPointF m_offset { std::numeric_limits<double>::quiet_NaN(), 0 };
};

class GroupNode : public QSGNode {
public:
    std::uint64_t generation = 0;
    // The layout the markers' pieces were made from (their cells point into it).
    std::shared_ptr<const MapVectorLayer::DotLayout> layout;
    double zoom = std::numeric_limits<double>::quiet_NaN();
    int wholeZoom = 0;
    std::vector<PieceNode*> pieces;

    void clear()
    {
        while (QSGNode* child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
        pieces.clear();
    }
};

// Dot key: the colour (ARGB) and the radius in hundredths of a pixel.
using DotLook = std::pair<QRgb, int>;

DotLook dotLook(const MapMarker& marker)
{
    return { marker.colour.rgba(), static_cast<int>(std::lround(marker.radius * 100.0)) };
}

// Owns the dot textures, which live on the render thread with the nodes that use them.
class VectorRootNode : public QSGNode {
public:
    ~VectorRootNode() override
    {
        for (auto& [look, texture] : dotTextures)
            delete texture;
    }
    GroupNode* lines = nullptr;
    GroupNode* markers = nullptr;
    std::map<DotLook, QSGTexture*> dotTextures;
};

QSGGeometryNode* stripNode(const std::vector<QPointF>& vertices, const QColor& colour)
{
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), static_cast<int>(vertices.size()));
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::Point2D* data = geometry->vertexDataAsPoint2D();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        data[i].set(static_cast<float>(vertices[i].x()), static_cast<float>(vertices[i].y()));
    auto* node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    auto* material = new QSGFlatColorMaterial;
    material->setColor(colour);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// A marker dot as a picture: a white ring around a disc of the marker's colour, drawn at twice
// the size it is shown at so it stays round when the scene graph scales it.
QImage dotImage(const QColor& colour, double radius)
{
    const double outer = radius + markerRing;
    const int side = static_cast<int>(std::ceil(outer * 2.0 * dotOversampling));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(side / 2.0, side / 2.0);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, outer * dotOversampling, outer * dotOversampling);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius * dotOversampling, radius * dotOversampling);
    return image;
}

// Dots of one look in one cell: two triangles each, all with one texture.
QSGGeometryNode* dotsNode(const std::vector<QPointF>& centres, double outer, QSGTexture* texture)
{
    auto* geometry
        = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), static_cast<int>(centres.size() * 6));
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::TexturedPoint2D* v = geometry->vertexDataAsTexturedPoint2D();
    for (const QPointF& c : centres) {
        const auto left = static_cast<float>(c.x() - outer);
        const auto right = static_cast<float>(c.x() + outer);
        const auto top = static_cast<float>(c.y() - outer);
        const auto bottom = static_cast<float>(c.y() + outer);
        (v++)->set(left, top, 0, 0);
        (v++)->set(right, top, 1, 0);
        (v++)->set(left, bottom, 0, 1);
        (v++)->set(left, bottom, 0, 1);
        (v++)->set(right, top, 1, 0);
        (v++)->set(right, bottom, 1, 1);
    }
    auto* node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    auto* material = new QSGTextureMaterial;
    material->setTexture(texture);
    material->setFiltering(QSGTexture::Linear);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

} // namespace

MapVectorLayer::PreparedLines MapVectorLayer::prepareLines(
    std::vector<MapLine> lines, int fromZoom, int toZoom, const std::function<void()>& checkpoint)
{
    PreparedLines prepared;
    for (MapLine& line : lines) {
        if (checkpoint)
            checkpoint();
        PreparedLine ready;
        ready.colour = line.colour;
        ready.width = line.width;
        // A line is cut at its points without a position; each part is placed on the world
        // once, whatever zoom it is drawn at.
        std::vector<QPointF> part;
        const auto finishPart = [&] {
            if (!part.empty())
                ready.parts.push_back(std::move(part));
            part = {};
        };
        part.reserve(line.points.size());
        for (const GeoPoint& point : line.points) {
            if (!isValidGeoPoint(point)) {
                finishPart();
                continue;
            }
            QPointF p = webMercator::project(point);
            // Keep the line continuous across the 180° meridian instead of jumping back.
            if (!part.empty())
                p.rx() -= std::round(p.x() - part.back().x());
            part.push_back(p);
        }
        finishPart();
        if (ready.parts.empty())
            continue;
        for (int zoom = fromZoom; zoom <= toZoom; ++zoom) {
            if (checkpoint)
                checkpoint();
            chunksAt(ready, zoom);
        }
        prepared.push_back(std::move(ready));
    }
    return prepared;
}

void MapVectorLayer::setLines(std::vector<MapLine> lines)
{
    setPreparedLines(prepareLines(std::move(lines)));
}

void MapVectorLayer::setPreparedLines(PreparedLines lines)
{
    m_lines = std::move(lines);
    ++m_lineGeneration;
}

void MapVectorLayer::setMarkers(SharedBlockList<MapMarker> markers)
{
    markers.eraseOwnIf([](const MapMarker& marker) { return !isValidGeoPoint(marker.position); });
    markers.changeOwn([](MapMarker& marker) {
        if (std::isnan(marker.world.x()))
            marker.world = webMercator::project(marker.position);
    });
    m_markers = std::make_shared<const SharedBlockList<MapMarker>>(std::move(markers));
    ++m_markerGeneration;
    m_dotLayout.reset();
}

const std::vector<std::vector<MapLineChunk>>& MapVectorLayer::chunksAt(PreparedLine& line, int zoom)
{
    auto found = line.chunks.find(zoom);
    if (found != line.chunks.end())
        return found->second;
    // The world's side is a power of two: the points scale exactly.
    const double size = MapCamera::tileSize * std::exp2(zoom);
    std::vector<std::vector<MapLineChunk>> parts;
    std::vector<QPointF> world;
    std::vector<QPointF> kept;
    for (const std::vector<QPointF>& part : line.parts) {
        world.resize(part.size());
        for (std::size_t i = 0; i < part.size(); ++i)
            world[i] = part[i] * size;
        const std::vector<std::uint32_t> indices = simplifyPolyline(world, simplifyTolerance);
        kept.clear();
        kept.reserve(indices.size());
        for (const std::uint32_t index : indices)
            kept.push_back(world[index]);
        parts.push_back(chunkPolyline(kept, chunkPoints, chunkExtent));
    }
    return line.chunks.emplace(zoom, std::move(parts)).first->second;
}

void MapVectorLayer::rebuildLineNodes(QSGNode* parent, const MapCamera& camera)
{
    auto* group = static_cast<GroupNode*>(parent);
    group->clear();
    group->generation = m_lineGeneration;
    group->zoom = camera.zoom();
    group->wholeZoom = wholeZoomFor(camera.zoom());
    const double scale = camera.worldSize() / (MapCamera::tileSize * std::exp2(group->wholeZoom));
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        PreparedLine& line = m_lines[l];
        const std::vector<std::vector<MapLineChunk>>& parts = chunksAt(line, group->wholeZoom);
        const double pad = line.width;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (parts[p].empty() || parts[p].front().points.empty())
                continue;
            // One copy of the world per part, the one that brings its start nearest the centre,
            // so a part is never torn apart between two copies.
            const double copyX = parts[p].front().points.front().x() * scale;
            for (std::size_t c = 0; c < parts[p].size(); ++c) {
                const MapLineChunk& chunk = parts[p][c];
                auto* piece = new PieceNode;
                const QRectF bounds(chunk.bounds.topLeft() * scale, chunk.bounds.bottomRight() * scale);
                piece->bounds = bounds.adjusted(-pad, -pad, pad, pad);
                piece->anchor = chunk.points.front() * scale;
                piece->copyX = copyX;
                piece->line = l;
                piece->part = p;
                piece->chunk = c;
                group->appendChildNode(piece);
                group->pieces.push_back(piece);
            }
        }
    }
}

std::vector<std::size_t> MapVectorLayer::uncoveredDots(const SharedBlockList<MapMarker>& markers, double worldSize)
{
    // Key: the look and the square of the dot's radius its centre lies in.
    struct Square {
        QRgb colour;
        int radius;
        long long x;
        long long y;
        bool operator==(const Square&) const = default;
    };
    struct SquareHash {
        std::size_t operator()(const Square& s) const noexcept
        {
            return qHashMulti(0, s.colour, s.radius, s.x, s.y);
        }
    };
    std::unordered_set<Square, SquareHash> taken;
    taken.reserve(markers.size());
    std::vector<std::size_t> kept;
    kept.reserve(markers.size());
    // The last listed lies on top, so it is the one each square keeps.
    for (std::size_t i = markers.size(); i-- > 0;) {
        const MapMarker& marker = markers[i];
        const QPointF p = marker.world * worldSize;
        const double side = std::max(marker.radius, 0.5);
        const auto [look, radius] = dotLook(marker);
        if (taken.insert({ look, radius, static_cast<long long>(std::floor(p.x() / side)),
                             static_cast<long long>(std::floor(p.y() / side)) })
                .second)
            kept.push_back(i);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

MapVectorLayer::DotLayout MapVectorLayer::layOutDots(const SharedBlockList<MapMarker>& markers, double worldSize,
    std::uint64_t generation, const std::function<void()>& checkpoint)
{
    DotLayout layout;
    layout.generation = generation;
    layout.worldSize = worldSize;
    if (checkpoint)
        checkpoint();
    // Cells small enough for single-precision vertices and for leaving out what is not in view,
    // and at low zoom a few per world so markers on either side of the 180° meridian each
    // find their copy.
    const double cell = std::min(chunkExtent, worldSize / 4.0);
    std::map<std::pair<long long, long long>, std::size_t> cells;
    std::size_t done = 0;
    for (const std::size_t i : uncoveredDots(markers, worldSize)) {
        if (checkpoint && ++done % 4096 == 0)
            checkpoint();
        const QPointF p = markers[i].world * worldSize;
        const std::pair<long long, long long> key { static_cast<long long>(std::floor(p.x() / cell)),
            static_cast<long long>(std::floor(p.y() / cell)) };
        const auto [at, added] = cells.try_emplace(key, layout.cells.size());
        if (added) {
            DotCell made;
            made.anchor = QPointF(static_cast<double>(key.first) * cell, static_cast<double>(key.second) * cell);
            made.square = QRectF(made.anchor, QSizeF(cell, cell));
            made.centres = QRectF(p, QSizeF(0, 0));
            layout.cells.push_back(std::move(made));
        }
        DotCell& into = layout.cells[at->second];
        // (A rectangle of no size is null to QRectF's union: the corners are kept by hand.)
        into.centres.setCoords(std::min(into.centres.left(), p.x()), std::min(into.centres.top(), p.y()),
            std::max(into.centres.right(), p.x()), std::max(into.centres.bottom(), p.y()));
        into.pad = std::max(into.pad, markers[i].radius + markerRing);
        into.markers.push_back(i);
    }
    return layout;
}

void MapVectorLayer::setDotLayout(std::shared_ptr<const DotLayout> layout)
{
    if (layout && layout->generation == m_markerGeneration)
        m_dotLayout = std::move(layout);
}

void MapVectorLayer::rebuildMarkerNodes(QSGNode* parent, const MapCamera& camera)
{
    auto* group = static_cast<GroupNode*>(parent);
    group->clear();
    group->generation = m_markerGeneration;
    group->zoom = camera.zoom();
    const double size = camera.worldSize();
    const bool current = m_dotLayout && m_dotLayout->generation == m_markerGeneration;
    if (!current || m_dotLayout->worldSize != size) {
        if (m_markers->size() < dotsLaidOutAside)
            m_dotLayout = std::make_shared<const DotLayout>(layOutDots(*m_markers, size, m_markerGeneration));
        else
            m_wantedDotLayout = size;
    }
    group->layout = m_dotLayout && m_dotLayout->generation == m_markerGeneration ? m_dotLayout : nullptr;
    if (!group->layout)
        return;
    // A layout made for another zoom (while the one for this zoom is made aside) is drawn at
    // this one: the cells and the dots' centres scale, the dots keep their size.
    const double ratio = size / group->layout->worldSize;
    for (const DotCell& cell : group->layout->cells) {
        auto* piece = new PieceNode;
        piece->anchor = cell.anchor * ratio;
        const QRectF centres(cell.centres.topLeft() * ratio, cell.centres.bottomRight() * ratio);
        piece->bounds = QRectF(cell.square.topLeft() * ratio, cell.square.bottomRight() * ratio)
                            .united(centres.adjusted(-cell.pad, -cell.pad, cell.pad, cell.pad));
        piece->copyX = piece->anchor.x() + cell.square.width() * ratio / 2.0;
        piece->cell = &cell;
        group->appendChildNode(piece);
        group->pieces.push_back(piece);
    }
}

QSGNode* MapVectorLayer::updateNode(QSGNode* old, const MapCamera& camera, QQuickWindow* window)
{
    auto* root = static_cast<VectorRootNode*>(old);
    if (!root) {
        root = new VectorRootNode;
        root->lines = new GroupNode;
        root->markers = new GroupNode;
        root->appendChildNode(root->lines);
        root->appendChildNode(root->markers);
    }
    if (root->lines->generation != m_lineGeneration || root->lines->zoom != camera.zoom())
        rebuildLineNodes(root->lines, camera);
    m_wantedDotLayout.reset();
    if (root->markers->generation != m_markerGeneration || root->markers->zoom != camera.zoom()
        || root->markers->layout != m_dotLayout)
        rebuildMarkerNodes(root->markers, camera);
    else if (m_dotLayout && m_dotLayout->worldSize != camera.worldSize())
        m_wantedDotLayout = camera.worldSize();

    const double size = camera.worldSize();
    const QPointF origin = worldOrigin(camera);
    // A turned view needs what lies in its bounding box on the unturned map.
    const QSizeF covered = camera.coveredSize();
    const QRectF view(QPointF((camera.viewport().width() - covered.width()) / 2.0,
                          (camera.viewport().height() - covered.height()) / 2.0),
        covered);
    const double scale = size / (MapCamera::tileSize * std::exp2(root->lines->wholeZoom));
    const auto place = [&](PieceNode* piece) {
        const double shift = -std::round((origin.x() + piece->copyX - camera.viewport().width() / 2.0) / size) * size;
        const QPointF offset = origin + QPointF(shift, 0);
        const bool visible = piece->bounds.translated(offset).intersects(view);
        if (visible)
            piece->setOffset(offset + piece->anchor);
        piece->setHidden(!visible);
        return visible && !piece->built;
    };
    for (PieceNode* piece : root->lines->pieces) {
        if (!place(piece))
            continue;
        piece->built = true;
        const PreparedLine& line = m_lines[piece->line];
        const MapLineChunk& chunk = line.chunks.at(root->lines->wholeZoom)[piece->part][piece->chunk];
        piece->appendChildNode(stripNode(lineStrip(chunk.points, scale, piece->anchor, line.width), line.colour));
    }
    std::size_t dotsLeft = dotsPerUpdate;
    m_dotsPending = false;
    for (PieceNode* piece : root->markers->pieces) {
        if (!place(piece))
            continue;
        if (dotsLeft == 0) {
            m_dotsPending = true;
            continue;
        }
        const std::vector<std::size_t>& markers = piece->cell->markers;
        const std::size_t from = piece->builtMarkers;
        const std::size_t to = std::min(markers.size(), from + dotsLeft);
        dotsLeft -= to - from;
        piece->builtMarkers = to;
        piece->built = to == markers.size();
        m_dotsPending = m_dotsPending || !piece->built;
        std::map<DotLook, std::vector<QPointF>> byLook;
        for (std::size_t k = from; k < to; ++k) {
            const MapMarker& marker = (*m_markers)[markers[k]];
            byLook[dotLook(marker)].push_back(marker.world * size - piece->anchor);
        }
        for (const auto& [look, centres] : byLook) {
            QSGTexture*& texture = root->dotTextures[look];
            const QColor colour = QColor::fromRgba(look.first);
            const double radius = look.second / 100.0;
            if (!texture && window) {
                texture = window->createTextureFromImage(dotImage(colour, radius));
            }
            if (texture)
                piece->appendChildNode(dotsNode(centres, radius + markerRing, texture));
        }
    }
    return root;
}

} // namespace wl
