#pragma once

#include <QtQml/qqmlextensionplugin.h>

// Every QML module the main window and its extra windows load. The modules are static
// libraries, so each executable that shows the main window (the app and the window tests)
// includes this header in exactly one source file and links the `wl_app_modules` target.
Q_IMPORT_QML_PLUGIN(Wanderloom_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_AppPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_MapPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_TripsPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_FileManagerPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_TrackLogsPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_CurrentGPXPlugin)
