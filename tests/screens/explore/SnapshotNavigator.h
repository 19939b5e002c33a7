#pragma once

#include "tests/engine/SimulatedNavigator.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QStringList>

namespace wl::test {

// A simulated zumo XT3 with a few files in the folders a snapshot copies.
inline void fillSnapshotNavigator(SimulatedNavigator& navigator)
{
    navigator.description()["name"] = QStringLiteral("zumo XT3");
    navigator.description()["model"] = QStringLiteral("zumo XT3");
    navigator.description()["serialNumber"] = QStringLiteral("3500000003");
    navigator.addFile(QStringLiteral("GPX/Current.gpx"), "<gpx/>");
    navigator.addFile(QStringLiteral("GPX/Archive/2026-05-01.gpx"), "<gpx>archive</gpx>");
    navigator.addFile(QStringLiteral("GPX/Archive/2026-05-02.gpx"), "<gpx>archive 2</gpx>");
    navigator.addFile(QStringLiteral("Vehicle/Tourer.srf"), "GARMIN BITMAP 01 tourer");
    navigator.addFile(QStringLiteral("Vehicle/Enduro.srf"), "GARMIN BITMAP 01 enduro");
    navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), "<Device/>");
    navigator.addFile(QStringLiteral(".System/Trips/Alps.trip"), "TRPL");
}

// Many files in one folder, for runs slow enough to cancel half-way.
inline void addManyFiles(SimulatedNavigator& navigator, const QString& folder, int count)
{
    for (int i = 0; i < count; ++i)
        navigator.addFile(QStringLiteral("%1/file-%2.gpx").arg(folder).arg(i, 3, 10, QLatin1Char('0')), "<gpx/>");
}

// The files below a folder, relative to it, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace wl::test
