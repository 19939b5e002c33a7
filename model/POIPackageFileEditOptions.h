#pragma once

#include "model/POIPackageCategoryMode.h"
#include "model/POIPackageFileType.h"
#include "model/RawEnum.h"

#include <QUrl>

#include <optional>

namespace wl {

// How audio is attached to a tour guide: one shared file ("Per file") or each waypoint
// its own ("Per waypoint").
enum class POIPackageEditAudioMode { perFile, perWaypoint };

template <> struct RawEnumTraits<POIPackageEditAudioMode> {
    static constexpr std::array<std::pair<POIPackageEditAudioMode, const char16_t*>, 2> cases { {
        { POIPackageEditAudioMode::perFile, u"perFile" },
        { POIPackageEditAudioMode::perWaypoint, u"perWaypoint" },
    } };
};

inline size_t qHash(POIPackageEditAudioMode mode, size_t seed = 0)
{
    return rawValueHash(mode, seed);
}

// The settings of one POI package file while the user edits them.
struct POIPackageFileEditOptions {
    POIPackageFileType fileType = POIPackageFileType::poi;
    POIPackageCategoryMode categoryMode = POIPackageCategoryMode::named(QStringLiteral("POI"));
    QString categoryName = QStringLiteral("POI");
    POIPackageEditAudioMode audioMode = POIPackageEditAudioMode::perWaypoint;
    std::optional<QUrl> sharedAudioURL; // the shared file of perFile
    bool autoGenerateTTS = false;

    friend bool operator==(const POIPackageFileEditOptions&, const POIPackageFileEditOptions&) = default;

    // What the edit sheet starts from and the library POI area returns to after a save.
    static const POIPackageFileEditOptions& defaultOptions()
    {
        static const POIPackageFileEditOptions options { POIPackageFileType::poi,
            POIPackageCategoryMode::named(QStringLiteral("POI")), QStringLiteral("POI"),
            POIPackageEditAudioMode::perWaypoint, std::nullopt, false };
        return options;
    }
};

} // namespace wl
