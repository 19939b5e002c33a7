#include "screens/filemanager/FileManagerItem.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <limits>

namespace wl {

QString FileManagerNode::id() const
{
    if (const Volume* v = volume())
        return v->url.path();
    const dravon::MTPFile& file = *mtpFile();
    return QString::number(file.storageId()) + QLatin1Char('-') + QString::number(file.objectId());
}

size_t qHash(const FileManagerNode& node, size_t seed)
{
    if (const FileManagerNode::Volume* v = node.volume())
        return qHashMulti(seed, 0, v->url, v->name, v->isDirectory);
    return qHashMulti(seed, 1, *node.mtpFile());
}

QDateTime FileManagerItem::sortableDate() const
{
    if (date)
        return *date;
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

FileManagerItem FileManagerItem::fromMTPFile(const dravon::MTPFile& file)
{
    // A size beyond the signed range cannot be a real object; it is shown as the largest
    // size there is rather than as a negative one.
    const qint64 size = file.size() > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : qint64(file.size());
    return FileManagerItem {
        QString::number(file.storageId()) + QLatin1Char('-') + QString::number(file.objectId()),
        file.name(),
        file.isDirectory(),
        size,
        file.modifiedDate(),
        file.isDirectory() ? QString() : dravon::MTPFile::pathExtension(file.name()).toLower(),
        FileManagerNode(file),
    };
}

} // namespace wl
