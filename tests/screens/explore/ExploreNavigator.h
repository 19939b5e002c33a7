#pragma once

#include "tests/device/SqlFixture.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/explore/TrackBlobBuilder.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cmath>

namespace wl::test {

// The Explore uuid of the hand-made trip fixtures ("Ride"), and the route that carries it.
inline const QString kRideTripUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");

inline QString exploreHex(const QByteArray& bytes)
{
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

// Degrees in the units of Explore data (2^31 - 1 per 180 degrees).
inline qint32 exploreUnits(double degrees)
{
    return qint32(std::llround(degrees * 2147483647.0 / 180.0));
}

// `count` records heading north-east from 47.0, 11.0, one second and about 15 m apart,
// climbing, speeding up and leaning in turn.
inline QList<TrackRecord> rideRecords(int count, quint32 start = 1100000000)
{
    QList<TrackRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        TrackRecord r;
        r.latitude = exploreUnits(47.0 + i * 0.0001);
        r.longitude = exploreUnits(11.0 + i * 0.00005 + 0.0002 * std::sin(i / 50.0));
        r.seconds = start + quint32(i);
        r.elevation = float(500 + (i % 400));
        r.courseBits = floatBits(30.0f);
        r.speedBits = floatBits(float(10 + (i % 25)));
        r.leanBits = floatBits(float(30.0 * std::sin(i / 20.0)));
        r.subSecond = 0;
        records.append(r);
    }
    return records;
}

// Three points only with an elevation (no speed, no lean): a track whose profile has one mode.
inline QList<TrackRecord> climbRecords()
{
    QList<TrackRecord> records;
    for (int i = 0; i < 3; ++i) {
        TrackRecord r;
        r.latitude = exploreUnits(46.5 + i * 0.001);
        r.longitude = exploreUnits(10.5);
        r.seconds = 1100000000 + quint32(60 * i);
        r.elevation = float(1000 + 100 * i);
        records.append(r);
    }
    return records;
}

inline const char* kExploreSchema = R"(
CREATE TABLE collections (id INTEGER PRIMARY KEY, name TEXT, show_on_map INTEGER);
CREATE TABLE items (id INTEGER PRIMARY KEY, type INTEGER, name TEXT, lat INTEGER, lon INTEGER,
                    track_points BLOB, route_points TEXT, color INTEGER, icon INTEGER, uuid BLOB, metadata TEXT);
CREATE TABLE tags (item_id INTEGER, collection_id INTEGER, included INTEGER);
)";

// The Explore database of the tests: "Alps" (shown on the map) with an xt3 track "Ride 10",
// an xt2 track "ride 2", a climb "Ride 1", a waypoint "Pass" and the route "Ride" that the
// trip fixture belongs to (its first via point routed adventurous at level 3 on scenic roads,
// the second by faster time through hills and curves); "Coast" (not shown) with a waypoint and a route without uuid;
// and, unless `allTagged`, a waypoint in no collection.
inline QString exploreDatabaseSql(bool allTagged = false)
{
    QString sql = QString::fromLatin1(kExploreSchema);
    sql += QStringLiteral("INSERT INTO collections VALUES (1, 'Alps', 1), (2, 'Coast', 0);\n");
    sql += QStringLiteral("INSERT INTO items VALUES (10, 2, 'Ride 10', 0, 0, %1, NULL, 3, NULL, NULL, NULL);\n")
               .arg(exploreHex(xt3Blob(rideRecords(400))));
    sql += QStringLiteral("INSERT INTO items VALUES (11, 2, 'ride 2', 0, 0, %1, NULL, 5, NULL, NULL, NULL);\n")
               .arg(exploreHex(xt2Blob(rideRecords(120, 1100100000))));
    sql += QStringLiteral("INSERT INTO items VALUES (12, 2, 'Ride 1', 0, 0, %1, NULL, 7, NULL, NULL, NULL);\n")
               .arg(exploreHex(xt2Blob(climbRecords())));
    sql += QStringLiteral("INSERT INTO items VALUES (13, 1, 'Pass', %1, %2, NULL, NULL, 1, NULL, NULL, NULL);\n")
               .arg(exploreUnits(47.05))
               .arg(exploreUnits(11.02));
    sql += QStringLiteral(
        "INSERT INTO items VALUES (14, 4, 'Ride', 0, 0, NULL, "
        "'[{\"Lat\":47.0,\"Lon\":11.0,\"Type\":1,\"Name\":\"Home\"},{\"Lat\":47.02,\"Lon\":11.01},"
        "{\"Lat\":47.04,\"Lon\":11.02,\"Type\":1,\"Name\":\"Lunch\"},{\"Lat\":47.06,\"Lon\":11.03,\"Type\":1,"
        "\"Name\":\"Hotel\"}]', 4, NULL, X'0f8e9c3a1b2d4e5f8a9b0c1d2e3f4a5b', "
        "'{\"RoutePrefData\":{\"RoutePrefUdbMethods\":[7,0],\"RoutePrefAdventurousModes\":[2,0],"
        "\"RoutePrefAdventurousScenicRoads\":[true,false],\"RoutePrefAdventurousHillsAndCurves\":[false,true]}}');\n");
    sql += QStringLiteral("INSERT INTO items VALUES (20, 1, 'Harbour', %1, %2, NULL, NULL, 2, NULL, NULL, NULL);\n")
               .arg(exploreUnits(-33.85678))
               .arg(exploreUnits(151.21529));
    sql += QStringLiteral("INSERT INTO items VALUES (21, 4, 'Coast road', 0, 0, NULL, "
                          "'[{\"Lat\":-33.8,\"Lon\":151.2,\"Type\":1},{\"Lat\":-33.9,\"Lon\":151.3}]', 6, NULL, "
                          "NULL, NULL);\n");
    sql += QStringLiteral("INSERT INTO items VALUES (30, 1, 'Loose', %1, %2, NULL, NULL, 0, NULL, NULL, NULL);\n")
               .arg(exploreUnits(46.0))
               .arg(exploreUnits(9.0));
    sql += QStringLiteral("INSERT INTO tags VALUES (10, 1, 1), (11, 1, 1), (12, 1, 1), (13, 1, 1), (14, 1, 1), "
                          "(20, 2, 1), (21, 2, 1);\n");
    if (allTagged)
        sql += QStringLiteral("INSERT INTO tags VALUES (30, 2, 1);\n");
    return sql;
}

// A simulated zumo XT3 holding the Explore database (unless `withDatabase` is false) and
// the trip "Ride" of the same uuid as the route "Ride".
inline void fillExploreNavigator(SimulatedNavigator& navigator, bool withDatabase = true, bool allTagged = false)
{
    navigator.description()["name"] = QStringLiteral("zumo XT3");
    navigator.description()["model"] = QStringLiteral("zumo XT3");
    navigator.description()["serialNumber"] = QStringLiteral("3500000003");
    navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), "<Device/>");
    navigator.addFile(QStringLiteral(".System/Trips/Ride.trip"), readFile(fixturePath(QStringLiteral(
                                                                         "trip/xt3-two-points~hand.trip"))));
    if (withDatabase) {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("Explore.db"));
        buildDatabase(database, exploreDatabaseSql(allTagged));
        navigator.addFile(QStringLiteral(".System/SQLite/Explore.db"), readFile(database));
    } else {
        navigator.addFolder(QStringLiteral(".System/SQLite"));
    }
}

} // namespace wl::test
