#include "formats/poi/FolderSwap.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>

namespace wl::FolderSwap {

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::error_code lastError()
{
    return { errno, std::generic_category() };
}

} // namespace

std::error_code replace(const QString& target, const QString& replacement)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(fsPath(target), ec);
    if (!std::filesystem::exists(status)) {
        std::filesystem::rename(fsPath(replacement), fsPath(target), ec);
        return ec;
    }
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return lastError();

    // No exchange on this file system: the old item steps aside under a unique name first,
    // and comes back if the new one cannot take its place.
    const QString aside = target + QStringLiteral(".old-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::filesystem::rename(fsPath(target), fsPath(aside), ec);
    if (ec)
        return ec;
    std::filesystem::rename(fsPath(replacement), fsPath(target), ec);
    if (ec) {
        std::error_code back;
        std::filesystem::rename(fsPath(aside), fsPath(target), back);
        return ec;
    }
    std::filesystem::rename(fsPath(aside), fsPath(replacement), ec);
    if (ec)
        removeItem(aside);
    return {};
}

std::error_code removeItem(const QString& path)
{
    std::error_code ec;
    // remove_all removes a symbolic link itself and never follows it.
    std::filesystem::remove_all(fsPath(path), ec);
    return ec;
}

QString describe(const std::error_code& error, const QString& path)
{
    return QString::fromStdString(error.message()) + QStringLiteral(" (") + path + u')';
}

} // namespace wl::FolderSwap
