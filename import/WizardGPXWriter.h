#pragma once

#include "model/GPXImportMetadata.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportTrack.h"
#include "model/GPXImportWaypoint.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace wl {

// The GPX 1.1 text of the import wizard's output files, with Garmin's gpxx and trp
// extensions and, for the library, the program's own gpxwl elements. Pure text functions:
// nothing is read from or written to disk here (WizardImportExecutor::writeGPX does that).
//
// Every document is valid GPX 1.1 whatever the source brought: children in the schema's
// order, at most one extensions element per element, decimals in fixed notation, and a
// kept opening tag only when it is a GPX 1.1 tag, without the attributes GPX 1.1 does not
// give it. Raw XML the import reader kept (a waypoint's extra child elements, the
// metadata's inner XML) is copied as written, but its elements are put in their schema
// place, each once where the schema wants one; metadata children are told by their
// namespaces, not by their prefixes, and one the schema does not take as written is
// mended or left out (see GPXMetadataChild; a time or bounds here); comments and white
// space stay, other text between metadata children does not. The writer's own elements stand in their own
// namespaces whatever the source meant by their prefixes: the written tag binds trp, gpxx
// and gpxwl to them, and a source element using one of those prefixes otherwise carries
// its own declaration.
// A GPX 1.0 source's url and urlname become a link; another child GPX 1.1 has no place
// for goes into the point's extensions only in a namespace of its own (declared on it
// when the written opening tag does not), else it is left out with a log line.
// Texts are escaped, characters XML does not allow are dropped.
class WizardGPXWriter {
public:
    // The namespace prefixes (the default namespace under "") declared on the written
    // opening tag and on the source's own, which kept raw elements may use.
    struct NamespaceScope {
        QHash<QString, QString> written;
        QHash<QString, QString> source;
    };
    static NamespaceScope namespaceScope(const std::optional<QString>& sourceOpenTag, const QString& writtenOpenTag);

    // The whole file: XML declaration, opening tag, metadata named `name` + `nameSuffix`,
    // waypoints, routes, tracks, "</gpx>". One line unless raw XML brings line breaks.
    // documentBytes() gives the file's UTF-8 bytes, written straight into one buffer (a
    // long track would otherwise pass through a text twice the file's size and a
    // conversion); document() is the same content as text.
    static QByteArray documentBytes(const std::optional<QString>& openTag,
        const std::optional<GPXImportMetadata>& metadata, const QString& name,
        const QList<GPXImportWaypoint>& waypoints, const QList<GPXImportRoute>& routes,
        const QList<GPXImportTrack>& tracks, bool tripExtensionsV2, const std::optional<QString>& nameSuffix,
        bool ownExtensions);
    static QString document(const std::optional<QString>& openTag, const std::optional<GPXImportMetadata>& metadata,
        const QString& name, const QList<GPXImportWaypoint>& waypoints, const QList<GPXImportRoute>& routes,
        const QList<GPXImportTrack>& tracks, bool tripExtensionsV2, const std::optional<QString>& nameSuffix,
        bool ownExtensions);

    // The gpx opening tag: the source's own tag amended with the namespaces the content
    // needs, or a new one when there is none or it is not a GPX 1.1 tag.
    static QString namespaces(const std::optional<QString>& openTag, bool tripExtensionsV2, bool ownExtensions);

    // Without a scope, the namespaces of a new opening tag (for the device) and none of a source.
    static QString metadata(const std::optional<GPXImportMetadata>& metadata, const QString& displayName,
        const NamespaceScope* scope = nullptr);
    // Without a scope, the namespaces of a new opening tag and none of a source.
    static QString waypoint(
        const GPXImportWaypoint& waypoint, bool ownExtensions, const NamespaceScope* scope = nullptr);
    static QString route(const GPXImportRoute& route, bool tripExtensionsV2, const std::optional<QString>& nameSuffix,
        bool ownExtensions, const NamespaceScope* scope = nullptr);
    static QString track(
        const GPXImportTrack& track, const std::optional<QString>& nameSuffix, const NamespaceScope* scope = nullptr);

    // A latitude, longitude or elevation: the shortest decimal that reads back as the same
    // double, always in fixed notation ("0.00001", never "1e-05"); a whole value keeps one
    // decimal ("11.0").
    static QString decimalText(double value);

    // Append one trk or trkpt to `out` (UTF-8); the hot path of large tracks.
    static void appendTrack(QByteArray& out, const GPXImportTrack& track, const std::optional<QString>& nameSuffix,
        const NamespaceScope* scope = nullptr);
    static void appendTrackPoint(QByteArray& out, const GPXTrackPoint& point, const NamespaceScope* scope = nullptr);
    static void appendTrackPoint(QString& out, const GPXTrackPoint& point, const NamespaceScope* scope = nullptr);
};

} // namespace wl
