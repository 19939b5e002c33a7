#pragma once

#include "vehicles/usd/UsdLayer.h"

#include <string_view>

namespace wl::usd {

// Reads the text form of a model layer ("#usda 1.0"): prims with their specifier, type and
// metadata, attributes with default values or time samples (the first sample is kept),
// relationships and connections, primvar interpolation, variant sets (their prims are
// skipped) and the layer's "upAxis". Throws UsdReadError naming the line of the first fault;
// nesting is capped so that a crafted file cannot exhaust the stack.
class UsdaParser {
public:
    static UsdLayer parse(std::string_view text);
};

} // namespace wl::usd
