#pragma once

#include "vehicles/usd/UsdLayer.h"

#include <QByteArray>

namespace wl::usd {

// Reads the binary form of a model layer (the "PXR-USDC" crate, versions 0.7.0 to 0.10.0):
// its table of contents, the token, string, field, field set, path and "SPECS" sections with
// their LZ4 blocks and integer coding, and the values a mesh and its materials need. Every
// count, offset and size taken from the file is checked against the file (and a decompressed
// size against what its compressed bytes can hold) before anything is allocated or read.
// Throws UsdReadError.
class UsdcCrateReader {
public:
    static UsdLayer read(const QByteArray& bytes);
};

} // namespace wl::usd
