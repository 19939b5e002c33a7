#pragma once

#include "model/GPXRoute.h"
#include "platform/GuardedFileRead.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// The steps both GPX providers take once they know where the local Current.gpx is. Both
// run on the shared thread pool, so a large file neither blocks nor is parsed on the GUI thread.

// The file on a volume is given with the volume's folder, out of which none of its links is
// followed; one downloaded into our own folder needs none.

// The whole file; throws GPXFileReadError when it cannot be opened or read.
QCoro::Task<QByteArray> readCurrentGPXFile(GuardedPath path);
// The first route, in file order, whose name equals `name` exactly; throws
// GPXFileReadError and GPXParserError.
QCoro::Task<std::optional<GPXRoute>> currentGPXRouteNamed(GuardedPath path, QString name);

} // namespace wl
