#include "screens/settings/ReferenceDataStaging.h"

#include "formats/trip/ReferenceTripError.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>

namespace wl {

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReferenceDataStaging::ReferenceDataStaging(const ReferenceTripManager& stored, QString deviceId)
    : m_deviceId(std::move(deviceId))
{
    const std::optional<QString> target = stored.deviceDirectory(m_deviceId);
    if (!target)
        throw ReferenceTripError::invalidDeviceId(m_deviceId);
    m_target = *target;

    // Beside ReferenceTrips, on the same file system (so that the exchange is a rename), and
    // outside it (so that the list of stored navigators never shows a half-made folder).
    const QString applicationSupport = QFileInfo(stored.baseDirectory()).absolutePath();
    m_root
        = QDir(applicationSupport).filePath(QStringLiteral(".ReferenceTripsStaging/") + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(m_root))
        fail(QStringLiteral("The folder %1 could not be created.").arg(m_root));
    m_manager = std::make_unique<ReferenceTripManager>(m_root, stored.clock());

    const QString staged = stagedDirectory();
    if (!QDir().mkpath(QFileInfo(staged).absolutePath()))
        fail(QStringLiteral("The folder %1 could not be created.").arg(QFileInfo(staged).absolutePath()));
    const QFileInfo current(m_target);
    std::error_code error;
    if (current.isDir() && !current.isSymLink()) {
        std::filesystem::copy(fsPath(m_target), fsPath(staged),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
        if (error)
            fail(QStringLiteral("The stored data in %1 could not be copied: %2")
                     .arg(m_target, QString::fromLocal8Bit(error.message().c_str())));
    }
}

ReferenceDataStaging::~ReferenceDataStaging()
{
    if (m_root.isEmpty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(m_root), ignored);
    // The shared parent goes when no other preparation uses it.
    QDir().rmdir(QFileInfo(m_root).absolutePath());
}

QString ReferenceDataStaging::stagedDirectory() const
{
    return *m_manager->deviceDirectory(m_deviceId);
}

void ReferenceDataStaging::commit()
{
    const QString staged = stagedDirectory();
    if (!QFileInfo(staged).isDir())
        fail(QStringLiteral("No data was prepared in %1.").arg(staged));
    const QString base = QFileInfo(m_target).absolutePath();
    if (!QDir().mkpath(base))
        fail(QStringLiteral("The folder %1 could not be created.").arg(base));

    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(m_target);
    const QFileInfo current(m_target);
    if (!current.exists() && !current.isSymLink()) {
        // RENAME_NOREPLACE: a folder that appeared meanwhile is never overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
            fail(QStringLiteral("The prepared data could not be moved to %1: %2").arg(m_target, errnoText()));
        return;
    }
    // One step: the stored folder and the staged one change places; the old data then lies in
    // the staging folder and goes with it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        fail(QStringLiteral("The prepared data could not be moved to %1: %2").arg(m_target, errnoText()));

    // A file system without the exchange: move the old folder aside, the new one in, and
    // the old one back should the second move fail.
    const QString aside = QDir(m_root).filePath(QStringLiteral("previous"));
    if (!QDir().rename(m_target, aside))
        fail(QStringLiteral("The stored data in %1 could not be replaced.").arg(m_target));
    if (!QDir().rename(staged, m_target)) {
        QDir().rename(aside, m_target);
        fail(QStringLiteral("The prepared data could not be moved to %1.").arg(m_target));
    }
}

} // namespace wl
