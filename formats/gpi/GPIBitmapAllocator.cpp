/*
 * Numbers symbol pictures by what they draw. An entry whose picture file can be hashed is keyed by
 * the digest, any other by its normalised symbol text; the second allocate() then returns the
 * known number or takes the next one. Numbers come from the length of the list, so the map and the
 * list must grow together.
 */
#include "formats/gpi/GPIBitmapAllocator.h"

#include "platform/GuardedImageRead.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace wl {

QString GPIBitmapAllocator::Source::description() const
{
    if (kind == Kind::symbolName)
        return symbolName;
    // "PNG" whatever the extension: the text the screens have always shown.
    return QStringLiteral("PNG ") + QFileInfo(url.toLocalFile()).fileName();
}

size_t qHash(const GPIBitmapAllocator::Key& key, size_t seed)
{
    return qHashMulti(seed, int(key.kind), key.symbol, key.digest);
}

GPIBitmapAllocator::GPIBitmapAllocator(std::function<QString(const QString&)> normalize)
    : m_normalize(std::move(normalize))
{
}

std::optional<QByteArray> GPIBitmapAllocator::fileDigest(const QUrl& url, const QString& inside)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    const QString key = inside + QLatin1Char('\n') + path;
    auto found = m_digestByPath.constFind(key);
    if (found != m_digestByPath.constEnd())
        return *found;
    // Symbol files of anyone's packages: hashed through the guarded read, so that a FIFO or a
    // device under a symbol's name is refused unopened and has no digest.
    QString ignored;
    const std::optional<QByteArray> digest
        = tryHashRegularFile({ path, inside }, QCryptographicHash::Sha256, maxSymbolPictureFileSize, ignored);
    // A failure is stored as well, as an empty optional, so later entries with the same file go
    // straight to their symbol without another read.
    m_digestByPath.insert(key, digest);
    return digest;
}

int GPIBitmapAllocator::allocate(const POIImportEntry& entry)
{
    if (entry.bitmapPayloadURL) {
        if (std::optional<QByteArray> digest = fileDigest(*entry.bitmapPayloadURL, entry.bitmapPayloadInside)) {
            return allocate(Key { Key::Kind::contentHash, QString(), *digest },
                Source { Source::Kind::pngURL, QString(), *entry.bitmapPayloadURL, entry.bitmapPayloadInside });
        }
    }
    const QString symbol = m_normalize(entry.symbol);
    return allocate(Key { Key::Kind::symbol, symbol, QByteArray() },
        Source { Source::Kind::symbolName, symbol, QUrl(), QString() });
}

int GPIBitmapAllocator::allocate(const Key& key, const Source& source)
{
    auto found = m_keyToId.constFind(key);
    if (found != m_keyToId.constEnd())
        return *found;
    // With two pictures known the next number is 3. A key met again keeps the Source of its first
    // use, even when a later entry names another file with the same bytes.
    const int id = int(m_ordered.size()) + 1;
    m_keyToId.insert(key, id);
    m_ordered.append(Allocated { id, source });
    return id;
}

} // namespace wl
