/*
 * Builds the keys that thumbnails are stored under, prunes the store against a folder listing, and
 * renders the thumbnails. A local file's key carries its size and time, so a rewritten file gets a
 * new key and its old entry stays until keepOnlyListed finds it by path alone. Rendering runs on a
 * worker and leaves the store untouched; inserting the result is up to the caller.
 */
#include "screens/vehicles/VehicleThumbnails.h"

#include "device/GarminDeviceServiceError.h"
#include "platform/ConcurrentTask.h"
#include "vehicles/SRFParser.h"

#include <QDateTime>
#include <QFileInfo>

#include <QCoro/QCoroFuture>

namespace wl {

namespace {

// Where a local path leads, links followed; the path made absolute when nothing is there.
QString resolvedPath(const QFileInfo& info)
{
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The file a local key stands for with its "file:" prefix, without its size and time
// ("file:<path>|<size>|<time>", the path itself may hold the separator); empty for any
// other key.
QStringView fileOfLocalKey(const QString& key)
{
    // The separators are searched from the end: "file:/v/a|b.srf|120|5" gives "file:/v/a|b.srf".
    // The returned view points into `key` and must not outlive it.
    if (!key.startsWith(QStringLiteral("file:")))
        return {};
    const qsizetype timeAt = key.lastIndexOf(QLatin1Char('|'));
    const qsizetype sizeAt = timeAt > 0 ? key.lastIndexOf(QLatin1Char('|'), timeAt - 1) : -1;
    return sizeAt < 0 ? QStringView() : QStringView(key).left(sizeAt);
}

} // namespace

QString VehicleThumbnails::keyForLocalFile(const QString& path)
{
    const QFileInfo info(path);
    // The three-argument arg() fills all places in one pass, so a "%2" inside the path stays as it
    // is.
    return QStringLiteral("file:%1|%2|%3")
        .arg(resolvedPath(info), QString::number(info.size()), QString::number(info.lastModified().toMSecsSinceEpoch()));
}

void VehicleThumbnails::keepOnlyListed(const QString& folder, const QSet<QString>& listed)
{
    // The closing slash keeps a sibling such as "/Vehicle2" from matching "/Vehicle"; another
    // slash further on means a subfolder, whose entries stay.
    const QString prefix = QStringLiteral("file:") + resolvedPath(QFileInfo(folder)) + QLatin1Char('/');
    m_images.removeIf([&](const auto& entry) {
        if (listed.contains(entry.key()))
            return false;
        const QStringView file = fileOfLocalKey(entry.key());
        return file.startsWith(prefix) && !file.mid(prefix.size()).contains(QLatin1Char('/'));
    });
}

QString VehicleThumbnails::keyFor(const VehicleFileItem& item)
{
    if (item.fileURL)
        return keyForLocalFile(item.fileURL->toLocalFile());
    if (item.mtpMetadata) {
        return QStringLiteral("mtp:%1/%2/%3|%4")
            .arg(item.mtpMetadata->storageId)
            .arg(item.mtpMetadata->parentId)
            .arg(item.mtpMetadata->objectId)
            .arg(item.name);
    }
    return QStringLiteral("none:") + item.id.toString();
}

QCoro::Task<VehicleThumbnails::Made> VehicleThumbnails::make(QByteArray bytes)
{
    // Exceptions are caught inside the job, so a failed parse comes back as text in the result.
    auto job = [bytes]() -> Made {
        try {
            const SRFFile file = SRFParser::parse(bytes);
            if (file.section3D.frameCount < 1)
                return {};
            return { SRFParser::frameImage(file.section3D, 0), std::nullopt };
        } catch (...) {
            return { std::nullopt, errorDescription(std::current_exception()) };
        }
    };
    co_return co_await runConcurrently(std::move(job));
}

} // namespace wl
