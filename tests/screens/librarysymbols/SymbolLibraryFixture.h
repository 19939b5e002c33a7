#pragma once

// A custom symbol library in a temporary folder, filled through its own store, for the
// tests of the screens that show it.

#include "symbols/CustomSymbolStore.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace wl::test {

struct SymbolLibrary {
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/CustomSymbols");
    std::unique_ptr<CustomSymbolStore> store
        = std::make_unique<CustomSymbolStore>(CustomSymbolStore::Options { folder, {}, {} });

    CustomSymbolFolder addFolder(const QString& name, const QUuid& parent = CustomSymbolStore::rootFolderId())
    {
        return awaitTask(store->createFolder(name, parent));
    }
    CustomSymbolEntry addSymbol(const QString& name, const QUuid& folder = CustomSymbolStore::rootFolderId())
    {
        return awaitTask(store->addEntry(name, folder, false, QByteArray("png of ") + name.toUtf8(),
            QByteArray("bmp of ") + name.toUtf8()));
    }
    QByteArray indexBytes() const { return readFile(folder + QStringLiteral("/index.json")); }
    CustomSymbolIndex indexOnDisk() const { return CustomSymbolIndex::decode(indexBytes()); }
    // Every later save of the index fails: a folder stands where the temporary index is
    // written. Unlike a read-only folder this also holds for root.
    bool blockSaves() const { return QDir().mkpath(folder + QStringLiteral("/index.json.tmp/blocker")); }
    bool unblockSaves() const { return QDir(folder + QStringLiteral("/index.json.tmp")).removeRecursively(); }
};

// A small picture with a transparent corner and a few colours, written as a PNG file.
inline QString writeSymbolPicture(const QString& path, int side = 48)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = side / 4; y < side; ++y)
        for (int x = side / 4; x < side; ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? QColor(200, 30, 30) : QColor(20, 20, 160));
    image.save(path, "PNG");
    return path;
}

} // namespace wl::test
