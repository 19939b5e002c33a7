#pragma once

#include "model/VehicleFileItem.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// Thumbnails of vehicle icon files (frame 0 of the 3D strip), kept by the file's identity:
// a local file by its resolved path, size and modification time, so that two files of the
// same name in different folders, or a file replaced by another of the same name, never
// share a thumbnail; a file on the navigator over MTP by its storage, object id and name.
class VehicleThumbnails {
public:
    static QString keyFor(const VehicleFileItem& item);
    static QString keyForLocalFile(const QString& path);

    bool contains(const QString& key) const { return m_images.contains(key); }
    QImage image(const QString& key) const { return m_images.value(key); }
    void insert(const QString& key, QImage image) { m_images.insert(key, std::move(image)); }
    void clear() { m_images.clear(); }
    // Drops the thumbnails of the local files directly in `folder` whose keys are not in
    // `listed`: files gone or renamed since, and files as they were before they were written
    // anew (another size or modification time). Other folders' thumbnails stay.
    void keepOnlyListed(const QString& folder, const QSet<QString>& listed);
    qsizetype size() const { return m_images.size(); }

    // Frame 0 of the 3D strip of the file's bytes, made on a worker; nothing when the
    // bytes are no icon file (the reason is in `error`) or the strip has no frame.
    struct Made {
        std::optional<QImage> image;
        std::optional<QString> error;
    };
    static QCoro::Task<Made> make(QByteArray bytes);

private:
    QHash<QString, QImage> m_images;
};

} // namespace wl
