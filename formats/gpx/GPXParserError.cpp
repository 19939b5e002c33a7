/*
 * Pairs the bare reason with a full sentence: reason() returns the first, while the second goes as
 * UTF-8 into the runtime_error base.
 */
#include "formats/gpx/GPXParserError.h"

namespace wl {

GPXParserError GPXParserError::parsingFailed(const QString& reason)
{
    return GPXParserError(
        Kind::parsingFailed, reason, QStringLiteral("Failed to read the routes of the GPX file: ") + reason);
}

GPXParserError::GPXParserError(Kind kind, QString reason, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_reason(std::move(reason))
{
}

} // namespace wl
