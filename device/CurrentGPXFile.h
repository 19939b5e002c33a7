#pragma once

#include "model/GPXRoute.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// The steps both GPX providers take once they know where the local Current.gpx is. Both
// run on the shared thread pool, so a large file neither blocks nor is parsed on the GUI thread.

// The whole file; throws GPXFileReadError when it cannot be opened or read.
QCoro::Task<QByteArray> readCurrentGPXFile(QString path);
// The first route, in file order, whose name equals `name` exactly; throws
// GPXFileReadError and GPXParserError.
QCoro::Task<std::optional<GPXRoute>> currentGPXRouteNamed(QString path, QString name);

} // namespace wl
