/*
 * Reads and writes points-of-interest packages, folders that hold a waypoints.gpx beside the
 * subfolders images, audio and symbols. A save builds a complete new folder under a staging name,
 * brings in the assets the waypoints refer to and then swaps it for the old one. Attaching a
 * picture or sound, or embedding a symbol, instead writes straight into the existing package
 * folder, so the package must have been saved once before. Those calls change at most the package
 * in memory; waypoints.gpx learns of the new asset at the next save. Low-level helpers throw a
 * plain QString, which their callers turn into the POIPackageStoreError that fits the operation.
 */
#include "formats/poi/POIPackageStore.h"

#include "platform/AtomicFileWrite.h"

#include "formats/audio/MP3Encoder.h"
#include "formats/gpi/BMPEncoder.h"
#include "formats/poi/FolderSwap.h"
#include "formats/poi/MP3StreamInfo.h"
#include "formats/poi/POIPackageAssetEncoder.h"
#include "formats/poi/POIPackageAssetPaths.h"
#include "formats/poi/POIPackageGPXParser.h"
#include "model/POIPackageStoreError.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <limits>

namespace wl {

namespace {

namespace fs = std::filesystem;

// Qt and std::filesystem calls work on the same paths here, so the name is handed over in the
// encoding Qt uses for file names.
fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// A URL that is not a local file gives an empty string, which isFolder refuses. Cleaning also
// drops a trailing slash, which the joins with '/' and the prefix test in sourceOfAsset rely on.
QString localFolder(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// Far beyond any package's list of points; a larger file is refused rather than read.
constexpr qint64 maxWaypointsFileSize = qint64(256) << 20;
// Far beyond any picture or sound meant for one point; read into memory whole.
constexpr qint64 maxAssetSourceSize = qint64(256) << 20;
// Symbol bitmaps are a few kilobytes.
constexpr qint64 maxSymbolFileSize = qint64(16) << 20;

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Assets are written directly into the package folder, so a package that was never saved, or whose
// folder has gone, is refused before anything is created.
void requireOnDisk(const QString& packageFolder)
{
    if (!isFolder(packageFolder))
        throw POIPackageStoreError::invalidPackage(QStringLiteral("package not on disk yet"));
}

// Hidden and System bring in dot files, dangling links and special files too: a name counts as
// taken whatever kind of entry holds it. The order is whatever the file system gives.
QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
}

// The regular files of the folder (and links to them); FIFOs, sockets, devices and links
// to them are left out, so that no read waits on one.
QStringList regularFileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
}

// The bytes of a picture or sound handed to the store, read without ever waiting on a
// FIFO or a device, within the limit and inside the folder it was found in.
QByteArray readAssetSource(const GuardedPath& source)
{
    QString reason;
    if (std::optional<QByteArray> bytes = tryReadRegularFile(source, maxAssetSourceSize, reason))
        return std::move(*bytes);
    throw POIPackageStoreError::assetEncodeFailed(QUrl::fromLocalFile(source.path), reason);
}

// Creates `relativeFolder` below the package folder and answers its path, which must still
// lie inside the package once symbolic links are followed. Throws the description of the
// failure.
QString makeSubfolder(const QString& packageFolder, const QString& relativeFolder)
{
    const QString path = packageFolder + u'/' + relativeFolder;
    // An existing folder is no error here. Missing parents are created as well, so callers check
    // with requireOnDisk first; otherwise a package deleted meanwhile would come back as a nearly
    // empty folder.
    std::error_code ec;
    fs::create_directories(fsPath(path), ec);
    if (ec)
        throw FolderSwap::describe(ec, path);
    // Creating the folder does not prove where it lies: "images" may be a link to somewhere else.
    // The resolved path is answered, and callers build their file names on that.
    const auto inside = resolveInside(packageFolder, relativeFolder);
    if (!inside || !isFolder(*inside))
        throw QStringLiteral("The folder %1 is not inside the package %2").arg(relativeFolder, packageFolder);
    return *inside;
}

// Turns the optional failure reason into a thrown QString that names the path, so that several
// steps can share one catch block in the caller.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (const auto reason = writeFileAtomically(path, bytes))
        throw *reason + QStringLiteral(" (") + path + u')';
}

QString symbolsFolderOf(const QString& packageFolder)
{
    try {
        return makeSubfolder(packageFolder, QStringLiteral("symbols"));
    } catch (const QString& description) {
        throw POIPackageStoreError::fileSystemError(description);
    }
}

// Stores each distinct content once: bytes whose digest matches a numbered file already there get
// that file's name back, even if its extension differs from the one asked for. Otherwise the next
// free number is used.
QString storeSymbolBytes(const QString& symbolsFolder, const QByteArray& bytes, const QString& extension)
{
    if (const auto existing
        = POIPackageStore::existingSymbolFileName(symbolsFolder, POIPackageStore::contentDigest(bytes)))
        return *existing;
    const QString name = POIPackageStore::nextSymbolFileName(symbolsFolder, extension);
    try {
        writeAtomically(symbolsFolder + u'/' + name, bytes);
    } catch (const QString& description) {
        throw POIPackageStoreError::fileSystemError(description);
    }
    return name;
}

// An id that no waypoint carries, for example because the point was removed while the picture was
// being encoded, changes nothing.
void setImagePath(POIPackage& package, const QUuid& id, const QString& path)
{
    for (POIPackageWaypoint& waypoint : package.waypoints) {
        if (waypoint.id == id) {
            waypoint.imageRelativePath = path;
            return;
        }
    }
}

void setAudioPath(POIPackage& package, const QUuid& id, const QString& path)
{
    for (POIPackageWaypoint& waypoint : package.waypoints) {
        if (waypoint.id == id) {
            waypoint.audioRelativePath = path;
            return;
        }
    }
}

// A save carries assets from the folder it replaces and, for a package saved somewhere new,
// from the folder the package was loaded from.
QStringList assetSources(const POIPackage& package, const QString& target)
{
    // The order matters, since assetSource takes the first hit: a file in the folder being
    // replaced wins over one of the same relative path in the folder the package was loaded from.
    QStringList sources;
    if (isFolder(target))
        sources << target;
    if (package.url.isLocalFile()) {
        const QString own = localFolder(package.url);
        // Canonical paths are compared so that one folder reached by two spellings or through a
        // link is listed once. For a target that does not exist yet the canonical path is empty,
        // so the package's own folder is still added.
        if (isFolder(own) && QFileInfo(own).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
            sources << own;
    }
    return sources;
}

std::optional<QString> assetSource(const QStringList& sources, const QString& relativePath)
{
    for (const QString& folder : sources) {
        const auto path = POIPackageAssetPaths::resolveAsset(folder, relativePath);
        // A path that does not resolve in one folder may still do so in the next, so the search
        // goes on.
        if (!path)
            continue;
        const QFileInfo info(*path);
        // The canonical path leads past symbolic links, so that the save links or copies the file
        // itself and not a link whose relative target would break in the new folder.
        if (info.isFile())
            return info.canonicalFilePath();
    }
    return std::nullopt;
}

} // namespace

POIPackageStore::POIPackageStore(Options options)
    : m_customSymbolsDirectory(options.customSymbolsDirectory.isEmpty() ? CustomSymbolStore::defaultStorageDirectory()
                                                                        : options.customSymbolsDirectory)
    , m_executor(QStringLiteral("POIPackageStore"))
{
}

POIPackageStore& POIPackageStore::shared()
{
    // Built on the first call and shared from then on, so callers of shared() queue their work on
    // the same executor.
    static POIPackageStore store;
    return store;
}

QCoro::Task<POIPackage> POIPackageStore::load(QUrl url)
{
    auto job = [url] {
        // What is loaded is only shown: no one waits for it once the application ends.
        const EndableRead endable;
        return loadNow(url);
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<void> POIPackageStore::save(POIPackage package, QUrl url)
{
    // The job owns its copy of the package: edits made by the caller while the save is waiting or
    // running do not reach the file.
    auto job = [package = std::move(package), url] { saveNow(package, url); };
    co_await m_executor.run(std::move(job));
}

// A path that is no folder or lacks waypoints.gpx counts as an invalid package, while a file that
// is there but cannot be read, or exceeds the limit, is a file system error. Malformed XML is
// reported by the parser's own exception.
POIPackage POIPackageStore::loadNow(const QUrl& url)
{
    const QString folder = localFolder(url);
    if (!isFolder(folder))
        throw POIPackageStoreError::invalidPackage(QStringLiteral("Not a directory: ") + url.toLocalFile());
    const QString gpxPath = folder + u'/' + QString::fromUtf16(POIPackageAssetPaths::waypointsFileName);
    if (!QFileInfo(gpxPath).exists())
        throw POIPackageStoreError::invalidPackage(
            QStringLiteral("Missing waypoints.gpx in ") + QFileInfo(folder).fileName());
    QString reason;
    const std::optional<QByteArray> data = tryReadRegularFile({ gpxPath, folder }, maxWaypointsFileSize, reason);
    if (!data)
        throw POIPackageStoreError::fileSystemError(reason + QStringLiteral(" (") + gpxPath + u')');
    POIPackageGPXParser::Contents contents = POIPackageGPXParser::read(*data, url);
    // The URL is kept with the contents because later calls depend on it: attachments go into that
    // folder, and a save elsewhere fetches the assets from it.
    POIPackage package;
    package.url = url;
    package.fileType = contents.fileType;
    package.categoryMode = contents.categoryMode;
    package.waypoints = std::move(contents.waypoints);
    package.leftOutFiles = std::move(contents.leftOutFiles);
    return package;
}

// The steps are ordered so that the target stays as it was until the final swap: write the GPX,
// bring in the assets, sweep the asset folders, replace. A failure on the way removes the staging
// folder and leaves the old package in place.
void POIPackageStore::saveNow(const POIPackage& package, const QUrl& url)
{
    const QString target = localFolder(url);
    // Built under a name of its own, so that no item of the user's ("X.wlpoi.tmp") or of
    // another save is ever touched.
    const QString staging = FolderSwap::stagingPath(target, QStringLiteral("save"));
    // Cleans up and answers the error instead of throwing it, so that each caller writes "throw
    // fail(...)" and the compiler sees that the path ends there.
    const auto fail = [&staging](const QString& description) {
        FolderSwap::removeItem(staging);
        return POIPackageStoreError::fileSystemError(description);
    };
    // A package that was there when the save began must still be there at its end: one
    // deleted or renamed meanwhile does not come back. A new one takes a free name only.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link under the target's name counts as
    // something that exists and is not mistaken for a free name.
    const bool replacing = fs::exists(fs::symlink_status(fsPath(target), ec));
    ec.clear();

    fs::create_directories(fsPath(staging), ec);
    if (ec)
        throw POIPackageStoreError::fileSystemError(FolderSwap::describe(ec, staging));

    try {
        writeAtomically(staging + u'/' + QString::fromUtf16(POIPackageAssetPaths::waypointsFileName),
            POIPackageGPXParser::write(package).toUtf8());
    } catch (const QString& description) {
        throw fail(description);
    }

    const QSet<QString> referenced = POIPackageAssetPaths::referencedAssets(package);
    const QStringList sources = assetSources(package, target);
    for (const QString& relativePath : referenced) {
        const auto source = assetSource(sources, relativePath);
        // A reference whose file is in neither folder does not stop the save; the points
        // themselves are still written.
        if (!source)
            continue;
        const QString destination = staging + u'/' + relativePath;
        // Two references can lead to one file, for instance names differing in case on a file
        // system that ignores case. The first one placed stays, as linking onto an existing name
        // would fail.
        if (QFileInfo::exists(destination))
            continue;
        fs::create_directories(fsPath(QFileInfo(destination).path()), ec);
        if (ec)
            throw fail(FolderSwap::describe(ec, QFileInfo(destination).path()));
        // A second name for the same bytes costs nothing; a copy is the fallback.
        fs::create_hard_link(fsPath(*source), fsPath(destination), ec);
        // Linking fails across file systems, for example. copy_file sets ec anew, so the check
        // below judges the copy alone. A linked asset shares its bytes with the package it came
        // from, so asset files must be replaced under their name and not rewritten in place, or
        // both packages would change.
        if (ec) {
            fs::copy_file(fsPath(*source), fsPath(destination), ec);
            if (ec)
                throw fail(FolderSwap::describe(ec, destination));
        }
    }

    // A last sweep of the asset folders: an entry stays if its path relative to the package, such
    // as "images/" plus its name, is among the references. A folder with nothing left in it is
    // dropped.
    for (const QString& subfolder : { QStringLiteral("images"), QStringLiteral("audio"), QStringLiteral("symbols") }) {
        const QString folder = staging + u'/' + subfolder;
        if (!QFileInfo(folder).isDir())
            continue;
        for (const QString& name : entryNames(folder)) {
            if (!referenced.contains(subfolder + u'/' + name))
                FolderSwap::removeItem(folder + u'/' + name);
        }
        if (entryNames(folder).isEmpty())
            QDir().rmdir(folder);
    }

    const FolderSwap::Expect expect = replacing ? FolderSwap::Expect::existing : FolderSwap::Expect::nothing;
    // First step that touches the target. The expectation is checked as part of the replacement,
    // so a target that vanished or appeared since the save began makes it fail.
    ec = FolderSwap::replace(target, staging, expect);
    if (ec)
        throw fail(FolderSwap::describeReplace(ec, target, expect));
    // Clears away whatever the replacement leaves under the staging name.
    FolderSwap::removeItem(staging);
}

// A file inside the package is bound to the package folder, so the guarded read can hold it to
// that folder; another file is given by its path alone.
GuardedPath POIPackageStore::sourceOfAsset(const QUrl& url, const QUrl& packageURL)
{
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString package = localFolder(packageURL);
    // The added '/' keeps a sibling apart: "/a/Trip2/x.jpg" is not inside "/a/Trip". Without the
    // test for empty, a package URL that is not local would match every absolute path, since the
    // prefix would be just "/".
    if (!package.isEmpty() && path.startsWith(package + u'/'))
        return { path, package };
    return GuardedPath(path);
}

// Checks the folder, encodes outside the store's executor, then writes on it. The package is held
// by reference across the suspensions, so the caller must keep it alive until the task has
// finished.
QCoro::Task<void> POIPackageStore::attachImage(QUuid waypointID, GuardedPath source, POIPackage& package)
{
    // Taken before the first suspension, so that the jobs work on their own copies and do not
    // touch the package from another thread.
    const QString folder = localFolder(package.url);
    const QUrl sourceURL = QUrl::fromLocalFile(source.path);
    auto check = [folder] { requireOnDisk(folder); };
    co_await m_executor.run(std::move(check));

    auto encode = [source] { return POIPackageAssetEncoder::encodeJPEG(readAssetSource(source), source.path); };
    const std::optional<QByteArray> jpeg = co_await runConcurrently(std::move(encode));
    // No result means the bytes were read but could not be turned into a JPEG. A failed read has
    // already thrown assetEncodeFailed from readAssetSource.
    if (!jpeg)
        throw POIPackageStoreError::pictureNotReadable(
            sourceURL, QStringLiteral("Image re-encode failed for ") + QFileInfo(sourceURL.toLocalFile()).fileName());

    const QString relativePath = POIPackageAssetPaths::imagePath(waypointID);
    auto write = [folder, relativePath, sourceURL, bytes = *jpeg] {
        // Checked a second time because the package may have been deleted or moved during the
        // encoding, and makeSubfolder would create its folder again.
        requireOnDisk(folder);
        try {
            const QString images = makeSubfolder(folder, QStringLiteral("images"));
            writeAtomically(images + u'/' + QFileInfo(relativePath).fileName(), bytes);
        } catch (const QString& description) {
            throw POIPackageStoreError::assetEncodeFailed(sourceURL, description);
        }
    };
    co_await m_executor.run(std::move(write));
    // Set last, so that the waypoint points to the picture only once the file is in place; after a
    // failure it keeps its earlier path.
    setImagePath(package, waypointID, relativePath);
}

// The sound passes through three names in the audio folder: the hidden copy of the source, the
// finished but still hidden partial file, and the target. The copy becomes the partial file by a
// rename if it is already a fitting MP3, otherwise by encoding. As in attachImage, the package
// must outlive the task.
QCoro::Task<void> POIPackageStore::attachAudio(QUuid waypointID, GuardedPath source, POIPackage& package)
{
    const QString folder = localFolder(package.url);
    const QUrl sourceURL = QUrl::fromLocalFile(source.path);
    const QString relativePath = POIPackageAssetPaths::audioPath(waypointID);
    const QString fileName = QFileInfo(relativePath).fileName();
    // The new sound is made under a name of its own beside the old one and takes the old
    // one's place only when it is complete: a failed encoding keeps the previous sound.
    auto prepare = [folder, sourceURL, fileName] {
        requireOnDisk(folder);
        try {
            const QString audio = makeSubfolder(folder, QStringLiteral("audio"));
            const QString target = audio + u'/' + fileName;
            // For a sound called name.mp3 this gives ".name.mp3.", 32 hexadecimal digits and
            // ".part". The random part keeps two attachments to one waypoint from sharing a file,
            // and the common folder lets the later rename replace the target in one step.
            const QString partial = audio + QStringLiteral("/.") + fileName + u'.'
                + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
            return std::pair<QString, QString> { target, partial };
        } catch (const QString& description) {
            throw POIPackageStoreError::assetEncodeFailed(sourceURL, description);
        }
    };
    const std::pair<QString, QString> paths = co_await m_executor.run(std::move(prepare));
    const QString target = paths.first;
    const QString partial = paths.second;

    // The source is read once, through the guarded read, into a hidden copy beside the
    // new sound (with the source's suffix, which tells an MP3): the probe and the encoder
    // then work on that copy, so a FIFO or a device under the source's name is never opened
    // and a file swapped meanwhile cannot reach them.
    const QString copy = partial + QStringLiteral(".source.") + QFileInfo(sourceURL.toLocalFile()).suffix().toLower();
    auto take = [source, sourceURL, copy] {
        const QByteArray bytes = readAssetSource(source);
        if (const auto reason = writeFileAtomically(copy, bytes)) {
            FolderSwap::removeItem(copy);
            throw POIPackageStoreError::assetEncodeFailed(sourceURL, *reason + QStringLiteral(" (") + copy + u')');
        }
        return isCompatibleMP3(QUrl::fromLocalFile(copy));
    };
    bool compatible = false;
    try {
        compatible = co_await runConcurrently(std::move(take));
    } catch (...) {
        // Covers a failure in the read, the write or the probe, so that no hidden copy stays
        // behind in the package.
        FolderSwap::removeItem(copy);
        throw;
    }
    if (compatible) {
        // A fitting MP3 is taken over byte for byte, which spares it the loss of a second
        // encoding. The rename also uses up the copy, so nothing is left to remove.
        auto keep = [sourceURL, copy, partial] {
            std::error_code ec;
            fs::rename(fsPath(copy), fsPath(partial), ec);
            if (ec) {
                FolderSwap::removeItem(copy);
                throw POIPackageStoreError::assetEncodeFailed(sourceURL, FolderSwap::describe(ec, partial));
            }
        };
        co_await m_executor.run(std::move(keep));
    } else {
        auto encode = [sourceURL, copy, partial] {
            try {
                // Encodes to 128 kbit/s at 44100 Hz, the same values isCompatibleMP3 tests for;
                // change the two together.
                MP3Encoder::encodeNow(copy, 128, 44100.0, partial);
            } catch (const std::exception& error) {
                FolderSwap::removeItem(copy);
                FolderSwap::removeItem(partial);
                const QString description = QString::fromUtf8(error.what());
                const auto* encoder = dynamic_cast<const MP3Encoder::Error*>(&error);
                // A source that is not mono gets an error of its own, so that it can be told apart
                // from other encoding failures.
                if (encoder && encoder->kind() == MP3Encoder::Error::Kind::nonMonoSource)
                    throw POIPackageStoreError::soundNotMono(sourceURL, description);
                throw POIPackageStoreError::assetEncodeFailed(sourceURL, description);
            }
            FolderSwap::removeItem(copy);
        };
        co_await runConcurrently(std::move(encode));
    }

    auto commit = [sourceURL, partial, target] {
        std::error_code ec;
        // Replaces an earlier sound of this waypoint. If the package folder has gone meanwhile,
        // the rename fails and does not bring it back.
        fs::rename(fsPath(partial), fsPath(target), ec);
        if (ec) {
            FolderSwap::removeItem(partial);
            throw POIPackageStoreError::assetEncodeFailed(sourceURL, FolderSwap::describe(ec, target));
        }
    };
    co_await m_executor.run(std::move(commit));
    setAudioPath(package, waypointID, relativePath);
}

// The job captures the store itself, so the store must outlive the task as well as the package.
// Waypoints are switched after the file is stored, and only those that use this library symbol.
QCoro::Task<QString> POIPackageStore::embedLibrarySymbol(QUuid customSymbolID, POIPackage& package)
{
    const QString folder = localFolder(package.url);
    auto job = [this, customSymbolID, folder] { return embedLibrarySymbolNow(customSymbolID, folder); };
    const QString name = co_await m_executor.run(std::move(job));
    const auto embedded = POIPackageSymbolReference::packageEmbedded(name);
    for (POIPackageWaypoint& waypoint : package.waypoints) {
        if (waypoint.symbol.customSymbolId() == customSymbolID)
            waypoint.symbol = embedded;
    }
    co_return name;
}

QString POIPackageStore::embedLibrarySymbolNow(const QUuid& customSymbolID, const QString& packageFolder) const
{
    requireOnDisk(packageFolder);
    const QString symbols = symbolsFolderOf(packageFolder);

    // Only the symbol's own files are candidates: another symbol's picture never stands in.
    QString reason;
    // A library file that is missing, unreadable, too large or empty ends up as empty bytes, which
    // lets the older PNG be tried before giving up.
    QByteArray bytes = tryReadRegularFile(
        { CustomSymbolStore::bmpURL(m_customSymbolsDirectory, customSymbolID).toLocalFile(), m_customSymbolsDirectory },
        maxSymbolFileSize, reason)
                           .value_or(QByteArray());
    if (bytes.isEmpty()) {
        // The PNG is converted, so that either source is stored as a bitmap. A failed conversion
        // leaves the bytes empty and ends in the error below.
        if (const auto png = legacySymbolPNGData(customSymbolID, symbols))
            bytes = BMPEncoder::bmpFromImageData(*png).value_or(QByteArray());
    }
    if (bytes.isEmpty())
        throw POIPackageStoreError::invalidPackage(QStringLiteral("No BMP source found for library custom symbol ")
            + uuidText(customSymbolID) + QStringLiteral(" (checked Library BMP + legacy embedded PNG paths)."));
    return storeSymbolBytes(symbols, bytes, QStringLiteral("bmp"));
}

// Runs at once on the calling thread, unlike embedLibrarySymbol, and changes no waypoint: the
// caller has to put the answered file name to use.
QString POIPackageStore::embedSymbolBitmap(
    const QByteArray& bytes, const QString& fileExtension, const QUrl& packageURL)
{
    const QString folder = localFolder(packageURL);
    requireOnDisk(folder);
    return storeSymbolBytes(symbolsFolderOf(folder), bytes, fileExtension);
}

// Decides whether attachAudio may keep a sound as it is: the suffix mp3, one channel, 44100 Hz and
// about 128 kbit/s. Anything unreadable or different answers false, which leads to an encoding and
// not to an error.
bool POIPackageStore::isCompatibleMP3(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().toLower() != u"mp3")
        return false;
    const auto info = MP3StreamInfo::read(path);
    if (!info || info->channels != 1 || std::abs(double(info->sampleRate) - 44100.0) > 0.5)
        return false;
    const double kbps = info->estimatedDataRate / 1000.0;
    if (!std::isfinite(kbps) || std::abs(kbps) > 1.0e15)
        return false;
    // Rounding comes first, so whole rates from 126 to 130 pass: 130400 bit/s becomes 130, two
    // away, and is accepted, while 130500 becomes 131, three away, and is refused.
    return std::abs(std::round(kbps) - 128.0) < 3.0;
}

// Goes one past the highest number in use, whatever the extension, and fills no gaps:
// symbol-007.png and symbol-012.bmp lead to symbol-013. An empty folder starts at symbol-001.
QString POIPackageStore::nextSymbolFileName(const QString& symbolsFolder, const QString& fileExtension)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\Asymbol-(\\d{3,})\\.(png|bmp)\\z"), QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    for (const QString& name : entryNames(symbolsFolder)) {
        const auto match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 number = match.capturedView(1).toLongLong(&ok);
        // A run of digits too long for 64 bits fails to convert and is passed over.
        if (ok)
            highest = std::max(highest, number);
    }
    // Adding one to the largest value would overflow a signed integer, which is undefined, so the
    // numbering stops with an error first.
    if (highest == std::numeric_limits<qint64>::max())
        throw POIPackageStoreError::fileSystemError(QStringLiteral("No symbol file number is left after ")
            + QString::number(highest) + QStringLiteral(" in ") + symbolsFolder);
    const qint64 next = highest + 1;
    const QString extension = fileExtension.toLower();
    // Numbers are padded to three digits, as in symbol-042; from 1000 on they are written in full,
    // which the pattern's "three or more digits" still finds.
    if (next < 1000)
        return QStringLiteral("symbol-%1.").arg(next, 3, 10, QLatin1Char('0')) + extension;
    return QStringLiteral("symbol-") + QString::number(next) + u'.' + extension;
}

// Reads and hashes the candidates one by one until the digest matches. With several equal files
// the first one listed is taken, and the listing is unsorted.
std::optional<QString> POIPackageStore::existingSymbolFileName(const QString& symbolsFolder, const QString& digest)
{
    if (!QFileInfo(symbolsFolder).isDir())
        return std::nullopt;
    for (const QString& name : regularFileNames(symbolsFolder)) {
        // Only files the store numbered itself are reused; files named by hand or by other
        // tools are left to the waypoints that name them.
        if (!POIPackageAssetPaths::isSymbolFileName(name))
            continue;
        QString reason;
        const std::optional<QByteArray> bytes = tryReadRegularFile(
            { symbolsFolder + u'/' + name, symbolsFolder }, maxSymbolFileSize, reason);
        // A file that cannot be read or is over the limit is passed over, so the worst outcome is
        // that the same bytes are stored again under a new number.
        if (bytes && contentDigest(*bytes) == digest)
            return name;
    }
    return std::nullopt;
}

std::optional<QByteArray> POIPackageStore::legacySymbolPNGData(
    const QUuid& customSymbolID, const QString& symbolsFolder)
{
    const auto readWhole = [&symbolsFolder](const QString& path) -> std::optional<QByteArray> {
        QString reason;
        std::optional<QByteArray> bytes = tryReadRegularFile({ path, symbolsFolder }, maxSymbolFileSize, reason);
        // An empty file counts as missing, so the search by number still gets its turn.
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        return bytes;
    };
    // The symbol's own id in the file name is a sure match and is therefore tried before the guess
    // by number.
    if (auto own = readWhole(symbolsFolder + u'/' + uuidText(customSymbolID) + QStringLiteral(".png")))
        return own;

    // Older packages named their one embedded picture by number only. With a single such
    // picture it can only be this symbol's; of several, any other symbol's could stand in
    // for it, so none is taken.
    static const QRegularExpression legacyName(
        QStringLiteral("\\Asymbol-\\d{3,}\\.png\\z"), QRegularExpression::CaseInsensitiveOption);
    QStringList candidates;
    for (const QString& name : regularFileNames(symbolsFolder)) {
        if (legacyName.match(name).hasMatch())
            candidates.append(name);
    }
    // Bitmaps do not count: symbol-001.png beside symbol-002.bmp is still a single candidate,
    // whereas symbol-001.png beside symbol-002.png gives no answer.
    if (candidates.size() != 1)
        return std::nullopt;
    return readWhole(symbolsFolder + u'/' + candidates.first());
}

// SHA-256 as 64 lowercase hexadecimal digits. existingSymbolFileName compares the text exactly, so
// a digest passed to it must have this form.
QString POIPackageStore::contentDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace wl
