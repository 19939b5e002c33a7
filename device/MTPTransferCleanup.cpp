#include "device/MTPTransferCleanup.h"

#include "mtp/MTPConfiguration.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

namespace wl {

namespace {

// The reason a removal failed, in the file system's own words.
QString removeEntry(const QFileInfo& entry)
{
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(entry.absoluteFilePath()).toStdString());
    if (entry.isDir() && !entry.isSymLink())
        std::filesystem::remove_all(path, error);
    else
        std::filesystem::remove(path, error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

// The folders the app makes in the download folder: the temporary-file manager's UUID folders
// and the device file service's per-object folders.
bool isTransferFolder(const QFileInfo& entry)
{
    if (!entry.isDir() || entry.isSymLink())
        return false;
    static const QRegularExpression objectFolder(QStringLiteral("^object-[0-9]+-[0-9]+$"));
    return parseUuid(entry.fileName()).has_value() || objectFolder.match(entry.fileName()).hasMatch();
}

} // namespace

void MTPTransferCleanup::removeLeftoverFiles()
{
    removeLeftoverFiles(dravon::MTPConfiguration::mtpDownloadDirectory(), *MTPSessionSerializer::shared());
}

void MTPTransferCleanup::removeLeftoverFiles(const QString& downloadDirectory, const MTPSessionSerializer& serializer)
{
    if (serializer.inFlight() > 0)
        return;
    const QFileInfo folder(downloadDirectory);
    if (!folder.exists() || !folder.isDir())
        return;
    // Hidden entries are skipped; "." and ".." never appear.
    const QFileInfoList entries
        = QDir(downloadDirectory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const bool isFile = !entry.isDir() || entry.isSymLink();
        if (!isFile && !isTransferFolder(entry))
            continue;
        const QString error = removeEntry(entry);
        if (!error.isEmpty())
            printLine(QStringLiteral("[MTPTransferCleanup] Failed to remove ") + entry.absoluteFilePath()
                + QStringLiteral(": ") + error);
    }
}

} // namespace wl
