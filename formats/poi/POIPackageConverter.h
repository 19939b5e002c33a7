#pragma once

#include "model/POIPackage.h"
#include "model/POIPackageFileEditOptions.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace wl {

class POIPackageStore;

// Turns a GPI file into an editable POI package, and tells the package editor whether all
// points of a package share one alert sound. Stateless.
namespace POIPackageConverter {

// The cache files of one new package point still to be attached.
struct PendingAssets {
    std::optional<QUrl> imageURL;
    std::optional<QUrl> audioURL;
};

// What a conversion wrote.
struct Conversion {
    // The package folder.
    QUrl url;
    // One line per picture or sound that did not go in: "<point>: audio (<reason>)".
    QStringList failures;
    // How many of the file's points could not be read and why (GPIFileParser::shortfall);
    // empty when every point went in.
    QString pointShortfall;
    // What the points held that a package cannot, as "the addresses of 2 points"; empty
    // when nothing was left behind.
    QStringList notCarried;
};

// Everything a conversion did not carry into the package, for the rider: the points that
// could not be read, what a package cannot hold, then each picture or sound that did not go
// in. Empty when the package holds all of the file.
QStringList leftOut(const Conversion& conversion);

// Told before a conversion is started: what a package cannot take from a GPI file.
QString packageLimitsNotice();

// Writes the package made from the GPI file at `source` at `proposal`, or at a free
// variant of it beside it ("Alps 2.wlpoi"). Carries over name, position, comment,
// description text, alert distance, symbol, the first photo and the sound of each point;
// addresses, contact data, further photos and undecoded records are counted in notCarried.
// Points of the file that could not be read are told in pointShortfall. A picture or
// sound that cannot be put in costs only that file and is listed. Throws
// POIPackageStoreError; before the file is read successfully no folder is written.
QCoro::Task<Conversion> convert(QUrl source, QUrl proposal, POIPackageStore& store);
QCoro::Task<Conversion> convert(QUrl source, QUrl proposal);

// The base of the name of a package (".wlpoi") or POI file (".gpi") made from `text` (a GPI
// file's name without its extension, a category): the rule of every file name made from a
// rider's text, with room for either suffix and for a free numbered variant; "POI" when
// nothing is left.
QString packageBaseName(QStringView text);

// Where the package converted from the GPI file at `source` is proposed in `folder`:
// "<base>.wlpoi", the base made by packageBaseName from the file's name without its
// extension. Nothing when the folder cannot hold that name.
std::optional<QString> proposedPackagePath(const QString& folder, const QString& source);

// The proposal when nothing is there; otherwise the first free "<base> <n>.<ext>" for n
// from 2 to 9999; past that "<base>-<UUID>.<ext>" untested.
QUrl uniqueDestination(const QUrl& proposal, const QString& folder);

// The sound shared by every point (then perFile), or nothing and perWaypoint. Only sounds
// inside the package are looked at. Stops at the first point whose sound differs.
QCoro::Task<std::pair<std::optional<QUrl>, POIPackageEditAudioMode>> prepareWaypointAssets(POIPackage package);

// SHA-256 of the file's bytes as 64 lower-case hex digits, read off the caller's thread
// in pieces; nothing when the file cannot be read.
QCoro::Task<std::optional<QString>> contentHash(QUrl file);

} // namespace POIPackageConverter

} // namespace wl
