#include "screens/vehicles/VehicleThumbnails.h"

#include "device/GarminDeviceServiceError.h"
#include "vehicles/SRFParser.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace wl {

QString VehicleThumbnails::keyForLocalFile(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return QStringLiteral("file:%1|%2|%3")
        .arg(resolved, QString::number(info.size()), QString::number(info.lastModified().toMSecsSinceEpoch()));
}

namespace {

// The file a local key stands for with its "file:" prefix, without its size and time
// ("file:<path>|<size>|<time>", the path itself may hold the separator); empty for any
// other key.
QStringView fileOfLocalKey(const QString& key)
{
    if (!key.startsWith(QStringLiteral("file:")))
        return {};
    const qsizetype timeAt = key.lastIndexOf(QLatin1Char('|'));
    const qsizetype sizeAt = timeAt > 0 ? key.lastIndexOf(QLatin1Char('|'), timeAt - 1) : -1;
    return sizeAt < 0 ? QStringView() : QStringView(key).left(sizeAt);
}

} // namespace

void VehicleThumbnails::keepOnlyListed(const QString& folder, const QSet<QString>& listed)
{
    const QFileInfo info(folder);
    const QString resolved = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString prefix = QStringLiteral("file:") + resolved + QLatin1Char('/');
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
    co_return co_await QtConcurrent::run(std::move(job));
}

} // namespace wl
