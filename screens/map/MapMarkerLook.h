#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace wl {

struct MapAnnotation;

// A marker's disc, ring, inner disc, glyph and shadow drawn as one picture. The map shows
// every marker as a single textured quad from the scene graph's shared atlas, so markers of
// the same look share one texture and a view full of overlapping markers is drawn in a few
// batches instead of three per marker.
namespace MapMarkerLook {

// The picture's URL ("image://mapmarker/…"); markers that look alike have the same URL.
QUrl url(const MapAnnotation& annotation);

// The side of the square the picture covers, centred on the marker: the disc and the
// shadow around it.
double extent(const MapAnnotation& annotation);

// Draws the look a URL's id names at `scale` pixels per point; a null image for an id that
// names no look.
QImage paint(const QString& id, double scale);

// Installs the engine's image provider once.
void install(QQmlEngine& engine);

} // namespace MapMarkerLook

} // namespace wl
