#pragma once

#include "model/GPXImportDocument.h"
#include "model/GeneratePOIEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// The rows of the POI generation window made from a read GPX file: names, kinds, resolved
// symbols and the image and sound each point links. Pure functions; the row building runs
// away from the GUI thread.
namespace GeneratePOIRows {

// The image and sound one point links.
struct LinkedAssets {
    std::optional<QUrl> imageURL;
    std::optional<QUrl> audioURL;
};

// A linked file that was not taken because it lies outside every folder that may be read.
struct RefusedLink {
    QUuid rowId;
    QString pointName;
    // The link as the GPX file writes it.
    QString target;
    QUrl url;
    bool isAudio = false;
};

struct Result {
    QList<GeneratePOIEntry> rows;
    QList<RefusedLink> refused;
    // Symbol names of the file that the navigator does not know (each once, in file order):
    // their rows got "Flag, Blue".
    QStringList unknownSymbols;
};

// The href values of the link elements among a point's fields (as XML), in order; a link
// inside another field is not the point's.
QStringList linkHrefs(const QString& text);

// The first JPEG link and the first tour-guide MP3 or WAV link of a point, resolved against
// the asset folder (the GPX file's folder). Relative targets are taken literally below the
// folder; file URLs as they are; other schemes give nothing. Existence is not tested.
LinkedAssets linkedAssets(const std::optional<QString>& linkText, const QString& assetFolder);

// The file names of the rows' linked files, each once, in row order.
QStringList referencedAssetBasenames(const QList<GeneratePOIEntry>& rows);

// A symbol text as a row keeps it: trimmed of spaces and tabs; "Custom:" references and
// catalogue names (exact) kept; anything else "Flag, Blue".
QString resolveSymbol(const QString& text, const QSet<QString>& knownNames);

// The navigator's catalogue names, for resolveSymbol.
QSet<QString> knownSymbolNames();

// What the window tells the rider of the unknown symbol names of a load: which they were
// and what they became; empty when there were none.
QString unknownSymbolsNotice(const QStringList& names);

// The first of the folders that the file lies inside once `..` steps are removed and symbolic
// links resolved, by the rule of every guarded read given a folder (GuardedPath): a read
// given the folder found here asks it again and follows no link out of it. Nothing when it
// lies inside none of them.
std::optional<QString> folderHolding(const QUrl& file, const QStringList& folders);

// Whether a file may be read: folderHolding finds a folder for it.
bool isInsideAny(const QUrl& file, const QStringList& folders);

// Standalone waypoints in file order, then the points of each route. A linked file outside
// `readableFolders` is left off its row and listed in `refused`.
Result build(const GPXImportDocument& document, const QString& assetFolder, const QStringList& readableFolders,
    const QSet<QString>& knownNames);

} // namespace GeneratePOIRows

} // namespace wl
