/*
 * Turns the ways an extraction can stop into one exception type holding a kind, a reason that may
 * be empty, and a finished message. The constructor keeps the message as UTF-8 in
 * std::runtime_error, from which errorDescription() rebuilds the QString.
 */
#include "symbols/GarminSymbolExtractionError.h"

namespace wl {

GarminSymbolExtractionError::GarminSymbolExtractionError(
    Kind kind, const QString& underlyingError, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_underlyingError(underlyingError)
{
}

GarminSymbolExtractionError GarminSymbolExtractionError::atlasNotFound()
{
    return { Kind::atlasNotFound, {},
        QStringLiteral("Could not find Garmin symbols in the selected app \u2014 is this the Tread app?") };
}

GarminSymbolExtractionError GarminSymbolExtractionError::invalidManifest(const QString& why)
{
    // The reason is kept on its own for underlyingError() and also appended to the fixed text; the
    // joining space is added only with a reason, so that the message does not end in a blank.
    return { Kind::invalidManifest, why,
        QStringLiteral("The Tread symbol manifest could not be read. Try selecting the app again.")
            + (why.isEmpty() ? QString() : QLatin1Char(' ') + why) };
}

GarminSymbolExtractionError GarminSymbolExtractionError::spriteSheetUnreadable()
{
    return { Kind::spriteSheetUnreadable, {},
        QStringLiteral("The Tread sprite sheet could not be decoded. The app may be corrupt.") };
}

GarminSymbolExtractionError GarminSymbolExtractionError::writeFailed(const QString& underlyingError)
{
    return { Kind::writeFailed, underlyingError,
        QStringLiteral("Could not save extracted symbols: ") + underlyingError };
}

} // namespace wl
