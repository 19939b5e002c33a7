/*
 * Hashes a preview route point by folding its fields into one running seed.
 */
#include "model/GPXPreviewRoutePoint.h"

namespace wl {

namespace {
size_t combineOptional(QtPrivate::QHashCombine& combine, size_t seed, const std::optional<QString>& text)
{
    // Presence goes in before the text, so an absent text and an empty one feed the hash
    // differently.
    seed = combine(seed, text.has_value() ? 1 : 0);
    if (text)
        seed = combine(seed, *text);
    return seed;
}
} // namespace

// A field may be mixed in here only if operator== compares it too; otherwise equal points could
// hash differently.
size_t qHash(const GPXPreviewRoutePoint& point, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, point.coordinate);
    seed = combineOptional(combine, seed, point.name);
    seed = combine(seed, point.isViaPoint);
    seed = combineOptional(combine, seed, point.routingMode);
    seed = combineOptional(combine, seed, point.adventurousLevel);
    seed = combine(seed, point.isScenic);
    seed = combine(seed, point.isPopular);
    seed = combine(seed, point.isHills);
    return seed;
}

} // namespace wl
