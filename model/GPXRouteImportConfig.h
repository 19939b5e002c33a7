#pragma once

#include "model/GPXImportRoute.h"

#include <QList>

namespace wl {

// The route step's choices in the import wizard.
struct GPXRouteImportConfig {
    QList<GPXImportRoute> routes;
};

} // namespace wl
