#pragma once

#include <QStringList>
#include <QUrl>

namespace wl {

// A request for access to a folder holding images or audio files that a GPX file links to.
struct AssetAccessRequest {
    QUrl suggestedDirectory {};
    // File names of linked files in that folder.
    QStringList referencedBasenames {};

    friend bool operator==(const AssetAccessRequest&, const AssetAccessRequest&) = default;
};

} // namespace wl
