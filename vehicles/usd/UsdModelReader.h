#pragma once

#include "vehicles/usd/UsdLayer.h"
#include "vehicles/usd/VehicleModel.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace wl::usd {

// Opens a 3D model file: a package (USDZ, whose first entry is the root layer), a binary
// layer (USDC) or a text layer (USDA), told apart by their first bytes, not their names.
// Textures come from the package, or from the layer's own folder and below it for a loose
// layer; an asset path that leads outside is not followed. Throws UsdReadError with a text
// for the user.
class UsdModelReader {
public:
    // `cancelled`, when given, is looked at while the file is read: once it is set the read
    // stops and CancelledError is thrown.
    static VehicleModel load(const QString& filePath, const std::atomic_bool* cancelled = nullptr);
    // The same for a file's bytes; `folder` is where a loose layer's textures lie (empty:
    // none are read).
    static VehicleModel loadBytes(const QByteArray& bytes, const QString& folder);
    // The root layer alone (for a package: its first entry).
    static UsdLayer readLayer(const QByteArray& bytes);
};

} // namespace wl::usd
