#pragma once

#include "platform/CancellationToken.h"
#include "platform/SerialExecutor.h"
#include "symbols/GarminSymbolAtlas.h"
#include "symbols/GarminSymbolExtractionError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

// Cuts the navigator maker's waypoint symbols out of the symbol atlas of the maker's
// companion app ("image.png" and "manifest.json") into "GarminSymbols": one PNG per
// sprite, named as the manifest names it, and one 64 × 64 palette bitmap per waypoint
// symbol (sprites named "IOP_SYM_…"), plus "extraction-info.json" recording the run.
// The waypoint symbol catalogue reads the PNG files; the symbol settings start the
// extraction and read its record. The atlas is only read.
//
// Operations run one at a time on the extractor's own executor. An extraction writes
// everything into a private staging folder beside "GarminSymbols" first and moves the
// files into place only when every sprite has been cut and converted; a failure or a
// cancellation leaves the previous extraction exactly as it was. Files already in the
// folder that the new atlas does not name are kept.
//
// Sprite names never become paths as they stand: each is reduced to one safe file name
// inside the folder. Sprites that cannot be written (a name that is no file name, a
// rectangle not wholly on the sheet) are skipped with a log line and listed in the result.
class GarminSymbolExtractor {
public:
    struct Options {
        // Nothing: "GarminSymbols" in the application's library folder.
        std::optional<QString> garminSymbolsDirectory;
        // The time written into the record; the current time when empty.
        std::function<QDateTime()> clock;
    };

    struct Outcome {
        // Stopped at a cancellation check: nothing was moved into place, no record written.
        bool cancelled = false;
        // "<manifest name>: <reason>" for each sprite left out, in manifest order.
        QStringList skippedSprites;
    };

    // Where the atlas may lie below the folder the user chose (a copy of the app); the
    // chosen folder itself is tried last, for a user who picks the atlas folder directly.
    static const QStringList& atlasFolderCandidates();
    static QString recordFileName() { return QStringLiteral("extraction-info.json"); }
    static QString waypointSymbolPrefix() { return QStringLiteral("IOP_SYM_"); }
    // "GarminSymbols" in the application's library folder; empty when the platform
    // gives no place for the application's files.
    static QString defaultDirectory();

    // Does no file input or output.
    explicit GarminSymbolExtractor(Options options = {});

    // Empty when there is no library folder: extractions then fail with writeFailed.
    const QString& garminSymbolsDirectory() const { return m_directory; }

    // `progress` is called on the extractor's executor with the fraction done (0 to 1):
    // once per sprite in the PNG pass (up to 0.8), once per waypoint symbol in the bitmap
    // pass (up to 1.0), and with 1.0 once the record is written. `cancel` is checked
    // before every item and before anything is moved into place; a cancelled extraction
    // returns normally with `cancelled` set. Throws GarminSymbolExtractionError.
    QCoro::Task<Outcome> extract(
        QString appFolder, std::function<void(double)> progress, CancellationToken cancel = CancellationToken());
    // The atlas folder of the chosen folder; throws GarminSymbolExtractionError::atlasNotFound.
    QCoro::Task<QString> locateAtlas(QString appFolder);
    QCoro::Task<bool> hasExtractedSymbols();
    // Nothing when the record is missing, unreadable or malformed.
    QCoro::Task<std::optional<ExtractionInfo>> readExtractionInfo();

    // locateAtlas on the calling thread; only reads whether the files exist.
    static QString findAtlas(const QString& appFolder);

private:
    Outcome extractNow(
        const QString& appFolder, const std::function<void(double)>& progress, const CancellationToken& cancel) const;
    std::optional<ExtractionInfo> readRecordNow() const;

    QString m_directory;
    std::function<QDateTime()> m_clock;
    SerialExecutor m_executor;
};

} // namespace wl
