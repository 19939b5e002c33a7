#pragma once

#include <QtGlobal>

#include <span>

namespace wl {

// One of the navigator's built-in waypoint symbols under its three identities. Each
// identity occurs once in the catalogue, so any one determines the other two.
struct WaypointSymbol {
    qint64 code;
    // "IOP_SYM_" followed by an upper-case suffix; names the symbol's picture.
    const char* iopName;
    // The text GPX files and the rest of the application carry; matched exactly.
    const char16_t* displayName;
};

// The 197 symbols, ordered by code.
std::span<const WaypointSymbol> waypointSymbolCatalogue();

} // namespace wl
