#pragma once

#include "platform/XmlEventReader.h"

namespace wl {

// The GPX readers take the events of the platform's XML event reader.
using GPXAttributes = XmlAttributes;
using GPXEventHandler = XmlEventHandler;

// What one pass over a GPX document read as GPX met.
struct GPXDocumentPass {
    // The bytes the XML parser scanned in all, as XmlEventReader counts them.
    qint64 scannedBytes = 0;
    // Elements standing where GPX does not allow them, each left out with everything inside
    // it (an element inside one left out is not counted again).
    qint64 elementsOutOfPlace = 0;
};

// One streaming pass over the bytes of a GPX file (see XmlEventReader): document type
// declarations are refused and elements nest at most `maximumDepth` levels. Throws
// GPXImportParserError::parsingFailed with the XML parser's description and position when
// the file is not well-formed or is refused. An exception thrown by the handler ends the
// pass and reaches the caller unchanged.
class GPXEventReader {
public:
    static constexpr int maximumDepth = 512;

    // The document as GPX, so that every reader reads the same elements from one file.
    // Elements are told apart by namespace and local name, whatever prefix the file gives
    // them: the handler gets a GPX element (of the GPX 1.1 namespace, also written with
    // https, of GPX 1.0's, or of none) by its local name alone ("wpt"), an element of
    // Garmin's GpxExtensions v3 as "gpxx:<local>", of TripExtensions v1 or v2 as
    // "trp:<local>", of the application's own extensions as "gpxwl:<local>", and any other
    // element as written. The prefixes gpxx, trp and gpxwl stand for those namespaces where
    // the file does not declare them.
    // A root other than GPX's gpx, a GPX element where GPX does not allow it (a waypoint
    // inside a waypoint, a track in a route, a segment in a segment, any GPX element inside
    // extensions or inside an element of another namespace, an element GPX does not know in
    // its namespace), and an element of another namespace in a GPX element whose name as
    // written would read as a GPX element (a default namespace's "trkpt") never reach the
    // handler, nor does anything inside them: the pass counts them instead, but for those
    // inside an extensions element, whose content is another vocabulary's business. An
    // element whose prefix is gpxx, trp or gpxwl bound to another namespace, and one
    // without a prefix named like a GPX element inside an element of another namespace (an
    // extension's "speed"), reach the handler under a prefix that nothing in scope binds,
    // made of the written one ("trp_:stop") or "ns" ("ns:speed"), with an attribute
    // declaring that prefix added after their own: they are kept as the source meant them
    // and never read as GPX's or the application's. Other attributes arrive as written. The
    // document's metadata arrives as "metadata", whatever namespace it makes its default,
    // and what it holds with names as written (its texts may hold markup, its extensions
    // elements of any namespace): only an item of the document or a part of one (a
    // waypoint, route, track, segment or point) is left out and counted there, and a GPX
    // element inside its extensions is left out.
    static GPXDocumentPass readDocument(const QByteArray& data, GPXEventHandler& handler);
    static GPXDocumentPass readDocument(QIODevice& device, GPXEventHandler& handler);

    // The document's events as written, names with their prefixes and nothing left out,
    // for a reader that keeps a file as it is.
    static qint64 read(const QByteArray& data, GPXEventHandler& handler);
    static qint64 read(QIODevice& device, GPXEventHandler& handler);
};

} // namespace wl
