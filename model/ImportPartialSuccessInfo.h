#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

// What a single-sheet import made before part of it failed, and what went wrong.
struct ImportPartialSuccessInfo {
    QString tripName;
    std::optional<QUrl> tripFileURL;
    bool gpxWritten;
    bool tripUploaded;
    bool trackUploaded;
    QString error;
};

} // namespace wl
