/*
 * Deletes what earlier transfers left in the download folder, while sparing what is still in use.
 * The public removal functions all end in removeEntries(), which gives up if the serializer has
 * work in flight, then picks entries by kind and name and skips claimed ones. Claims are counted
 * per path in one process-wide table behind a mutex, filled and emptied by the lifetime of Claim
 * objects.
 */
#include "device/MTPTransferCleanup.h"

#include "mtp/MTPConfiguration.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace wl {

namespace {

// The paths claimed by operations in flight, with how often each is claimed.
struct Claims {
    std::mutex lock;
    QHash<QString, int> paths;
};

Claims& claims()
{
    static Claims instance;
    return instance;
}

QString normalised(const QString& path)
{
    // Claims and lookups must share one spelling, so "a/./b" and "a/b" become the same key.
    // Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The reason a removal failed, in the file system's own words.
QString removeEntry(const QFileInfo& entry)
{
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(entry.absoluteFilePath()).toStdString());
    // isDir() follows links, hence the second test: a link to a folder takes the other branch,
    // which deletes the link and leaves its target's contents alone.
    if (entry.isDir() && !entry.isSymLink())
        std::filesystem::remove_all(path, error);
    else
        std::filesystem::remove(path, error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

bool isRealFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

// The folders the app makes in the download folder: the temporary-file manager's UUID folders
// and the device file service's per-object folders.
bool isTransferFolder(const QFileInfo& entry)
{
    if (!isRealFolder(entry))
        return false;
    // Anchored at both ends, so "object-1-25" matches but "object-1-25-old" does not.
    static const QRegularExpression objectFolder(QStringLiteral("^object-[0-9]+-[0-9]+$"));
    return parseUuid(entry.fileName()).has_value() || objectFolder.match(entry.fileName()).hasMatch();
}

// The working folders of a run: the file manager's "download_<UUID>", "upload_<UUID>" and
// drag exports, the import wizard's staging folders and the vehicle uploads' folders.
bool isWorkingFolder(const QFileInfo& entry)
{
    if (!isRealFolder(entry))
        return false;
    const QString name = entry.fileName();
    if (name == MTPTransferCleanup::dragExportsFolderName)
        return true;
    // Dropping the X placeholders from the template leaves "vehicle-upload-", which must be
    // followed by exactly six letters or digits: "vehicle-upload-a1B2c3" matches,
    // "vehicle-upload-abc" does not.
    static const QRegularExpression vehicleUpload(QLatin1Char('^')
        + QRegularExpression::escape(QString(MTPTransferCleanup::vehicleUploadFolderTemplate).remove(QLatin1Char('X')))
        + QStringLiteral("[A-Za-z0-9]{6}$"));
    if (vehicleUpload.match(name).hasMatch())
        return true;
    for (const QString& prefix : { MTPTransferCleanup::downloadFolderPrefix, MTPTransferCleanup::uploadFolderPrefix,
             MTPTransferCleanup::wizardImportFolderPrefix }) {
        // The prefix alone is not enough; the whole rest of the name must parse as a UUID, or the
        // folder is kept.
        if (name.startsWith(prefix) && parseUuid(QStringView(name).mid(prefix.size())).has_value())
            return true;
    }
    return false;
}

} // namespace

MTPTransferCleanup::Claim::Claim(const QString& path)
    : m_path(normalised(path))
{
    Claims& all = claims();
    const std::lock_guard guard(all.lock);
    // A path not yet in the table starts at 0, so the first claim makes it 1 and a nested one 2.
    ++all.paths[m_path];
}

MTPTransferCleanup::Claim::Claim(Claim&& other) noexcept
    : m_path(std::exchange(other.m_path, QString()))
{
}

MTPTransferCleanup::Claim::~Claim()
{
    if (m_path.isEmpty())
        return;
    Claims& all = claims();
    const std::lock_guard guard(all.lock);
    const auto found = all.paths.find(m_path);
    // With two claims the first release leaves 1 and the entry stays; the second reaches 0 and
    // erases it.
    if (found != all.paths.end() && --found.value() <= 0)
        all.paths.erase(found);
}

bool MTPTransferCleanup::isClaimed(const QString& path)
{
    const QString entry = normalised(path);
    Claims& all = claims();
    const std::lock_guard guard(all.lock);
    for (auto claimed = all.paths.constBegin(); claimed != all.paths.constEnd(); ++claimed) {
        const QString& owned = claimed.key();
        // A claim on "/d/f/x.gpx" also protects "/d/f", which would be removed with all its
        // contents. The added slash keeps a claim on "/d/a" from covering its sibling "/d/ab".
        if (owned == entry || owned.startsWith(entry + QLatin1Char('/')) || entry.startsWith(owned + QLatin1Char('/')))
            return true;
    }
    return false;
}

void MTPTransferCleanup::removeLeftoverFiles()
{
    removeLeftoverFiles(dravon::MTPConfiguration::mtpDownloadDirectory(), *MTPSessionSerializer::shared());
}

void MTPTransferCleanup::removeLeftoverFiles(const QString& downloadDirectory, const MTPSessionSerializer& serializer)
{
    removeEntries(downloadDirectory, serializer, false);
}

void MTPTransferCleanup::removeLeftoversAtLaunch(
    const QString& downloadDirectory, const MTPSessionSerializer& serializer)
{
    removeEntries(downloadDirectory, serializer, true);
}

void MTPTransferCleanup::removeEntries(
    const QString& downloadDirectory, const MTPSessionSerializer& serializer, bool workingFoldersToo)
{
    // The count is a plain int that belongs to the GUI thread, so call this there. The loop below
    // never awaits, so no new sequence can start on that thread meanwhile.
    if (serializer.inFlight() > 0)
        return;
    const QFileInfo folder(downloadDirectory);
    if (!folder.exists() || !folder.isDir())
        return;
    // Hidden entries are skipped; "." and ".." never appear.
    const QFileInfoList entries
        = QDir(downloadDirectory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // Whatever is not a real folder counts as a file, links to folders included, and needs no
        // matching name to be removed.
        const bool isFile = !entry.isDir() || entry.isSymLink();
        if (!isFile && !isTransferFolder(entry) && !(workingFoldersToo && isWorkingFolder(entry)))
            continue;
        if (isClaimed(entry.absoluteFilePath()))
            continue;
        const QString error = removeEntry(entry);
        // A failure is only logged and the loop goes on, so one stubborn entry does not keep the
        // others.
        if (!error.isEmpty())
            printLine(QStringLiteral("[MTPTransferCleanup] Failed to remove ") + entry.absoluteFilePath()
                + QStringLiteral(": ") + error);
    }
}

} // namespace wl
