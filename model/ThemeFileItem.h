#pragma once

#include "model/MTPObjectLocation.h"
#include "model/ThemeStorageLocation.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// Far beyond any theme file (a few kilobytes of XML): a larger file is refused unread.
inline constexpr qint64 maxThemeFileSize = qint64(16) << 20;

// One theme file of a navigator: on a mounted volume (fileURL) or over MTP (mtpMetadata).
// Identity is the list entry's id, new at every listing, so two listings of the same
// file give items that are never equal.
struct ThemeFileItem {
    QUuid id = QUuid::createUuid();
    QString name; // without the extension
    std::optional<QUrl> fileURL;
    std::optional<MTPThemeMetadata> mtpMetadata;
    ThemeStorageLocation storageLocation = ThemeStorageLocation::internalStorage;

    friend bool operator==(const ThemeFileItem& a, const ThemeFileItem& b) { return a.id == b.id; }
};

inline size_t qHash(const ThemeFileItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

} // namespace wl
