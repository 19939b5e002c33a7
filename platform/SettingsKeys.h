#pragma once

#include <QString>

// Every user-defaults key the application reads or writes, in one place.
// Keys are exactly as stored; per-area keys are built by the helpers below.
namespace wl::SettingsKeys {

// text, raw value of TripLoadingMode; default "volume"; read and written by the trips screen.
inline const QString selectedLoadingMode = QStringLiteral("selectedLoadingMode");

// text, raw value of KurvigerWeight per routing mode ("kurviger.weight." + mode raw value);
// default from KurvigerWeight::defaultMapping(); written by the settings window, read by
// KurvigerWeight::mapping().
inline QString kurvigerWeight(const QString& routingModeRawValue)
{
    return QStringLiteral("kurviger.weight.") + routingModeRawValue;
}

// text, raw value of KurvigerWeight; default "curvature"; read by KurvigerWeight::mapping().
inline const QString kurvigerDefaultWeight = QStringLiteral("kurviger.defaultWeight");

// text, the host name of the Kurviger planner's web page that "Open in Kurviger" links to;
// default "kurviger.com" (KurvigerLinkBuilder::defaultHost), also used when the stored text
// is not a plain host name; read by KurvigerLinkBuilder::host().
inline const QString kurvigerHost = QStringLiteral("kurviger.host");

// text, "garmin" (pictures extracted from the navigator maker's app) or "bundled" (the
// built-in pictures); absent or any other text means "bundled"; written by the symbol
// settings, read by WaypointSymbolRegistry at every picture lookup.
inline const QString symbolSource = QStringLiteral("symbolSource");

// double, metres; taken as 10 when missing or not above 0; read by GPXAnalysisService
// (how close a track point must lie to a route point for the route to follow the track).
inline const QString importCoordinateTolerance = QStringLiteral("import.coordinateTolerance");

// dictionary from text (a folder's canonical path) to data (its bookmark: the canonical
// path in UTF-8); default empty; read and written by GPXAssetBookmarkStore.
inline const QString generatePOIAssetBookmarks = QStringLiteral("GeneratePOIAssetBookmarks");

// data, the canonical path (UTF-8) of the navigator volume the user opened last; absent by
// default; written and removed by VolumeBookmarkManager, tested for by the main window.
inline const QString zumoVolumeBookmark = QStringLiteral("ZumoVolumeBookmark");

// data, the JSON text of an array of safe-write transactions (oldest first); default empty;
// read and written by TransactionJournal (every device file service's journal).
inline const QString refinedSafeWriteTransactions = QStringLiteral("RefinedSafeWriteTransactions");

// text, a LayoutMode raw value ("sideBySide", "stacked", "detailsOnly"); default and any
// other text "sideBySide"; "layoutMode." + device area raw value (routes, waypoints, trips,
// explore, poi, trackLogs, fileManager) or "layoutMode.library." + gpxFiles or poi; read and
// written by AppState (AppState::layoutModeKey builds the key).
// double, the map's share of the detail column, stored clamped to 0.15...0.85; default 0.4;
// "splitRatio." + the same device areas or "splitRatio.library." + gpxFiles or poi; read and
// written by AppState (AppState::splitRatioKey builds the key).

// text, a raster tile URL template with "{z}", "{x}" and "{y}" (http or https); default
// MapTileLoader::defaultUrlTemplate() (a public OpenStreetMap-compatible server), also used
// when the stored text is not such a template; read by MapViewModel for the standard map.
inline const QString mapTileUrlTemplate = QStringLiteral("map.tileUrlTemplate");

// text, a tile URL template of aerial imagery, same form; default empty (no imagery server:
// the map keeps the standard tiles and says so); read by MapViewModel for the "imagery" style.
inline const QString mapImageryTileUrlTemplate = QStringLiteral("map.imageryTileUrlTemplate");

// text, the search URL of a Nominatim-compatible geocoder (http or https); default
// NominatimGeocoder::defaultEndpoint(); read by the map's place search at every search.
inline const QString mapGeocoderEndpoint = QStringLiteral("map.geocoderEndpoint");

} // namespace wl::SettingsKeys
