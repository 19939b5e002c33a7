/*
 * Builds the parse failure exception, which carries the prefixed message and the bare reason
 * separately.
 */
#include "formats/gpx/TrackLogParserError.h"

namespace wl {

TrackLogParserError TrackLogParserError::parsingFailed(const QString& reason)
{
    return TrackLogParserError(Kind::parsingFailed, reason, QStringLiteral("Failed to parse track log: ") + reason);
}

// toStdString() encodes as UTF-8, which errorDescription() relies on when it decodes what().
TrackLogParserError::TrackLogParserError(Kind kind, QString reason, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_reason(std::move(reason))
{
}

} // namespace wl
