#pragma once

#include "model/Coordinate.h"
#include "model/GPIPointRecords.h"
#include "model/OutOfLine.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QUrl>
#include <QUuid>

namespace wl {

// A waypoint as read from a GPI file, with the picture, image and sound files the reader
// extracted into the cache (which this record does not own). Identity is `id`, fresh at
// every reading.
//
// A large file holds tens of thousands of these, most with a name, a position and a
// symbol only, so the record is kept small: the symbol is shared by the points that show
// the same one, a comment costs a pointer where there is none, and the details few points
// carry (address, contact, description, photos, sound, uninterpreted sub-records) sit
// together out of line. They are read through the accessors below and written through
// setSymbol() and editDetails().
struct ParsedPOIWaypoint {
    QUuid id = QUuid::createUuid();
    QString name;
    Coordinate coordinate;
    bool hasProximityAlert = false;
    // The file stores the distance in 16 bits; none when it is 0.
    std::optional<quint16> proximityDistanceMeters;
    OutOfLine<QString> comment;

    ParsedPOIWaypoint() = default;
    // A point with a given identity; spares making a random one that would be replaced.
    explicit ParsedPOIWaypoint(const QUuid& identity)
        : id(identity)
    {
    }

    const std::optional<QString>& symbolName() const { return symbol().name; }
    const std::optional<QUrl>& symbolImageURL() const { return symbol().imageURL; }
    const std::optional<QByteArray>& symbolBitmapPayload() const { return symbol().bitmapPayload; }
    void setSymbol(QExplicitlySharedDataPointer<const GPIPointSymbol> symbol) { m_symbol = std::move(symbol); }

    const OutOfLine<GPIPOIAddress>& address() const { return details().address; }
    const OutOfLine<GPIPOIContact>& contact() const { return details().contact; }
    const OutOfLine<GPIPOIDescription>& poiDescription() const { return details().poiDescription; }
    const QList<QUrl>& images() const { return details().images; }
    const std::optional<QUrl>& audioURL() const { return details().audioURL; }
    const QList<GPIRawExtraRecord>& rawExtraRecords() const { return details().rawExtraRecords; }
    // The details for writing, made on first use.
    GPIPointDetails& editDetails() { return m_details ? *m_details : m_details.emplace(); }

    friend bool operator==(const ParsedPOIWaypoint& a, const ParsedPOIWaypoint& b) { return a.id == b.id; }

    // Whether the points of one file carry sound: any point with audio, otherwise the
    // audio bit (4) of the file's area flags.
    static bool anyHasAudio(const QList<ParsedPOIWaypoint>& waypoints, quint8 areaFlags);

private:
    const GPIPointSymbol& symbol() const
    {
        static const GPIPointSymbol none;
        return m_symbol ? *m_symbol : none;
    }
    const GPIPointDetails& details() const
    {
        static const GPIPointDetails none;
        return m_details ? *m_details : none;
    }

    QExplicitlySharedDataPointer<const GPIPointSymbol> m_symbol;
    OutOfLine<GPIPointDetails> m_details;
};

inline size_t qHash(const ParsedPOIWaypoint& waypoint, size_t seed = 0)
{
    return qHash(waypoint.id, seed);
}

inline bool ParsedPOIWaypoint::anyHasAudio(const QList<ParsedPOIWaypoint>& waypoints, quint8 areaFlags)
{
    for (const ParsedPOIWaypoint& waypoint : waypoints) {
        if (waypoint.audioURL())
            return true;
    }
    return (areaFlags & 0x04) != 0;
}

} // namespace wl
