/*
 * Finds an atlas below a chosen folder, cuts its sheet into PNG files and palette bitmaps, and
 * installs them with a record of the run. The public coroutines wrap plain synchronous work into
 * jobs for one serial executor, so two jobs do not touch the target folder at once. An extraction
 * reads the whole atlas, plans each sprite, writes two passes into a staging folder, renames the
 * results into place and writes the record last. That order matters: the record's presence is what
 * hasExtractedSymbols() takes as proof of a finished run.
 */
#include "symbols/GarminSymbolExtractor.h"

#include "platform/AppFolders.h"
#include "platform/AtomicFileWrite.h"
#include "platform/GuardedImageRead.h"
#include "platform/NewFileWrite.h"
#include "platform/ReasonText.h"
#include "platform/SafePath.h"
#include "platform/StrictJson.h"
#include "symbols/CustomSymbolConversionError.h"
#include "symbols/CustomSymbolConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace wl {

Q_LOGGING_CATEGORY(lcGarminSymbols, "wl.symbols.extraction")

namespace {

// A manifest of every symbol the maker ships is well under a megabyte; anything near
// this is not a manifest.
constexpr qint64 maximumManifestBytes = 64 * 1024 * 1024;
// The record is a JSON object of two short values, well under a hundred bytes as written here, so
// this bound leaves ample room.
constexpr qint64 maximumRecordBytes = 64 * 1024;
constexpr qint64 maximumSpriteSheetBytes = 64 * 1024 * 1024;
constexpr int bitmapSide = 64;

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

// Only the folder's last component is shown, not its whole path. Both values go into one arg()
// call, so a "%2" inside a file name is not taken for a placeholder.
QString couldNotSave(const QString& fileName, const QString& folder)
{
    return QStringLiteral("The file %1 couldn\u2019t be saved in the folder %2.")
        .arg(quoted(fileName), quoted(QFileInfo(folder).fileName()));
}

// The atlas is a folder of the app the rider chose: a FIFO or a device under the name of one
// of its files is refused unopened rather than waited on, and so is a link leading out of it.
AtlasManifest readManifest(const QDir& atlas)
{
    QString refusal;
    const std::optional<QByteArray> text = tryReadRegularFile(
        { atlas.filePath(QStringLiteral("manifest.json")), atlas.path() }, maximumManifestBytes, refusal);
    if (!text) {
        throw GarminSymbolExtractionError::invalidManifest(
            QStringLiteral("Its file manifest.json cannot be read: ") + reasonEndingSentence(refusal));
    }
    try {
        return AtlasManifest::decode(*text);
    } catch (const JsonDecodeError& error) {
        // The same app chosen again gives the same file: the rider is told what is wrong with it.
        throw GarminSymbolExtractionError::invalidManifest(
            QStringLiteral("Its file manifest.json does not list the symbols in the form this program reads (%1): "
                           "the app may be damaged or of a version this program does not know.")
                .arg(error.message()));
    }
}

// Fixes one pixel format for the sheet, whatever the PNG held; the cuts inherit it, so both passes
// work on 32-bit pixels with alpha.
QImage readSpriteSheet(const QDir& atlas)
{
    const std::optional<QImage> image
        = tryReadImageFile({ atlas.filePath(QStringLiteral("image.png")), atlas.path() }, maximumSpriteSheetBytes);
    if (!image)
        throw GarminSymbolExtractionError::spriteSheetUnreadable();
    return image->convertToFormat(QImage::Format_ARGB32);
}

// The tests run left to right: x must be inside the sheet before the remaining width is computed,
// so that the difference is positive. On a sheet 512 pixels wide, an item at x = 500 may be 12
// wide (512 - 500) but not 13.
bool liesOnSheet(const AtlasItem& item, const QImage& sheet)
{
    // Compared without adding, so that huge values from the manifest cannot overflow.
    return item.width > 0 && item.height > 0 && item.x >= 0 && item.y >= 0 && item.x < sheet.width()
        && item.y < sheet.height() && item.width <= sheet.width() - item.x && item.height <= sheet.height() - item.y;
}

// Call only for items that passed liesOnSheet(): the narrowing to int loses nothing then, whereas
// QImage::copy() would fill any part beyond the sheet with transparent pixels.
QImage cut(const QImage& sheet, const AtlasItem& item)
{
    return sheet.copy(int(item.x), int(item.y), int(item.width), int(item.height));
}

// An empty result means that the encoder failed; the caller tests for that before writing.
QByteArray encodePNG(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

// The staging folder is private to one extraction, so a plain checked write is enough;
// the move into place is the step that must not leave a half-written file behind.
bool writeStagedFile(const QString& path, const QByteArray& bytes)
{
    // The result of writeNewFile() tests true on failure, hence the negation: this function
    // returns true on success.
    return !writeNewFile(path, bytes);
}

// "IOP_SYM_flag.png" → "IOP_SYM_flag"; a name without a dot (or with one only at its
// start) has no extension and stays as it is.
QString withoutLastExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Encodes the name as QFile does, so that std::filesystem addresses the same file that was written
// through Qt.
std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A manifest item with the outcome of its checks, carried from the planning loop into both writing
// passes. Skipped sprites stay in the list, so that progress still counts them.
struct PlannedSprite {
    AtlasItem item;
    // Empty when the sprite is skipped.
    QString fileName;
    // Taken from the name alone, so it may be true for a skipped sprite as well.
    bool isWaypointSymbol = false;
};

} // namespace

const QStringList& GarminSymbolExtractor::atlasFolderCandidates()
{
    // The order decides, because findAtlas() stops at the first folder that holds both files. The
    // last entry, ".", becomes the chosen folder itself once the path is cleaned.
    static const QStringList candidates { QStringLiteral("Contents/AtlasPages/UserData/2pt0X"),
        QStringLiteral("Wrapper/Tread.app/AtlasPages/UserData/2pt0X"), QStringLiteral(".") };
    return candidates;
}

QString GarminSymbolExtractor::defaultDirectory()
{
    const QString library = AppFolders::applicationSupport();
    // A relative or empty path would be resolved against the process's working folder, so it
    // counts as having no library folder.
    if (!QDir::isAbsolutePath(library))
        return {};
    return QDir(library).filePath(QStringLiteral("GarminSymbols"));
}

// A directory given in the options is taken as it stands, even an empty one. An empty directory
// means there is no folder: extractions throw writeFailed and the record reads as missing.
GarminSymbolExtractor::GarminSymbolExtractor(Options options)
    : m_directory(options.garminSymbolsDirectory ? *options.garminSymbolsDirectory : defaultDirectory())
    , m_clock(options.clock ? std::move(options.clock) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_executor(QStringLiteral("GarminSymbolExtractor"))
{
}

QString GarminSymbolExtractor::findAtlas(const QString& appFolder)
{
    // An empty path would mean the process's working folder, which nobody chose.
    if (appFolder.isEmpty())
        throw GarminSymbolExtractionError::atlasNotFound();
    const QDir app(appFolder);
    for (const QString& candidate : atlasFolderCandidates()) {
        const QString folder = QDir::cleanPath(app.filePath(candidate));
        // Either may be a file or a folder of that name; reading tells them apart later.
        if (QFileInfo::exists(folder + QStringLiteral("/image.png"))
            && QFileInfo::exists(folder + QStringLiteral("/manifest.json")))
            return folder;
    }
    throw GarminSymbolExtractionError::atlasNotFound();
}

// The folder is passed by value because the coroutine may be suspended while the caller's string
// goes away; the job holds its own copy for the executor.
QCoro::Task<QString> GarminSymbolExtractor::locateAtlas(QString appFolder)
{
    auto job = [appFolder] { return findAtlas(appFolder); };
    co_return co_await m_executor.run(std::move(job));
}

// The job reaches the directory and the clock through `this`, so the extractor must exist until
// the job has ended. An exception thrown by extractNow() is meant for whoever awaits the task.
QCoro::Task<GarminSymbolExtractor::Outcome> GarminSymbolExtractor::extract(
    QString appFolder, std::function<void(double)> progress, CancellationToken cancel)
{
    auto job = [this, appFolder, progress, cancel] { return extractNow(appFolder, progress, cancel); };
    co_return co_await m_executor.run(std::move(job));
}

// Looks only at whether the record exists, not at its content: this can be true while
// readExtractionInfo() gives nothing because the record is malformed.
QCoro::Task<bool> GarminSymbolExtractor::hasExtractedSymbols()
{
    auto job
        = [this] { return !m_directory.isEmpty() && QFileInfo::exists(QDir(m_directory).filePath(recordFileName())); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<std::optional<ExtractionInfo>> GarminSymbolExtractor::readExtractionInfo()
{
    auto job = [this] { return readRecordNow(); };
    co_return co_await m_executor.run(std::move(job));
}

std::optional<ExtractionInfo> GarminSymbolExtractor::readRecordNow() const
{
    if (m_directory.isEmpty())
        return std::nullopt;
    // The reason for a refusal is dropped, since callers get the same empty answer for a missing,
    // unreadable or malformed record.
    QString ignored;
    const std::optional<QByteArray> record = tryReadRegularFile(
        { QDir(m_directory).filePath(recordFileName()), m_directory }, maximumRecordBytes, ignored);
    if (!record)
        return std::nullopt;
    try {
        return ExtractionInfo::decode(*record);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

GarminSymbolExtractor::Outcome GarminSymbolExtractor::extractNow(
    const QString& appFolder, const std::function<void(double)>& progress, const CancellationToken& cancel) const
{
    // The callback is optional, and calling an empty std::function would throw.
    const auto report = [&progress](double fraction) {
        if (progress)
            progress(fraction);
    };

    // The atlas is located, read and decoded before any folder is created, so an unusable atlas
    // changes nothing on disk.
    const QDir atlas(findAtlas(appFolder));
    const AtlasManifest manifest = readManifest(atlas);
    const QImage sheet = readSpriteSheet(atlas);

    if (m_directory.isEmpty())
        throw GarminSymbolExtractionError::writeFailed(
            QStringLiteral("There is no folder for the application\u2019s files on this computer."));
    const QFileInfo target(m_directory);
    if (!QDir().mkpath(m_directory) || !QFileInfo(m_directory).isDir())
        throw GarminSymbolExtractionError::writeFailed(
            QStringLiteral("The folder %1 couldn\u2019t be created in the folder %2.")
                .arg(quoted(target.fileName()), quoted(QFileInfo(target.absolutePath()).fileName())));
    // Beside the target, so that the files move into place by renaming on one file system.
    QTemporaryDir staging(
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-staging-XXXXXX"));
    // QTemporaryDir deletes its folder when it goes out of scope, so the early returns and throws
    // below need no clean-up of their own.
    if (!staging.isValid())
        throw GarminSymbolExtractionError::writeFailed(staging.errorString());
    const QDir stagingDir(staging.path());

    Outcome outcome;
    QList<PlannedSprite> sprites;
    sprites.reserve(manifest.items.size());
    qsizetype symbolCount = 0;
    for (const AtlasItem& item : manifest.items) {
        PlannedSprite sprite { item, {}, item.name.startsWith(waypointSymbolPrefix()) };
        QString reason;
        // The checks run in this order and the first that fails gives the reason. The record's
        // name is kept free for the record, because a file of that name marks a finished
        // extraction.
        const std::optional<QString> fileName = safeComponent(item.name);
        if (!fileName)
            reason = QStringLiteral("the name is not a file name");
        else if (*fileName == recordFileName())
            reason = QStringLiteral("the name is that of the extraction record");
        else if (!liesOnSheet(item, sheet))
            reason
                = QStringLiteral("its rectangle (%1, %2, %3 \u00D7 %4) does not lie on the %5 \u00D7 %6 sprite sheet")
                      .arg(item.x)
                      .arg(item.y)
                      .arg(item.width)
                      .arg(item.height)
                      .arg(sheet.width())
                      .arg(sheet.height());
        if (reason.isEmpty()) {
            // From here on, a non-empty file name means that all checks passed; both passes rely
            // on it before cutting.
            sprite.fileName = *fileName;
        } else {
            qCWarning(lcGarminSymbols).noquote() << QStringLiteral("Skipped sprite \"%1\": %2").arg(item.name, reason);
            outcome.skippedSprites.append(item.name + QStringLiteral(": ") + reason);
        }
        // Skipped symbols are counted too, matching the second pass, which advances its index for
        // them; otherwise the fraction could exceed 1.
        if (sprite.isWaypointSymbol)
            ++symbolCount;
        sprites.append(sprite);
    }

    QStringList staged;
    QSet<QString> stagedSet;
    // Keeps each name once, in the order of writing. A name listed twice would be renamed twice,
    // and the second rename would find its source gone.
    const auto stage = [&](const QString& fileName) {
        if (!stagedSet.contains(fileName)) {
            stagedSet.insert(fileName);
            staged.append(fileName);
        }
    };

    const qsizetype itemCount = sprites.size();
    for (qsizetype i = 0; i < itemCount; ++i) {
        // Leaving here touches nothing in the target folder, as the files written so far exist
        // only in staging.
        if (cancel.isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const PlannedSprite& sprite = sprites.at(i);
        if (!sprite.fileName.isEmpty()) {
            const QByteArray png = encodePNG(cut(sheet, sprite.item));
            if (png.isEmpty() || !writeStagedFile(stagingDir.filePath(sprite.fileName), png))
                throw GarminSymbolExtractionError::writeFailed(QStringLiteral("The file couldn\u2019t be saved."));
            stage(sprite.fileName);
        }
        // The PNG pass fills the first 80 percent: after the third of 10 items it reports 3 × 0.8
        // / 10 = 0.24. With an empty manifest the loop does not run, so there is no division by
        // zero.
        report(double(i + 1) * 0.8 / double(itemCount));
    }

    qsizetype symbolIndex = 0;
    for (const PlannedSprite& sprite : sprites) {
        if (!sprite.isWaypointSymbol)
            continue;
        if (cancel.isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        if (!sprite.fileName.isEmpty()) {
            CustomSymbolConverter::ConversionResult converted;
            try {
                // The sprite is cut from the sheet again, so no cut images have to be held in
                // memory between the passes.
                converted = CustomSymbolConverter::convert(cut(sheet, sprite.item), false, bitmapSide);
            } catch (const CustomSymbolConversionError& error) {
                // Unlike a bad name or rectangle, a failed conversion is not skipped: it ends the
                // whole extraction, before anything has been moved.
                throw GarminSymbolExtractionError::writeFailed(error.errorDescription());
            }
            const QString bitmapName = withoutLastExtension(sprite.fileName) + QStringLiteral(".bmp");
            if (!writeStagedFile(stagingDir.filePath(bitmapName), converted.bmpFile))
                throw GarminSymbolExtractionError::writeFailed(couldNotSave(bitmapName, m_directory));
            stage(bitmapName);
        }
        ++symbolIndex;
        // The bitmap pass adds the remaining 20 percent: with 4 waypoint symbols, the first one
        // reports 0.8 + 0.2 / 4 = 0.85.
        report(0.8 + double(symbolIndex) * 0.2 / double(std::max<qsizetype>(symbolCount, 1)));
    }

    // The last point at which a cancellation counts. The moves below are not interrupted, since
    // stopping between them would mix old and new files.
    if (cancel.isCancelled()) {
        outcome.cancelled = true;
        return outcome;
    }

    // Nothing is moved until every file can be: a folder in the way would stop the moves
    // halfway. Renaming replaces a file (or a symbolic link itself) in one step.
    const QDir targetDir(m_directory);
    for (const QString& fileName : std::as_const(staged)) {
        const QFileInfo existing(targetDir.filePath(fileName));
        // isDir() follows links, so a link to a folder would look like a folder; it is let through
        // because renaming replaces the link and not what it points to.
        if (existing.isDir() && !existing.isSymLink())
            throw GarminSymbolExtractionError::writeFailed(couldNotSave(fileName, m_directory));
    }
    for (const QString& fileName : std::as_const(staged)) {
        std::error_code error;
        // The overload with an error code reports failure without throwing
        // std::filesystem::filesystem_error, so callers see only this module's own exception type
        // for it.
        std::filesystem::rename(
            nativePath(stagingDir.filePath(fileName)), nativePath(targetDir.filePath(fileName)), error);
        if (error)
            throw GarminSymbolExtractionError::writeFailed(couldNotSave(fileName, m_directory));
    }

    // Written after the moves, so that a new record stands for files already in place. The count
    // is that of the manifest, skipped sprites included.
    const ExtractionInfo record { m_clock().toUTC(), qint64(manifest.items.size()) };
    // As with the staged writes, a result that tests true means failure.
    if (writeFileAtomically(targetDir.filePath(recordFileName()), record.encode()))
        throw GarminSymbolExtractionError::writeFailed(couldNotSave(recordFileName(), m_directory));
    // Needed for runs whose passes stop short of the end: without waypoint symbols the last report
    // is 0.8, and an empty manifest has reported nothing yet.
    report(1.0);
    return outcome;
}

} // namespace wl
