#pragma once

#include "screens/map/GeoPoint.h"
#include "screens/map/MapLine.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/SharedBlockList.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <initializer_list>
#include <memory>
#include <unordered_map>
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

class MapSymbolPictures;

namespace MapContent {
// The colour of a marker's dot: its disc's, or its glyph's where it has no disc.
QColor dotColour(const MapAnnotation& marker);
} // namespace MapContent

// The markers of Explore items and of a previewed route, read where the model holds them: a
// route's tens of thousands of points are not copied into markers of the map, a point's marker
// is made the first time it is read (only those in view ever are), and its position and dot
// colour are read without making it. Points without a position are left out. Read on the GUI
// thread only; the pictures must outlive the reads.
class ExploreMarkers {
public:
    ExploreMarkers(ExploreMarkerList points, MapSymbolPictures* pictures);
    ~ExploreMarkers();

    std::size_t size() const { return m_placed.size(); }
    const MapAnnotation& operator[](std::size_t i) const;
    GeoPoint position(std::size_t i) const;
    QColor dotColour(std::size_t i) const;
    // How many of the markers have been made so far.
    std::size_t made() const { return m_made.size(); }

private:
    struct Pictures;
    ExploreMarkerList m_points;
    // The indices of the points with a position, in their order.
    std::vector<qsizetype> m_placed;
    MapSymbolPictures* m_pictures;
    mutable std::unique_ptr<Pictures> m_lookedUp;
    mutable std::unordered_map<std::size_t, MapAnnotation> m_made;
};

// The markers a map shows, in its order; a file's tens of thousands of points of interest,
// made aside, stand among them as a shared block, and the Explore markers, last, are read
// where the model holds them.
class MapAnnotationList {
public:
    MapAnnotationList() = default;
    MapAnnotationList(std::vector<MapAnnotation> own)
        : m_own(std::move(own))
    {
    }
    MapAnnotationList(std::initializer_list<MapAnnotation> own)
        : m_own(own)
    {
    }
    MapAnnotationList(SharedBlockList<MapAnnotation> made, std::shared_ptr<const ExploreMarkers> explore)
        : m_own(std::move(made))
        , m_explore(std::move(explore))
    {
    }

    std::size_t size() const { return m_own.size() + (m_explore ? m_explore->size() : 0); }
    bool empty() const { return size() == 0; }
    const MapAnnotation& operator[](std::size_t i) const
    {
        return i < m_own.size() ? m_own[i] : (*m_explore)[i - m_own.size()];
    }
    const MapAnnotation& front() const { return (*this)[0]; }
    // What the map reads of every marker, without making the ones not made yet.
    GeoPoint position(std::size_t i) const
    {
        return i < m_own.size() ? m_own[i].position : m_explore->position(i - m_own.size());
    }
    QColor dotColour(std::size_t i) const
    {
        return i < m_own.size() ? MapContent::dotColour(m_own[i]) : m_explore->dotColour(i - m_own.size());
    }

    using const_iterator = IndexIterator<MapAnnotationList, MapAnnotation>;
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }
    // Where the shared block stands, and how many elements it holds.
    std::size_t sharedAt() const { return m_own.sharedAt(); }
    std::size_t sharedCount() const { return m_own.sharedCount(); }
    // How many of the Explore markers have been made so far (each the first time it was read).
    std::size_t exploreMarkersMade() const { return m_explore ? m_explore->made() : 0; }

private:
    SharedBlockList<MapAnnotation> m_own;
    std::shared_ptr<const ExploreMarkers> m_explore;
};

// What the map view draws of the model: its lines in drawing order (the first lies lowest)
// and its markers in listing order. Points without a position are left out. Waypoints,
// route points and Explore items show their symbol picture where `pictures` has one (without
// it, or without a picture, the glyph); `image` then holds the picture's URL and `fill` the
// colour of the glyph's disc that the picture replaces.
namespace MapContent {
std::vector<MapLine> lines(const MapViewModel& model, const MapViewModel::LineStyle& style);
std::vector<MapAnnotation> annotations(const MapViewModel& model, MapSymbolPictures* pictures = nullptr);
// The same, as the canvas reads them: the Explore markers are read where the model holds them.
MapAnnotationList annotationList(const MapViewModel& model, MapSymbolPictures* pictures);
// The same, with `poiMarkers` standing for the markers of the model's points of interest (made
// beforehand with poiMarkers, their pictures looked up; none while they are being made): they
// are shared, in the place the model's would take. The Explore markers are read where the
// model holds them.
MapAnnotationList annotationsAround(const MapViewModel& model, MapSymbolPictures* pictures,
    std::shared_ptr<const std::vector<MapAnnotation>> poiMarkers);
// The markers of points of interest, in their order, those without a position left out; their
// `image` is the symbol file itself, not yet the map's picture of it. Safe on any thread.
std::vector<MapAnnotation> poiMarkers(const QList<POIAnnotation>& pois);
} // namespace MapContent

} // namespace wl
