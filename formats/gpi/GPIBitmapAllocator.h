#pragma once

#include "model/POIImportEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace wl {

// Hands out the bitmap identifiers of one GPI file, 1 upward in order of first use, and
// remembers which symbol each one draws. Points that draw the same symbol (the same
// normalised reference, or symbol image files with the same bytes) share one identifier.
class GPIBitmapAllocator {
public:
    struct Key {
        enum class Kind { symbol, contentHash };
        Kind kind = Kind::symbol;
        // The normalised reference (symbol) or the SHA-256 digest of the file (contentHash).
        QString symbol;
        QByteArray digest;

        friend bool operator==(const Key&, const Key&) = default;
    };

    struct Source {
        enum class Kind { symbolName, pngURL };
        Kind kind = Kind::symbolName;
        QString symbolName;
        QUrl url;
        // The folder the file at `url` lies in, out of which none of its links is followed.
        QString inside {};

        // The text a missing-symbol error names: the reference, or "PNG " and the file name.
        QString description() const;
        friend bool operator==(const Source&, const Source&) = default;
    };

    struct Allocated {
        int id = 0;
        Source source;
    };

    // `normalize` turns an entry's symbol into its normalised reference.
    explicit GPIBitmapAllocator(std::function<QString(const QString&)> normalize);

    // Reads the entry's symbol image file the first time that file is met; a file that
    // cannot be read makes the entry fall back to its symbol.
    int allocate(const POIImportEntry& entry);
    int allocate(const Key& key, const Source& source);

    // May run past 65535; the writer refuses such a file.
    const QList<Allocated>& ordered() const { return m_ordered; }

private:
    std::optional<QByteArray> fileDigest(const QUrl& url, const QString& inside);

    std::function<QString(const QString&)> m_normalize;
    QHash<Key, int> m_keyToId;
    QList<Allocated> m_ordered;
    // Per file path (and the folder it must lie in), so that each symbol image file is read
    // and hashed once per build.
    QHash<QString, std::optional<QByteArray>> m_digestByPath;
};

size_t qHash(const GPIBitmapAllocator::Key& key, size_t seed = 0);

} // namespace wl
