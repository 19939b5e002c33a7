/*
 * Formats a moment as localised date and time text through ICU's C interface. The two styles, the
 * locale name and the zone id go into a new formatter, which first writes to a fixed stack buffer
 * and, if the text is longer, to a string of the reported length. If ICU fails, the result is ISO
 * text in the given zone instead of an error.
 */
#include "platform/DateStyleText.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <memory>

namespace wl {

namespace {

UDateFormatStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::none:
        return UDAT_NONE;
    case DateStyle::shortStyle:
        return UDAT_SHORT;
    case DateStyle::mediumStyle:
        return UDAT_MEDIUM;
    case DateStyle::longStyle:
        return UDAT_LONG;
    case DateStyle::fullStyle:
        return UDAT_FULL;
    }
    return UDAT_NONE;
}

// Lets unique_ptr close the formatter on every return path.
struct FormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};

} // namespace

QString formatDateTime(
    const QDateTime& moment, DateStyle dateStyle, DateStyle timeStyle, const QLocale& locale, const QTimeZone& zone)
{
    // With both styles none there is nothing to show, so the result is empty, as it is for an
    // invalid moment.
    if (!moment.isValid() || (dateStyle == DateStyle::none && timeStyle == DateStyle::none))
        return {};
    // ICU takes "en_US"-style names and Olson zone ids; BCP 47 separators are accepted as well.
    const QByteArray localeName = locale.name().toUtf8();
    // The QString must outlive the udat_open call, which reads its UTF-16 units in place.
    const QString zoneId = QString::fromUtf8(zone.isValid() ? zone.id() : QByteArrayLiteral("UTC"));
    UErrorCode status = U_ZERO_ERROR;
    // A fresh formatter per call: formatters are not shared between threads.
    std::unique_ptr<UDateFormat, FormatCloser> format(
        udat_open(icuStyle(timeStyle), icuStyle(dateStyle), localeName.constData(),
            reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()), nullptr, -1, &status));
    if (U_FAILURE(status) || !format)
        return moment.toTimeZone(zone).toString(Qt::ISODate);
    const UDate millis = UDate(moment.toMSecsSinceEpoch());
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(format.get(), millis, buffer, int32_t(std::size(buffer)), nullptr, &status);
    // On overflow ICU still returns the full length needed: a text of 300 units gives length 300,
    // and the second call writes exactly that many.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        QString text(length, Qt::Uninitialized);
        // ICU functions do nothing when they are handed a failed status, so it has to be cleared
        // before the retry.
        status = U_ZERO_ERROR;
        udat_format(format.get(), millis, reinterpret_cast<UChar*>(text.data()), length, nullptr, &status);
        // With no room left for a terminator ICU reports only a warning, which counts as success.
        // A real failure falls through to the ISO text below.
        if (U_SUCCESS(status))
            return text;
    }
    if (U_FAILURE(status))
        return moment.toTimeZone(zone).toString(Qt::ISODate);
    // The length is passed explicitly because a text of exactly 256 units fills the buffer without
    // a terminating zero.
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

} // namespace wl
