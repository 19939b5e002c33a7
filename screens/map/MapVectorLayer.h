#pragma once

#include "screens/map/MapCamera.h"
#include "screens/map/MapLine.h"
#include "screens/map/MapLineChunks.h"
#include "screens/map/SharedBlockList.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQuickWindow;
class QSGNode;

namespace wl {

// The lines and marker dots of a MapCanvas as scene-graph geometry that outlives a frame.
//
// Each line is simplified once per whole zoom level and cut into chunks (world pixels at that
// level); each chunk's triangles are built once per camera zoom, relative to the chunk's first
// point, under a transform node. A pan then only moves those transform nodes and hides the
// chunks outside the view; a zoom change rebuilds the triangles of the chunks it shows. The
// marker dots are kept the same way, grouped in square cells of the world, each dot one
// textured square (thousands of many-sided discs cost a software rasteriser dearly).
//
// The layer's data lives on the GUI thread; `updateNode` runs while the scene graph
// synchronises (the GUI thread waits), and the nodes it returns belong to the scene graph.
class MapVectorLayer {
public:
    static constexpr std::size_t chunkPoints = 1024;
    static constexpr double chunkExtent = 2048;
    // A view full of dots (tens of thousands of points) is built over several frames, this
    // many dots a frame, so that no frame holds up the window for long.
    static constexpr std::size_t dotsPerUpdate = 4000;
    // From this many markers on, which dots are drawn and the cells they are drawn in (see
    // uncoveredDots) are worked out on the thread pool (see wantedDotLayout): until that is
    // done for the camera's zoom, the dots are drawn as laid out for an earlier zoom, none
    // before the first.
    static constexpr std::size_t dotsLaidOutAside = 5000;

    // The dots drawn of one generation of markers on a world of `worldSize` pixels, grouped in
    // square cells of the world.
    struct DotCell {
        QPointF anchor; // the cell's top-left corner
        QRectF square; // the cell
        QRectF centres; // around the dots' centres
        double pad = 0; // the largest dot's outer radius
        std::vector<std::size_t> markers;
    };
    struct DotLayout {
        std::uint64_t generation = 0;
        double worldSize = 0;
        std::vector<DotCell> cells;
    };
    // Lays the dots of `markers` out; `checkpoint` is called now and then and may throw to
    // stop. Safe on any thread.
    static DotLayout layOutDots(const SharedBlockList<MapMarker>& markers, double worldSize,
        std::uint64_t generation, const std::function<void()>& checkpoint = {});

    // Lines made ready to draw: cut at their gaps and placed on the web-mercator world of
    // side 1, with their vertices at some whole zoom levels worked out beforehand.
    struct PreparedLine {
        // Each part's points on the world of side 1, kept continuous across the 180° meridian.
        std::vector<std::vector<QPointF>> parts;
        QColor colour;
        double width = 4;
        // Per whole zoom level: each part's simplified vertices, in chunks.
        std::map<int, std::vector<std::vector<MapLineChunk>>> chunks;
    };
    using PreparedLines = std::vector<PreparedLine>;

    // Makes `lines` ready to draw, with their vertices at the whole zoom levels from
    // `fromZoom` to `toZoom` (none when `fromZoom` is larger); `checkpoint` is called between
    // steps and may throw to stop. Safe on any thread: a track of hundreds of thousands of
    // points is made ready on the work pool.
    static PreparedLines prepareLines(std::vector<MapLine> lines, int fromZoom = 1, int toZoom = 0,
        const std::function<void()>& checkpoint = {});
    void setLines(std::vector<MapLine> lines);
    void setPreparedLines(PreparedLines lines);
    // Markers without a valid position are left out, and the rest placed on the world, except
    // those of a shared block: whoever made it did both.
    void setMarkers(SharedBlockList<MapMarker> markers);
    bool isEmpty() const { return m_lines.empty() && m_markers->empty(); }
    // Each grows by one whenever the lines (or the markers) are set anew, and only then.
    std::uint64_t lineGeneration() const { return m_lineGeneration; }
    std::uint64_t markerGeneration() const { return m_markerGeneration; }

    // Brings the subtree made by an earlier call (or none) up to date for the camera; the
    // window makes the dots' textures.
    QSGNode* updateNode(QSGNode* old, const MapCamera& camera, QQuickWindow* window);
    // Whether the last update left dots in view to build in a later one.
    bool hasDotsToBuild() const { return m_dotsPending; }
    // The world size the last update wanted the dots laid out for, aside; none when the layout
    // it drew from was the one for its camera.
    std::optional<double> wantedDotLayout() const { return m_wantedDotLayout; }
    // Takes a layout made aside (dropped unless it is of the markers now set).
    void setDotLayout(std::shared_ptr<const DotLayout> layout);
    // The markers now set, shared with whoever lays their dots out aside.
    std::shared_ptr<const SharedBlockList<MapMarker>> markers() const { return m_markers; }
    // The markers whose dots are drawn on a world of `worldSize` pixels, in their order. Of the
    // dots of one look (colour and radius) whose centres lie in one square of the dot's radius,
    // only the last listed, which lies on top, is drawn: the others would hardly show beneath
    // it, and a view of tens of thousands of points packed together costs every frame no more
    // than the dots that can be told apart.
    static std::vector<std::size_t> uncoveredDots(const SharedBlockList<MapMarker>& markers, double worldSize);

private:
    static const std::vector<std::vector<MapLineChunk>>& chunksAt(PreparedLine& line, int zoom);
    void rebuildLineNodes(QSGNode* parent, const MapCamera& camera);
    void rebuildMarkerNodes(QSGNode* parent, const MapCamera& camera);

    std::vector<PreparedLine> m_lines;
    std::shared_ptr<const SharedBlockList<MapMarker>> m_markers = std::make_shared<SharedBlockList<MapMarker>>();
    // The last layout of the dots, made here or aside, and the world size one is wanted for.
    std::shared_ptr<const DotLayout> m_dotLayout;
    std::optional<double> m_wantedDotLayout;
    std::uint64_t m_lineGeneration = 1;
    std::uint64_t m_markerGeneration = 1;
    bool m_dotsPending = false;
};

} // namespace wl
