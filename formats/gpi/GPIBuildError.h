#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why a GPI file could not be built; what() is the text the screens show. A build that
// throws returns no bytes at all, so no partial file ever reaches the navigator.
class GPIBuildError : public std::runtime_error {
public:
    enum class Kind {
        missingSymbolAsset,
        noEntries,
        tooManySounds,
        tooManyBitmaps,
        tooManyCategories,
        textTooLong,
        invalidCoordinate,
        recordTooLarge,
    };

    // No bitmap could be made for the symbol (a normalised reference or "PNG <file>").
    static GPIBuildError missingSymbolAsset(const QString& symbol);
    static GPIBuildError noEntries();
    // Counts are the number of distinct clips, bitmaps or category symbols asked for.
    static GPIBuildError tooManySounds(qsizetype count);
    static GPIBuildError tooManyBitmaps(qsizetype count);
    static GPIBuildError tooManyCategories(qsizetype count);
    // A text whose UTF-8 form does not fit a 16-bit length field.
    static GPIBuildError textTooLong(const QString& text, qsizetype byteCount);
    // NaN or an infinity; `pointName` says which point, when known.
    static GPIBuildError invalidCoordinate(double degrees, const QString& pointName = QString());
    static GPIBuildError recordTooLarge(qsizetype byteCount);

    Kind kind() const { return m_kind; }
    // The symbol of missingSymbolAsset, the start of the text of textTooLong, the point of
    // invalidCoordinate; else empty.
    const QString& subject() const { return m_subject; }
    // The count or byte count of the cases that carry one; else 0.
    qsizetype count() const { return m_count; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    GPIBuildError(Kind kind, QString subject, qsizetype count, const QString& description);

    Kind m_kind;
    QString m_subject;
    qsizetype m_count;
};

} // namespace wl
