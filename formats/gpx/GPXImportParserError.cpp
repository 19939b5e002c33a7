/*
 * Builds the exception in two forms: each factory keeps the bare reason, which a catcher can put
 * under its own wording, and passes the prefixed sentence as UTF-8 to the runtime_error base.
 */
#include "formats/gpx/GPXImportParserError.h"

namespace wl {

GPXImportParserError::GPXImportParserError(Kind kind, QString reason, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_reason(std::move(reason))
{
}

GPXImportParserError GPXImportParserError::parsingFailed(const QString& reason)
{
    return { Kind::parsingFailed, reason, QStringLiteral("Failed to parse GPX file: ") + reason };
}

GPXImportParserError GPXImportParserError::invalidStructure(const QString& detail)
{
    return { Kind::invalidStructure, detail, QStringLiteral("Invalid GPX structure: ") + detail };
}

} // namespace wl
