#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace wl {

// Turns any picture into the package's 480 × 360 JPEG. Stateless; safe on any thread.
class POIPackageAssetEncoder {
public:
    static constexpr int width = 480;
    static constexpr int height = 360;
    static constexpr int jpegQuality = 82;

    POIPackageAssetEncoder() = delete;

    // The picture scaled to cover the whole frame, centred, with the overflow cut off
    // equally on both sides. Nothing when the file is no picture (after a log line) or the
    // JPEG cannot be made.
    static std::optional<QByteArray> encodeJPEG(const QUrl& sourceURL);
};

} // namespace wl
