/*
 * Tells failed reading from failed writing by the kind and the leading words; both factories share
 * one private constructor, which stores the bare detail beside the UTF-8 text for what().
 */
#include "formats/gpx/GPXWriterError.h"

namespace wl {

GPXWriterError GPXWriterError::parseError(const QString& detail)
{
    return GPXWriterError(Kind::parseError, detail, QStringLiteral("Failed to read GPX: ") + detail);
}

GPXWriterError GPXWriterError::writeError(const QString& detail)
{
    return GPXWriterError(Kind::writeError, detail, QStringLiteral("Failed to write GPX: ") + detail);
}

GPXWriterError::GPXWriterError(Kind kind, QString detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

} // namespace wl
