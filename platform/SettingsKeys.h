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

// the prefix of keys of text, one per kind of file chooser panel (".folder" for folder
// panels, ".open" and ".save" followed by the panel's name filters for file panels): the
// absolute path of the folder in which the last choice of a panel of that kind was made (the
// chosen folder, or the folder of the chosen file); absent by default (the panels then start
// in the home folder); read and written by DialogFileChooser.
inline const QString fileChooserLastFolder = QStringLiteral("fileChooser.lastFolder");

// data, the canonical path (UTF-8) of the navigator volume the user opened last; absent by
// default; written and removed by VolumeBookmarkManager, tested for by the main window.
inline const QString zumoVolumeBookmark = QStringLiteral("ZumoVolumeBookmark");

// data, the JSON text of an array of safe-write transactions (oldest first); default empty;
// read and written by TransactionJournal (every device file service's journal).
inline const QString refinedSafeWriteTransactions = QStringLiteral("RefinedSafeWriteTransactions");

// text, "internal" or "sdCard" (ThemeStorageLocation raw values); absent or any other text
// means "internal"; read and written by ThemeListViewModel (the storage the Themes area lists).
inline const QString themeStorageLocation = QStringLiteral("theme.storageLocation");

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

// text, a tile URL template of a traffic overlay (transparent tiles drawn over the standard
// map), same form; default empty (no traffic server: the Traffic switch keeps its value and
// the map says that traffic needs a server); read by MapViewModel while traffic is on.
inline const QString mapTrafficTileUrlTemplate = QStringLiteral("map.trafficTileUrlTemplate");

// text, the search URL of a Nominatim-compatible geocoder (http or https); default
// NominatimGeocoder::defaultEndpoint(); read by the map's place search at every search.
inline const QString mapGeocoderEndpoint = QStringLiteral("map.geocoderEndpoint");
// --- The settings window's panes. Each key is written only when the user changes its
// control; a stored value that cannot be read counts as the default given here.

// Boolean; default false; written by the map pane of the settings window, read by the main
// window's map (light colour scheme while true).
inline const QString mapAlwaysLightAppearance = QStringLiteral("mapAlwaysLightAppearance");

// text, a colour as "#RRGGBB" (upper-case hexadecimal, made with "#%02X%02X%02X"); default
// "#007AFF" (the standard blue); any text that is not "#" and six hexadecimal digits counts
// as the default; written by the routes pane, read by the map for trip-file route lines.
inline const QString routeTripFileTrackColor = QStringLiteral("route.tripFileTrackColor");
// text, a colour as above; default "#A378D1"; written by the routes pane, read by the map
// for Current.gpx route lines and by Explore for its GPX route lines.
inline const QString routeGpxTrackColor = QStringLiteral("route.gpxTrackColor");
// double, points, 1 to 20; default 4; written by the routes pane, read by the map (raw tracks).
inline const QString lineTrackWidth = QStringLiteral("line.trackWidth");
// double, points, 1 to 20; default 5; written by the routes pane, read by the map (Current.gpx routes).
inline const QString lineGpxRouteWidth = QStringLiteral("line.gpxRouteWidth");
// double, points, 1 to 20; default 5; written by the routes pane, read by the map (trip-file routes).
inline const QString lineTripFileRouteWidth = QStringLiteral("line.tripFileRouteWidth");

// text, a waypoint symbol name; default "Waypoint"; written by the import defaults pane,
// read by the GPX import when it makes waypoints.
inline const QString importDefaultSymbol = QStringLiteral("import.defaultSymbol");
// whole number, a RoutingMode raw value (0, 1, 4, 7); default 7; a number that is no raw
// value means adventurous; written by the import defaults pane, read by the GPX import and
// the library's send-to-device.
inline const QString importDefaultRoutingMode = QStringLiteral("import.defaultRoutingMode");
// whole number, 1 to 4; default 3 (readers use the value minus 1, held to 0...3); written by
// the import defaults pane, read as import.defaultRoutingMode.
inline const QString importDefaultAdventurousLevel = QStringLiteral("import.defaultAdventurousLevel");
// Booleans; default true; written by the import defaults pane, read as import.defaultRoutingMode.
inline const QString importDefaultScenicRoads = QStringLiteral("import.defaultScenicRoads");
inline const QString importDefaultPopularPaths = QStringLiteral("import.defaultPopularPaths");
inline const QString importDefaultHillsAndCurves = QStringLiteral("import.defaultHillsAndCurves");
// whole number, metres, 0 to 99999; default 100; written by the import defaults pane, read
// by the GPX import's waypoint step.
inline const QString importDefaultProximityAlertDistance = QStringLiteral("import.defaultProximityAlertDistance");
// (import.coordinateTolerance above: written by the import defaults pane, 1 to 100 m.)
// text, "device" or "library"; default (and any other text) "device"; read and written by
// the GPX import wizard: the destination last chosen while a navigator was available.
inline const QString gpxImportLastDestination = QStringLiteral("gpxImportLastDestination");

// text, "24x24", "48x48" or "80x80"; default and any other text "24x24"; written by the POI
// pane, read whenever a GPI file is built.
inline const QString poiExportSymbolSize = QStringLiteral("poi.exportSymbolSize");
// Boolean; default false; written by the POI pane.
inline const QString poiImportDefaultProximityAlert = QStringLiteral("poi.importDefaultProximityAlert");
// whole number, metres; default 500; written by the POI pane.
inline const QString poiImportDefaultProximityDistance = QStringLiteral("poi.importDefaultProximityDistance");
// text, "internal" or "sdCard"; default (and any other text) "internal"; read and written by
// the device POI list: the navigator storage whose POI files it lists.
inline const QString poiStorageLocation = QStringLiteral("poi.storageLocation");

// (kurviger.weight.<mode> and kurviger.defaultWeight above: written by the Kurviger pane.)

} // namespace wl::SettingsKeys
