/*
 * Builds the message of a failed GPX file read from the file's name, without its folders, and the
 * reason given by the caller.
 */
#include "formats/gpx/GPXFileReadError.h"

#include <QFileInfo>

namespace wl {

GPXFileReadError::GPXFileReadError(QString filePath, QString reason)
    : std::runtime_error(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read: %2")
                             .arg(QFileInfo(filePath).fileName(), reason)
                             .toStdString())
    , m_filePath(std::move(filePath))
    , m_reason(std::move(reason))
{
}

} // namespace wl
