/*
 * Builds the conversion errors through one factory per kind, so that each kind comes with its
 * fixed user text; the private constructor keeps other code from pairing them differently.
 */
#include "symbols/CustomSymbolConversionError.h"

namespace wl {

CustomSymbolConversionError::CustomSymbolConversionError(Kind kind, int count, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_count(count)
{
}

// Only this kind carries a count, which appears in the text as well: 300 gives "(300 found, 255
// allowed)".
CustomSymbolConversionError CustomSymbolConversionError::tooManyColours(int count)
{
    return { Kind::tooManyColours, count,
        QStringLiteral("Image has too many colours (") + QString::number(count)
            + QStringLiteral(" found, 255 allowed). Simplify the artwork and try again.") };
}

CustomSymbolConversionError CustomSymbolConversionError::imageLoadFailed()
{
    return { Kind::imageLoadFailed, 0, QStringLiteral("The selected file could not be read as an image.") };
}

CustomSymbolConversionError CustomSymbolConversionError::renderingFailed()
{
    return { Kind::renderingFailed, 0, QStringLiteral("The image could not be processed. Try a different file.") };
}

} // namespace wl
