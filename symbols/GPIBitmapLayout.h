#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace wl {

// The checked layout of a GPI bitmap record body: a 36-byte header, 8-bit pixel rows of
// `lineSize` bytes, then a palette of 4-byte entries. Pointers refer into the body the
// layout was parsed from, which must outlive it.
struct GPIBitmapLayout {
    static constexpr qint64 headerSize = 36;
    // The navigator's symbols are at most a few hundred pixels a side; a header may claim
    // up to 65535 × 65535, which would be gigabytes to decode.
    static constexpr qint64 maximumSide = 1024;

    qint64 width = 0;
    qint64 height = 0;
    qint64 lineSize = 0;
    qint64 paletteEntries = 0;
    const uchar* pixels = nullptr;
    const uchar* palette = nullptr;
    // The palette entry whose colour the header names as transparent, if any.
    std::optional<qint64> transparentEntry;

    // Nothing unless the body is an 8-bit bitmap of at most maximumSide pixels a side whose
    // rows lie inside its stated pixel area and whose palette (1 to 256 entries) lies
    // inside the body. A larger bitmap is refused with a log line.
    static std::optional<GPIBitmapLayout> parse(const QByteArray& body);

    const uchar* row(qint64 r) const { return pixels + r * lineSize; }
    const uchar* paletteEntry(qint64 i) const { return palette + 4 * i; }
};

} // namespace wl
