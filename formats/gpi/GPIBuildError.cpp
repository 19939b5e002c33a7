/*
 * Composes the message for each way a build can fail. The factories hand the private constructor a
 * kind, a subject and a count, with an empty string or zero where a case has none, so callers can
 * tell cases apart without parsing the text.
 */
#include "formats/gpi/GPIBuildError.h"

#include "platform/CLocale.h"

namespace wl {

// The base class holds the message as UTF-8, which errorDescription() turns back into a QString,
// so curly quotes and foreign names survive the round trip.
GPIBuildError::GPIBuildError(Kind kind, QString subject, qsizetype count, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_subject(std::move(subject))
    , m_count(count)
{
}

GPIBuildError GPIBuildError::missingSymbolAsset(const QString& symbol)
{
    return { Kind::missingSymbolAsset, symbol, 0,
        QStringLiteral("Symbol '") + symbol + QStringLiteral("' is not available in WaypointSymbolRegistry.") };
}

GPIBuildError GPIBuildError::noEntries()
{
    return { Kind::noEntries, QString(), 0, QStringLiteral("There are no points to write into the POI file.") };
}

GPIBuildError GPIBuildError::tooManySounds(qsizetype count)
{
    return { Kind::tooManySounds, QString(), count,
        QStringLiteral("The points carry %1 different spoken alerts; a POI file holds at most 255.").arg(count) };
}

GPIBuildError GPIBuildError::tooManyBitmaps(qsizetype count)
{
    return { Kind::tooManyBitmaps, QString(), count,
        QStringLiteral("The points use %1 different symbol pictures; a POI file holds at most 65535.").arg(count) };
}

GPIBuildError GPIBuildError::tooManyCategories(qsizetype count)
{
    return {
        Kind::tooManyCategories, QString(), count,
        QStringLiteral("The points use %1 different symbols as categories; a POI file holds at most 65535.").arg(count)
    };
}

GPIBuildError GPIBuildError::textTooLong(const QString& text, qsizetype byteCount)
{
    // Enough of the text to find it again, never the whole of a huge one.
    QString start = text.left(40);
    // The cut at 40 UTF-16 units can split a surrogate pair. After 39 letters and an emoji, unit
    // 40 is the first half of the pair; dropping it leaves 39 whole characters. The size test
    // keeps back() off an empty string.
    if (start.size() > 0 && start.back().isHighSurrogate())
        start.chop(1);
    return { Kind::textTooLong, start, byteCount,
        QStringLiteral("The text \u201C%1\u2026\u201D is %2 bytes long; a POI file holds at most 65535 bytes per text.")
            .arg(start, QString::number(byteCount)) };
}

GPIBuildError GPIBuildError::invalidCoordinate(double degrees, const QString& pointName)
{
    const QString value = cformat("%g", degrees);
    // Tests for null, not empty: a point whose name is an empty but non-null string gets the
    // second message, with nothing between the quotes.
    if (pointName.isNull()) {
        return { Kind::invalidCoordinate, pointName, 0,
            QStringLiteral("A point has the coordinate %1, which is not a number of degrees.").arg(value) };
    }
    // Both values go into one arg() call, so a name that itself contains %2 is shown as it stands
    // instead of being filled with the coordinate.
    return { Kind::invalidCoordinate, pointName, 0,
        QStringLiteral("The point \u201C%1\u201D has the coordinate %2, which is not a number of degrees.")
            .arg(pointName, value) };
}

GPIBuildError GPIBuildError::recordTooLarge(qsizetype byteCount)
{
    return { Kind::recordTooLarge, QString(), byteCount,
        QStringLiteral("A part of the POI file would be %1 bytes long, more than the file format can hold.")
            .arg(byteCount) };
}

} // namespace wl
