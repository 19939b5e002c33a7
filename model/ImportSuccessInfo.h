#pragma once

#include <QString>
#include <QUrl>

namespace wl {

// What a fully successful single-sheet import made.
struct ImportSuccessInfo {
    QString tripName;
    QUrl tripFileURL;
    qint64 waypointsImported;
    bool routeImported;
    bool trackImported;
};

} // namespace wl
