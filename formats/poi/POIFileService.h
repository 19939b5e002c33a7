#pragma once

#include "model/POIFileItem.h"
#include "model/POIStorageLocation.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace wl {

// Lists the GPI files of a navigator's POI folder on a mounted volume. Listings run one
// at a time on the service's own executor; the service keeps no state between them.
class POIFileService {
public:
    POIFileService();

    // The folder's direct entries whose extension is "gpi" in any case (a folder so named
    // included), named without the extension, with their sizes where the file system gives
    // one, in the file browser's order. Each listing gives fresh item ids. Throws
    // POIFileServiceError.
    QCoro::Task<QList<POIFileItem>> listGPIFiles(QUrl directory, POIStorageLocation location);

    // The same on the caller's thread.
    static QList<POIFileItem> listNow(const QUrl& directory, POIStorageLocation location);

private:
    SerialExecutor m_executor;
};

} // namespace wl
