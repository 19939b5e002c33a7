#pragma once

#include "model/Coordinate.h"
#include "model/GPIPointRecords.h"
#include "model/OutOfLine.h"

#include <QList>
#include <QUrl>
#include <QUuid>

namespace wl {

// A waypoint as read from a GPI file, with the picture, image and sound files the reader
// extracted into the cache (which this record does not own). Identity is `id`, fresh at
// every reading. A large file holds tens of thousands of these, most with a name, a
// position and a symbol only: the details few points carry are kept out of line.
struct ParsedPOIWaypoint {
    QUuid id = QUuid::createUuid();
    QString name;
    Coordinate coordinate;
    bool hasProximityAlert = false;
    std::optional<QString> symbolName; // a "Symbol:" prefix is already removed
    std::optional<QUrl> symbolImageURL;
    std::optional<QByteArray> symbolBitmapPayload; // begins with the bitmap's 16-bit number
    std::optional<qint64> proximityDistanceMeters;
    std::optional<QString> comment;
    OutOfLine<GPIPOIAddress> address;
    OutOfLine<GPIPOIContact> contact;
    QList<QUrl> images;
    OutOfLine<GPIPOIDescription> poiDescription;
    std::optional<QUrl> audioURL;
    QList<GPIRawExtraRecord> rawExtraRecords;

    friend bool operator==(const ParsedPOIWaypoint& a, const ParsedPOIWaypoint& b) { return a.id == b.id; }

    // Whether the points of one file carry sound: any point with audio, otherwise the
    // audio bit (4) of the file's area flags.
    static bool anyHasAudio(const QList<ParsedPOIWaypoint>& waypoints, quint8 areaFlags);
};

inline size_t qHash(const ParsedPOIWaypoint& waypoint, size_t seed = 0)
{
    return qHash(waypoint.id, seed);
}

inline bool ParsedPOIWaypoint::anyHasAudio(const QList<ParsedPOIWaypoint>& waypoints, quint8 areaFlags)
{
    for (const ParsedPOIWaypoint& waypoint : waypoints) {
        if (waypoint.audioURL)
            return true;
    }
    return (areaFlags & 0x04) != 0;
}

} // namespace wl
