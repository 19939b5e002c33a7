#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why an extraction of the navigator maker's symbols stopped; what() is the text the
// symbol settings show.
class GarminSymbolExtractionError : public std::runtime_error {
public:
    enum class Kind { atlasNotFound, invalidManifest, spriteSheetUnreadable, writeFailed };

    static GarminSymbolExtractionError atlasNotFound();
    // `why` says, in the rider's words, why the manifest could not be read; it follows the
    // fixed text.
    static GarminSymbolExtractionError invalidManifest(const QString& why);
    static GarminSymbolExtractionError spriteSheetUnreadable();
    // `underlyingError` is the reason of the failed step, already readable by the user.
    static GarminSymbolExtractionError writeFailed(const QString& underlyingError);

    Kind kind() const { return m_kind; }
    // The reason carried by writeFailed and invalidManifest; empty otherwise.
    const QString& underlyingError() const { return m_underlyingError; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    GarminSymbolExtractionError(Kind kind, const QString& underlyingError, const QString& description);

    Kind m_kind;
    QString m_underlyingError;
};

} // namespace wl
