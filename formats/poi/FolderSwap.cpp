#include "formats/poi/FolderSwap.h"

#include "platform/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

bool cannotRenameThisWay()
{
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
}

// Renames `from` to the free name `to`; never replaces an item that appeared there.
std::error_code moveToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (!cannotRenameThisWay())
        return lastError();
    // No such rename on this file system: checked, then renamed.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(to.toStdString()), ec)))
        return std::make_error_code(std::errc::file_exists);
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    return ec;
}

} // namespace

QString stagingPath(const QString& target, const QString& purpose)
{
    const QFileInfo info(target);
    const QString fileName = info.fileName();
    // A long name is cut in its middle: the package's extension and the staging names it
    // already carries stay, so that the launch clean-up still knows the folder.
    static const QRegularExpression recognised(
        QStringLiteral("\\.[wW][lL][pP][oO][iI](?:\\.[a-z]+-[0-9a-f]{32})*\\z"));
    const QRegularExpressionMatch end = recognised.match(fileName);
    const qsizetype keptEnd = end.hasMatch() ? end.capturedLength() : 0;
    return info.absolutePath() + u'/'
        + besideName(u".", fileName, QString(u'.' + purpose + u'-' + QUuid::createUuid().toString(QUuid::Id128)),
            keptEnd);
}

bool isPackageStagingName(const QString& name)
{
    // "." + the package's name + "." + purpose + "-" + 32 hex digits, the whole of it
    // repeated when a save stages beside a staging folder. The "old" name of a replacement
    // without exchange is left out on purpose: a run ended between its two renames leaves
    // the only copy of the package under that name.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A\\..*\\.[wW][lL][pP][oO][iI](?:\\.(?:save|edit|convert|generate)-[0-9a-f]{32})+\\z"));
    return pattern.match(name).hasMatch();
}

void removeLeftoverPackageStaging(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString name = entry.fileName();
        if (isPackageStagingName(name)) {
            removeItem(entry.absoluteFilePath());
            continue;
        }
        // A package holds no packages; only the library's own folders are walked.
        if (name.startsWith(u'.') || entry.suffix().compare(QLatin1String("wlpoi"), Qt::CaseInsensitive) == 0)
            continue;
        removeLeftoverPackageStaging(entry.absoluteFilePath());
    }
}

std::error_code replace(const QString& target, const QString& replacement, Expect expect)
{
    std::error_code ec;
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);
    const auto status = std::filesystem::symlink_status(fsPath(target), ec);
    if (!std::filesystem::exists(status)) {
        if (expect == Expect::existing)
            return std::make_error_code(std::errc::no_such_file_or_directory);
        return moveToFreeName(from, to);
    }
    if (expect == Expect::nothing)
        return std::make_error_code(std::errc::file_exists);
    // The exchange fails when the target went meanwhile, rather than putting the new item
    // where the old one was removed.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return {};
    if (!cannotRenameThisWay())
        return lastError();

    // No exchange on this file system: the old item steps aside under a unique name first,
    // and comes back if the new one cannot take its place.
    const QString aside = stagingPath(target, QStringLiteral("old"));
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

QString describeReplace(const std::error_code& error, const QString& target, Expect expect)
{
    if (expect == Expect::existing && error == std::errc::no_such_file_or_directory)
        return QStringLiteral("It was removed or renamed while it was being saved (") + target + u')';
    if (expect == Expect::nothing && error == std::errc::file_exists)
        return QStringLiteral("Another item of this name appeared while it was being saved (") + target + u')';
    return describe(error, target);
}

} // namespace wl::FolderSwap
