#pragma once

#include "model/Coordinate.h"
#include "model/GPIPointRecords.h"
#include "model/ParsedPOIWaypoint.h"
#include "symbols/POISymbolBitmapCache.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wl {

// Reads the points of interest of a GPI file, wholly in memory or from an open file: the
// files this application writes, and files from the navigator or other tools. The walk is tolerant:
// damaged or foreign input yields fewer points, down to none, and never an error; every
// read is bounded by the data. Symbol bitmaps, photos and spoken alerts are written as
// files into the POI symbol bitmap cache under the given scope.
//
// With the environment variable GPIParserLog set to "1", each parse writes "[GPI]" lines
// describing the walk to standard output. Stateless; parses may run on any thread.
namespace GPIFileParser {

struct Result {
    QList<ParsedPOIWaypoint> waypoints;
    // OR of the area records' flag bytes: 1 some point has an alert, 4 some point a sound.
    quint8 areaAlertByte = 0;
    // The first category record's name as stored (a "Symbol:" prefix included).
    std::optional<QString> firstCategory;
    // Set when the file is of a kind this reader cannot take (a scrambled file, a file
    // past the size limit); the text says so for the rider. The points are then empty.
    std::optional<QString> unsupportedReason;
    // Points the file holds whose records are too short to read.
    qsizetype unreadPoints = 0;
    // Where damage made the walk stop or pass over records that may hold further points, one
    // sentence each for the rider.
    QStringList damage;
};

// Empty when every point of the file was read; otherwise how many were read, how many were
// not and why, in the rider's words.
QString shortfall(const Result& result);
// What a screen that shows the file's points says over them: why it could not be read, or
// how many of its points could not; empty when the whole file was read.
QString readNotice(const Result& result);

// Files above this size are not read.
inline constexpr qint64 maximumFileSize = qint64(512) * 1024 * 1024;
// Photos written per parse at most; further photo sub-records are dropped.
inline constexpr qsizetype maximumImageFiles = 100000;

Result parseWaypoints(const QByteArray& data, const POISymbolBitmapCache::Scope& scope);
// The same for an open file, read from its start. The file's bytes are let go of behind
// the walk as it goes, so a large file does not stay in memory beside the points read
// from it. Nothing when the file cannot be read (its errorString() says why); a file past
// the size limit is not read at all and gives the reason.
std::optional<Result> parseFile(QFile& file, const POISymbolBitmapCache::Scope& scope);

// ---- The pieces of the walk, public for the asset extraction and the tests.

// What one waypoint's sub-records yield.
struct WaypointExtraData {
    bool hasAlert = false;
    std::optional<quint16> proximityMeters;
    std::optional<quint8> soundNbr;
    std::optional<quint16> categoryRefId;
    std::optional<quint16> bitmapRefId;
    std::optional<QString> comment;
    std::optional<GPIPOIAddress> address;
    std::optional<GPIPOIContact> contact;
    QList<QByteArray> imageDataList;
    std::optional<GPIPOIDescription> poiDescription;
    QList<GPIRawExtraRecord> rawExtraRecords;
};

// Little-endian values at an offset; 0 when the value would reach past the data. The
// 24-bit reader sign-extends.
quint16 readUInt16LE(const QByteArray& data, qint64 offset);
qint32 readInt24LE(const QByteArray& data, qint64 offset);
quint32 readUInt32LE(const QByteArray& data, qint64 offset);

// At most `maximum` bytes from `offset` as lower-case hex pairs separated by blanks.
QString hexPreview(const QByteArray& data, qint64 offset, qint64 maximum);
bool isLoggingEnabled();
// The name of the text encoding a code page selects ("windows-1252", "utf-8").
QString textEncoding(quint16 codePage);

// What the last stage needs of a point the walk already put into the result list: the
// walk builds the results in place, and only these few fields wait for the assets.
struct AssetReferences {
    std::optional<quint16> categoryRefId;
    std::optional<quint16> bitmapRefId;
    std::optional<quint8> soundNbr;
    QList<QByteArray> imageDataList;
};

// The files one read may write in all: a small multiple of the file read. Identical bytes
// are written once, and further names for them are hard links, so a shared sound costs
// its size once however many points play it.
qint64 assetByteLimit(qint64 fileSize);

// The last stage on results built in place: `references[i]` belongs to `waypoints[i]`.
// Fills the symbol names, symbol images and payloads, photos and sounds. Writes at most
// assetByteLimit(`sourceSize`) bytes; what would go past it is not written, and one
// "[GPI]" line says how much was left out.
void extractAssets(QList<ParsedPOIWaypoint>& waypoints, const std::vector<AssetReferences>& references,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QByteArray>& bitmapsById,
    const QHash<quint8, QByteArray>& soundsByNumber, const POISymbolBitmapCache::Scope& scope, qint64 sourceSize);
// The same with the references of `waypoints[i]` made on demand by `referencesAt(i)`, for
// a caller that keeps them in a more compact form. Called in index order.
void extractAssets(QList<ParsedPOIWaypoint>& waypoints, const std::function<AssetReferences(qsizetype)>& referencesAt,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QByteArray>& bitmapsById,
    const QHash<quint8, QByteArray>& soundsByNumber, const POISymbolBitmapCache::Scope& scope, qint64 sourceSize);

} // namespace GPIFileParser

} // namespace wl
