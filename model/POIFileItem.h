#pragma once

#include "model/MTPObjectLocation.h"
#include "model/POIStorageLocation.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// One POI file in the POI list of a navigator: on a mounted volume (fileURL) or over MTP
// (mtpMetadata). Identity is the row's id: the same file listed twice gives two items.
struct POIFileItem {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QUrl> fileURL;
    std::optional<MTPPOIMetadata> mtpMetadata;
    POIStorageLocation storageLocation = POIStorageLocation::internalStorage;
    std::optional<qint64> fileSize;

    friend bool operator==(const POIFileItem& a, const POIFileItem& b) { return a.id == b.id; }
};

inline size_t qHash(const POIFileItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

} // namespace wl
