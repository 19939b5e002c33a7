#pragma once

#include "model/GPXImportTrack.h"

#include <QList>

namespace wl {

// The track step's choices in the import wizard.
struct GPXTrackImportConfig {
    QList<GPXImportTrack> tracks;
};

} // namespace wl
