#include "screens/map/MapLineStrip.h"

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

// cos(60°): a joint turning by more than 120° gets a bevel instead of a mitre, whose length
// would grow without bound as the turn nears 180°.
constexpr double sharpestMitre = 0.5;

QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

QPointF normalOf(QPointF direction)
{
    return { -direction.y(), direction.x() };
}

} // namespace

std::vector<QPointF> lineStrip(std::span<const QPointF> points, double scale, QPointF anchor, double width)
{
    const double half = width / 2.0;
    // Drawn positions, without points that coincide with the one before.
    std::vector<QPointF> drawn;
    drawn.reserve(points.size());
    for (const QPointF& point : points) {
        const QPointF p = point * scale - anchor;
        if (drawn.empty() || std::hypot(p.x() - drawn.back().x(), p.y() - drawn.back().y()) > 1e-9)
            drawn.push_back(p);
    }
    std::vector<QPointF> out;
    if (drawn.empty())
        return out;
    if (drawn.size() == 1) {
        // A lone point is a square as wide as the line.
        const QPointF c = drawn.front();
        out = { c + QPointF(-half, -half), c + QPointF(half, -half), c + QPointF(-half, half), c + QPointF(half, half) };
        return out;
    }
    out.reserve(drawn.size() * 2 + 8);
    const auto pair = [&](QPointF p, QPointF offset) {
        out.push_back(p + offset);
        out.push_back(p - offset);
    };
    pair(drawn.front(), normalOf(unit(drawn[1] - drawn[0])) * half);
    for (std::size_t i = 1; i + 1 < drawn.size(); ++i) {
        const QPointF toHere = drawn[i] - drawn[i - 1];
        const QPointF onward = drawn[i + 1] - drawn[i];
        const QPointF before = unit(toHere);
        const QPointF after = unit(onward);
        const QPointF mitre = unit(normalOf(before) + normalOf(after));
        const double cosine = mitre.x() * normalOf(before).x() + mitre.y() * normalOf(before).y();
        // How far the mitre's corners reach along the segments; beyond half of the shorter
        // one they would cross the corners of the next joint and fold the strip over itself.
        const double reach = cosine > 0 ? half * std::sqrt(std::max(0.0, 1.0 - cosine * cosine)) / cosine : 0;
        const double shorter = std::min(std::hypot(toHere.x(), toHere.y()), std::hypot(onward.x(), onward.y()));
        if (cosine >= sharpestMitre && reach <= shorter / 2.0) {
            pair(drawn[i], mitre * (half / cosine));
        } else {
            pair(drawn[i], normalOf(before) * half);
            pair(drawn[i], normalOf(after) * half);
        }
    }
    const std::size_t last = drawn.size() - 1;
    pair(drawn[last], normalOf(unit(drawn[last] - drawn[last - 1])) * half);
    return out;
}

} // namespace wl
