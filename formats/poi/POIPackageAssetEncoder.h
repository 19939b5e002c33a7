#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// Turns any picture into the package's 480 × 360 JPEG. Stateless; safe on any thread.
class POIPackageAssetEncoder {
public:
    static constexpr int width = 480;
    static constexpr int height = 360;
    static constexpr int jpegQuality = 82;

    POIPackageAssetEncoder() = delete;

    // The picture (the bytes of the file at `sourcePath`) scaled to cover the whole frame,
    // centred, with the overflow cut off equally on both sides. Nothing when the bytes are
    // no picture (after a log line naming the file) or the JPEG cannot be made.
    static std::optional<QByteArray> encodeJPEG(const QByteArray& picture, const QString& sourcePath);
};

} // namespace wl
