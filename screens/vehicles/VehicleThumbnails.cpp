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

void VehicleThumbnails::dropEarlierVersions(const QString& key)
{
    // "file:<path>|<size>|<time>": the path itself may hold the separator.
    const qsizetype timeAt = key.lastIndexOf(QLatin1Char('|'));
    const qsizetype sizeAt = timeAt > 0 ? key.lastIndexOf(QLatin1Char('|'), timeAt - 1) : -1;
    if (!key.startsWith(QStringLiteral("file:")) || sizeAt < 0)
        return;
    const QString file = key.left(sizeAt + 1);
    m_images.removeIf([&](const auto& entry) {
        return entry.key() != key && entry.key().startsWith(file)
            && entry.key().indexOf(QLatin1Char('|'), file.size()) == entry.key().lastIndexOf(QLatin1Char('|'));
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
