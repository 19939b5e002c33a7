#pragma once

namespace wl {

// Registers the pictures compiled into this library (":/wl/symbols", ":/wl/icons");
// safe to call from any thread, any number of times.
void ensureSymbolResourcesRegistered();

} // namespace wl
