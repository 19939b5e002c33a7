/*
 * Keeps the reason apart from the sentence made of it, so that callers can reuse the reason while
 * what() holds the complete UTF-8 text.
 */
#include "formats/gpx/GPXPreviewParserError.h"

namespace wl {

GPXPreviewParserError GPXPreviewParserError::parsingFailed(const QString& reason)
{
    return GPXPreviewParserError(Kind::parsingFailed, reason, QStringLiteral("Failed to parse GPX file: ") + reason);
}

GPXPreviewParserError::GPXPreviewParserError(Kind kind, QString reason, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_reason(std::move(reason))
{
}

} // namespace wl
