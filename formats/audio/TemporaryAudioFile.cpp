/*
 * Makes the folder first, then composes a random file path inside it as plain text, without
 * touching the disk for the file.
 */
#include "formats/audio/TemporaryAudioFile.h"

#include "platform/AppFolders.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QUuid>

namespace wl {

TemporaryAudioFile TemporaryAudioFile::create(const QString& purpose, const QString& extension)
{
    std::shared_ptr<QTemporaryDir> folder = AppFolders::makeTemporaryFolder(purpose);
    // Computed before the return, because moving folder leaves the pointer null.
    const QString path = QDir(folder->path()).filePath(uuidText(QUuid::createUuid()) + extension);
    return TemporaryAudioFile(std::move(folder), path);
}

TemporaryAudioFile::TemporaryAudioFile(std::shared_ptr<QTemporaryDir> folder, QString path)
    : m_folder(std::move(folder)), m_path(std::move(path))
{
}

} // namespace wl
