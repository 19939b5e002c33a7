#pragma once

#include "screens/map/GeoPoint.h"
#include "screens/map/MapLine.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/SharedBlockList.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

namespace wl {

// One marker of the map as its delegate draws it: where, with which title, and its look.
// `key` names the marker across every layer: the kind comes first ("waypoint:", "poi:",
// "search:", "explore:", "explore-flag:", ...), so a waypoint and a point of interest that happen to share an
// id (both are UUIDs handed in from outside, and Explore ids are plain numbers) never
// stand for one another.
struct MapAnnotation {
    QString key;
    QString kind;
    QString title;
    GeoPoint position;
    double size = 28;
    QColor fill;
    QColor ring;
    double ringWidth = 0;
    double innerSize = 0; // an inner disc (moved and new waypoints); 0 for none
    QColor innerFill;
    QString glyph;
    QColor glyphColour = Qt::white;
    double glyphSize = 14;
    QUrl image;
    // The picture fills the marker's square (waypoint symbols) or keeps its proportions.
    bool stretchImage = false;
    double shadowRadius = 2;
    double rotation = 0;
    bool draggable = false;

    friend bool operator==(const MapAnnotation&, const MapAnnotation&) = default;
};

// The markers a map shows, in its order; a file's tens of thousands of points of interest,
// made aside, stand among them as a shared block.
using MapAnnotationList = SharedBlockList<MapAnnotation>;

class MapSymbolPictures;

// What the map view draws of the model: its lines in drawing order (the first lies lowest)
// and its markers in listing order. Points without a position are left out. Waypoints,
// route points and Explore items show their symbol picture where `pictures` has one (without
// it, or without a picture, the glyph); `image` then holds the picture's URL and `fill` the
// colour of the glyph's disc that the picture replaces.
namespace MapContent {
std::vector<MapLine> lines(const MapViewModel& model, const MapViewModel::LineStyle& style);
std::vector<MapAnnotation> annotations(const MapViewModel& model, MapSymbolPictures* pictures = nullptr);
// The same, with `poiMarkers` standing for the markers of the model's points of interest (made
// beforehand with poiMarkers, their pictures looked up; none while they are being made): they
// are shared, in the place the model's would take.
MapAnnotationList annotationsAround(const MapViewModel& model, MapSymbolPictures* pictures,
    std::shared_ptr<const std::vector<MapAnnotation>> poiMarkers);
// The markers of points of interest, in their order, those without a position left out; their
// `image` is the symbol file itself, not yet the map's picture of it. Safe on any thread.
std::vector<MapAnnotation> poiMarkers(const QList<POIAnnotation>& pois);
} // namespace MapContent

} // namespace wl
