/*
 * Looks up single pixels in the opacity and colour planes of a strip. Both lookups share one
 * row-by-row index and check it against the plane's real size, so a truncated plane gives nothing
 * instead of a read past its end.
 */
#include "model/SRFFile.h"

namespace wl {

namespace {

std::optional<qsizetype> pixelIndex(const SRFSection& section, int x, int y)
{
    if (x < 0 || y < 0 || x >= section.totalWidth || y >= section.frameHeight)
        return std::nullopt;
    // Widened before multiplying to avoid int overflow. In a strip 2880 wide, pixel (5, 2) has
    // index 5765, hence colour bytes 11530 and 11531.
    return qsizetype(y) * section.totalWidth + x;
}

} // namespace

bool SRFSection::hasCompletePlanes() const
{
    // Two negative sizes would otherwise multiply to a positive pixel count.
    if (totalWidth < 0 || frameHeight < 0)
        return false;
    const qsizetype pixels = qsizetype(totalWidth) * frameHeight;
    return alphaData.size() == pixels && colorData.size() == 2 * pixels;
}

std::optional<quint8> SRFSection::opacityAt(int x, int y) const
{
    const auto index = pixelIndex(*this, x, y);
    if (!index || *index >= alphaData.size())
        return std::nullopt;
    return quint8(alphaData[*index]);
}

std::optional<quint16> SRFSection::colorAt(int x, int y) const
{
    const auto index = pixelIndex(*this, x, y);
    if (!index || 2 * *index + 1 >= colorData.size())
        return std::nullopt;
    // The casts stop a signed char from spreading its sign bit; bytes 0x1F, 0xF8 give 0xF81F.
    const auto low = quint8(colorData[2 * *index]);
    const auto high = quint8(colorData[2 * *index + 1]);
    return quint16(low | (high << 8));
}

} // namespace wl
