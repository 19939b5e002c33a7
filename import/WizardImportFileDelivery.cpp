// The deliveries to folders of this computer: the library and a mounted navigator volume.

#include "import/WizardImportExecutor.h"

#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "platform/SafeFileName.h"
#include "import/ImportExecutorError.h"
#include "import/WizardImportDeliveryRun.h"
#include "model/GPXImportSession.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafePath.h"
#include "symbols/POISymbolBitmapCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace wl {

namespace {

using namespace Qt::StringLiterals;
using FileDestination = WizardImportExecutor::FileDestination;

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Puts the generated file at `target`; the old file stays whole until the new one is
// complete. The generated file (already on disk in full) is moved beside the target under
// a private name and renamed over it; across file systems its bytes are written through
// the checked atomic write instead. A folder in the way is never replaced. Returns whether
// a file was replaced.
bool placeFile(const QUrl& generated, const QString& target)
{
    const QFileInfo existing(target);
    if (existing.isDir())
        fail(u"A folder named "_s + existing.fileName() + u" is in the way."_s);
    const bool replaced = existing.exists() || existing.isSymLink();
    const QString source = generated.toLocalFile();
    const QString staged = QDir(existing.absolutePath())
                               .filePath(besideName(u".", existing.fileName(),
                                   u"-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".part"_s));
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(staged).toStdString(), error);
    if (!error) {
        if (replaced && !existing.isSymLink())
            QFile::setPermissions(staged, QFile::permissions(target));
        std::filesystem::rename(
            QFile::encodeName(staged).toStdString(), QFile::encodeName(target).toStdString(), error);
        if (error) {
            QFile::remove(staged);
            fail(u"Could not write "_s + existing.fileName() + u": "_s
                + QString::fromLocal8Bit(error.message().c_str()));
        }
        return replaced;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"The generated file "_s + generated.fileName() + u" cannot be read: "_s + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(u"The generated file "_s + generated.fileName() + u" cannot be read: "_s + file.errorString());
    if (const std::optional<QString> reason = writeFileAtomically(target, bytes))
        fail(u"Could not write "_s + existing.fileName() + u": "_s + *reason);
    return replaced;
}

void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        fail(u"The folder "_s + folder + u" could not be created."_s);
}

// The library folder below `root` named by the session's folder names, each one safe
// component that stays inside the root.
QString libraryFolder(const QString& root, const std::optional<QStringList>& names)
{
    QString folder = root;
    for (const QString& name : names.value_or(QStringList {})) {
        const std::optional<QString> next = joinInside(folder, name);
        if (!next || QFileInfo(*next).fileName() != name)
            fail(u"Invalid library folder name: "_s + name);
        folder = *next;
    }
    return folder;
}

QString displayPath(const QString& rootLabel, const std::optional<QStringList>& names, const QString& fileName)
{
    QStringList parts { rootLabel };
    parts += names.value_or(QStringList {});
    parts.append(fileName);
    return parts.join(" / "_L1);
}

// The folder below a volume's root that a destination uses, each step found without regard
// to case. Missing GPX and POI folders are made; the navigator's own system folders are
// not: a trip put where the navigator does not look would only seem delivered.
QString volumeFolder(
    const QString& root, FileDestination destination, const std::optional<GPXDestinationSettings>& settings)
{
    QStringList steps;
    bool mayCreate = true;
    const bool sdCard = settings && settings->storageTarget == StorageTarget::sdCard;
    switch (destination) {
    case FileDestination::gpxFolder:
        if (settings && settings->folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom)
            steps = { baseFileName(settings->folderMode.folderName()) };
        else
            steps = sdCard ? QStringList { u"Garmin"_s, u"GPX"_s } : QStringList { u"GPX"_s };
        break;
    case FileDestination::poiFolder:
        steps = sdCard ? QStringList { u"Garmin"_s, u"POI"_s } : QStringList { u"POI"_s };
        break;
    case FileDestination::tripsFolder:
        steps = { u".system"_s, u"Trips"_s };
        mayCreate = false;
        break;
    }
    QString folder = root;
    for (const QString& step : steps) {
        if (const std::optional<QString> found = findChildCaseInsensitive(folder, step);
            found && QFileInfo(*found).isDir()) {
            folder = *found;
            continue;
        }
        if (!mayCreate)
            throw ImportExecutorError::folderNotFound(step);
        const std::optional<QString> next = joinInside(folder, step);
        if (!next)
            fail(u"Invalid folder name: "_s + step);
        // One folder inside one that is there: the volume's root is never made.
        if (!QDir(folder).mkdir(QFileInfo(*next).fileName()) && !QFileInfo(*next).isDir())
            fail(u"The folder "_s + *next + u" could not be created."_s);
        folder = *next;
    }
    return folder;
}

} // namespace

QCoro::Task<WizardImportResult> WizardImportExecutor::writeToLibrary(QList<GeneratedFile> files,
    std::shared_ptr<GPXImportSession> session, ProgressSink progress, CancellationToken cancellation) const
{
    const QString gpxRoot = QDir(m_services.applicationSupport).filePath(u"LibraryGPX"_s);
    const QString poiRoot = QDir(m_services.applicationSupport).filePath(u"LibraryPOI"_s);
    const std::optional<QStringList> gpxNames = session->libraryGPXTargetFolder();
    const std::optional<QStringList> poiNames = session->libraryPOITargetFolder();

    // Trip files never go to the library.
    QList<GeneratedFile> plan;
    QStringList names;
    for (const GeneratedFile& file : files) {
        if (file.destination != FileDestination::tripsFolder) {
            plan.append(file);
            names.append(file.name);
        }
    }
    WizardImportDeliveryRun run(names, std::move(progress), std::move(cancellation));
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (run.begin(i))
            co_return run.cancelled();
        const GeneratedFile& file = plan.at(i);
        const bool isGPX = file.destination == FileDestination::gpxFolder;
        try {
            const QString folder = libraryFolder(isGPX ? gpxRoot : poiRoot, isGPX ? gpxNames : poiNames);
            const std::optional<QString> target = joinInside(folder, file.name);
            if (!target)
                fail(u"Invalid file name: "_s + file.name);
            makeFolder(folder);
            const bool replaced = placeFile(file.url, *target);
            // Pictures cached for the older file of this name must not be shown for the new one.
            if (replaced && QFileInfo(*target).suffix().toLower() == "gpi"_L1)
                POISymbolBitmapCache::clear({ POISymbolBitmapCache::Category::library,
                    QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(*target).absoluteFilePath())) });
        } catch (...) {
            co_return run.failed(i, errorDescription(std::current_exception()));
        }
        run.delivered(i, displayPath(isGPX ? u"GPX Files"_s : u"POI"_s, isGPX ? gpxNames : poiNames, file.name));
    }
    co_return run.finished();
}

QCoro::Task<WizardImportResult> WizardImportExecutor::transferToVolume(QList<GeneratedFile> files, QUrl volumeURL,
    std::optional<GPXDestinationSettings> settings, ProgressSink progress, CancellationToken cancellation) const
{
    const QString root = volumeURL.toLocalFile();
    QStringList names;
    for (const GeneratedFile& file : files)
        names.append(file.destination == FileDestination::gpxFolder ? navigatorGPXName(file.name) : file.name);
    WizardImportDeliveryRun run(names, std::move(progress), std::move(cancellation));
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (run.begin(i))
            co_return run.cancelled();
        try {
            // Nothing goes where the volume was: after an unmount that is this computer's disk.
            GarminVolumeFileService::requireVolumeFolder(root);
            const QString folder = volumeFolder(root, files.at(i).destination, settings);
            const std::optional<QString> target = joinInside(folder, names.at(i));
            if (!target)
                fail(u"Invalid file name: "_s + names.at(i));
            placeFile(files.at(i).url, *target);
        } catch (...) {
            co_return run.failed(i, errorDescription(std::current_exception()));
        }
        run.delivered(i, names.at(i));
    }
    co_return run.finished();
}

} // namespace wl
