#pragma once

#include "model/ThemeFileItem.h"
#include "model/ThemeStorageLocation.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace wl {

// Lists the map theme files (.kmtf) of one folder of the local file system: the themes
// folder of a navigator mounted as a volume. Reading, writing and copying themes are the
// caller's business. Listings run one at a time on the service's own executor; the
// service keeps no state between them.
class ThemeFileService {
public:
    ThemeFileService();

    // The folder's direct entries whose extension is "kmtf" in any letter case (hidden
    // entries and folders so named included), named without the extension, tagged with
    // the storage the caller says the folder belongs to, in the file browser's order.
    // Each listing gives fresh item ids. Throws ThemeFileServiceError.
    QCoro::Task<QList<ThemeFileItem>> listThemeFiles(QUrl directory, ThemeStorageLocation location);

    // The same on the caller's thread.
    static QList<ThemeFileItem> listNow(const QUrl& directory, ThemeStorageLocation location);

private:
    SerialExecutor m_executor;
};

} // namespace wl
