#include "screens/map/MapFitRoom.h"

#include <algorithm>

namespace wl {

namespace {

// More covered rectangles than this are not looked at: the choices grow as 4^n.
constexpr std::size_t maximumCovered = 6;

bool isUseful(const QRectF& room, const QRectF& view)
{
    return room.width() >= view.width() / 4.0 && room.height() >= view.height() / 4.0;
}

// The room with `covered` kept out by moving the edge `side` (0 left, 1 top, 2 right,
// 3 bottom) past it.
QRectF without(QRectF room, const QRectF& covered, int side)
{
    if (!room.intersects(covered))
        return room;
    switch (side) {
    case 0:
        room.setLeft(std::max(room.left(), covered.right()));
        break;
    case 1:
        room.setTop(std::max(room.top(), covered.bottom()));
        break;
    case 2:
        room.setRight(std::min(room.right(), covered.left()));
        break;
    default:
        room.setBottom(std::min(room.bottom(), covered.top()));
        break;
    }
    return room;
}

} // namespace

QRectF fitRoom(const MapCamera& camera, const GeoRegion& region, const std::vector<QRectF>& covered)
{
    const QRectF view(QPointF(0, 0), camera.viewport());
    std::vector<QRectF> inView;
    for (const QRectF& rect : covered) {
        const QRectF part = rect.intersected(view);
        if (part.isEmpty())
            continue;
        // A rectangle that no edge can clear usefully is left out of the choice.
        bool clearable = false;
        for (int side = 0; side < 4 && !clearable; ++side)
            clearable = isUseful(without(view, part, side), view);
        if (clearable)
            inView.push_back(part);
    }
    // The largest ones count; they decide the room.
    std::sort(inView.begin(), inView.end(), [](const QRectF& a, const QRectF& b) {
        return a.width() * a.height() > b.width() * b.height();
    });
    if (inView.size() > maximumCovered)
        inView.resize(maximumCovered);

    QRectF best = view;
    double bestZoom = -1;
    std::size_t choices = 1;
    for (std::size_t i = 0; i < inView.size(); ++i)
        choices *= 4;
    for (std::size_t choice = 0; choice < choices; ++choice) {
        QRectF room = view;
        std::size_t sides = choice;
        for (const QRectF& rect : inView) {
            room = without(room, rect, static_cast<int>(sides % 4));
            sides /= 4;
        }
        if (!isUseful(room, view))
            continue;
        const std::optional<double> zoom = camera.zoomShowing(region, room.size());
        if (!zoom)
            return view;
        const bool larger = room.width() * room.height() > best.width() * best.height();
        if (bestZoom < 0 || *zoom > bestZoom + 1e-9 || (*zoom > bestZoom - 1e-9 && larger)) {
            bestZoom = *zoom;
            best = room;
        }
    }
    return best;
}

} // namespace wl
