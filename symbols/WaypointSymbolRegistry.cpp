/*
 * Finds the picture for a waypoint symbol, a route point marker or a symbol reference, as an image
 * or as a URL. A display name is first turned into a bitmap name through a fixed table; the bitmap
 * name is then looked up in the extracted set, if the user setting selects it, and otherwise or on
 * a miss in the built-in set. Built-in pictures and markers are read once and never change
 * afterwards, while extracted pictures are cached one by one under a mutex and can be forgotten.
 * Image lookups decode the file, whereas URL lookups at most check that it exists.
 */
#include "symbols/WaypointSymbolRegistry.h"

#include "model/POIPackage.h"
#include "platform/AppFolders.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/SymbolResources.h"

#include <QFile>
#include <QMutexLocker>

namespace wl {

namespace {

// A missing file and one that cannot be decoded both give nothing, so callers need only one test
// before falling back.
std::optional<QImage> readImage(const QString& path)
{
    QImage image;
    if (!QFile::exists(path) || !image.load(path))
        return std::nullopt;
    return image;
}

// The single list of marker files, used for both the images and the URLs, so the two cannot
// disagree about a role.
constexpr std::pair<WaypointRole, const char*> markerFiles[] = {
    { WaypointRole::start, "BMP_MPM_GO_FLAG" },
    { WaypointRole::via, "BMP_MPM_VIA_FLAG" },
    { WaypointRole::shaping, "BMP_MAP_SHAPING_FLAG" },
    { WaypointRole::end, "BMP_MPM_DEST_FLAG" },
};

} // namespace

// The table is built on the first call. C++ runs the initialiser of a local static once even when
// threads arrive together, and the table is constant afterwards, so references and iterators into
// it stay valid.
const QHash<QString, QString>& WaypointSymbolRegistry::nameToIOPName()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> result;
        for (const WaypointSymbol& symbol : waypointSymbolCatalogue())
            result.insert(QString::fromUtf16(symbol.displayName), QString::fromLatin1(symbol.iopName));
        return result;
    }();
    return table;
}

const QHash<qint64, QString>& WaypointSymbolRegistry::codeToIOPName()
{
    static const QHash<qint64, QString> table = [] {
        QHash<qint64, QString> result;
        for (const WaypointSymbol& symbol : waypointSymbolCatalogue())
            result.insert(symbol.code, QString::fromLatin1(symbol.iopName));
        return result;
    }();
    return table;
}

// A resource URL such as "qrc:/wl/symbols/X.png" has the path "/wl/symbols/X.png", and the colon
// in front makes it the form QFile opens. A URL that is neither a resource nor a local file gives
// an empty path.
QString WaypointSymbolRegistry::filePath(const QUrl& url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

WaypointSymbolRegistry::Sources WaypointSymbolRegistry::defaultSources()
{
    ensureSymbolResourcesRegistered();
    Sources sources;
    // A fresh Settings object is asked on each call, so a changed choice takes effect at the next
    // lookup. A missing value counts as the built-in set.
    sources.symbolSource = [] { return Settings().string(SettingsKeys::symbolSource).value_or(QString()); };
    const QString library = AppFolders::applicationSupport();
    // Without a library folder the directory stays unset, and extractedImageURL() then gives
    // nothing instead of searching from the file system root.
    if (!library.isEmpty())
        sources.garminSymbolsDirectory = library + QStringLiteral("/GarminSymbols");
    sources.customSymbolsDirectory = CustomSymbolStore::defaultStorageDirectory();
    sources.resourceDirectory = QStringLiteral(":/wl/symbols");
    return sources;
}

WaypointSymbolRegistry::WaypointSymbolRegistry(Sources sources)
    : m_sources(std::move(sources))
{
    // Repeated here because a caller may pass Sources that did not come from defaultSources().
    ensureSymbolResourcesRegistered();
}

bool WaypointSymbolRegistry::usesExtractedSet() const
{
    // The function may be empty, and calling an empty std::function throws, so it is tested first.
    // Any value other than "garmin" selects the built-in pictures.
    return m_sources.symbolSource && m_sources.symbolSource() == QLatin1String("garmin");
}

// The directory decides the kind of URL: ":/wl/symbols" and the name "X" give
// "qrc:/wl/symbols/X.png", an ordinary folder gives a file URL. filePath() reverses both.
QUrl WaypointSymbolRegistry::resourceURL(const QString& name) const
{
    const QString path = m_sources.resourceDirectory + QLatin1Char('/') + name + QStringLiteral(".png");
    if (path.startsWith(QLatin1String(":/")))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> WaypointSymbolRegistry::extractedImageURL(const QString& iopName) const
{
    if (!m_sources.garminSymbolsDirectory)
        return std::nullopt;
    const auto path = joinInside(*m_sources.garminSymbolsDirectory, QString(iopName + QStringLiteral(".png")));
    if (!path || !QFile::exists(*path))
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

const QHash<QString, QImage>& WaypointSymbolRegistry::resourceImages() const
{
    // The first caller reads the pictures of the whole catalogue while others wait. The hash is
    // not changed after that, so it is read without a lock; unreadable pictures are simply left
    // out.
    std::call_once(m_resourceImagesOnce, [this] {
        for (const WaypointSymbol& symbol : waypointSymbolCatalogue()) {
            const QString name = QString::fromLatin1(symbol.iopName);
            if (auto image = readImage(filePath(resourceURL(name))))
                m_resourceImages.insert(name, *image);
        }
    });
    return m_resourceImages;
}

const std::array<std::optional<QImage>, 4>& WaypointSymbolRegistry::routePointMarkers() const
{
    std::call_once(m_markersOnce, [this] {
        // The role's enumerator value is the array index (start 0, via 1, shaping 2, end 3), so a
        // new role needs a larger array as well as a row in the file list.
        for (const auto& [role, file] : markerFiles)
            m_markers[std::size_t(role)] = readImage(filePath(resourceURL(QString::fromLatin1(file))));
    });
    return m_markers;
}

std::optional<QImage> WaypointSymbolRegistry::imageForIOPName(const QString& iopName) const
{
    if (usesExtractedSet()) {
        {
            // The mutex covers only the hash, not the reading of the file below, so a slow disk
            // does not hold up other lookups. Two threads may read the same picture at once; the
            // second insert then replaces the first.
            const QMutexLocker locker(&m_extractedLock);
            const auto it = m_extractedImageCache.constFind(iopName);
            if (it != m_extractedImageCache.constEnd())
                return *it;
        }
        // Only successful reads are cached. A missing picture is looked for again on each call and
        // is found as soon as its file appears.
        if (const auto url = extractedImageURL(iopName)) {
            if (auto image = readImage(url->toLocalFile())) {
                const QMutexLocker locker(&m_extractedLock);
                m_extractedImageCache.insert(iopName, *image);
                return image;
            }
        }
    }
    const auto& builtIn = resourceImages();
    const auto it = builtIn.constFind(iopName);
    if (it == builtIn.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QImage> WaypointSymbolRegistry::imageForSymbolName(const QString& displayName) const
{
    const auto it = nameToIOPName().constFind(displayName);
    if (it == nameToIOPName().constEnd())
        return std::nullopt;
    return imageForIOPName(*it);
}

std::optional<QUrl> WaypointSymbolRegistry::imageURLForSymbolName(const QString& displayName) const
{
    const auto it = nameToIOPName().constFind(displayName);
    if (it == nameToIOPName().constEnd())
        return std::nullopt;
    // Same order of sets as imageForIOPName(), but the extracted file is only checked for
    // existence, not decoded.
    if (usesExtractedSet()) {
        if (auto url = extractedImageURL(*it))
            return url;
    }
    const QUrl url = resourceURL(*it);
    if (!QFile::exists(filePath(url)))
        return std::nullopt;
    return url;
}

std::optional<QImage> WaypointSymbolRegistry::resourceImage(const QString& name) const
{
    // A name that safeComponent() refuses or would alter is turned down, so the file read is
    // exactly the one asked for.
    const auto component = safeComponent(name);
    if (!component || *component != name)
        return std::nullopt;
    return readImage(filePath(resourceURL(name)));
}

std::optional<QImage> WaypointSymbolRegistry::routePointMarkerImage(WaypointRole role) const
{
    return routePointMarkers()[std::size_t(role)];
}

std::optional<QUrl> WaypointSymbolRegistry::routePointMarkerURL(WaypointRole role) const
{
    for (const auto& [markerRole, file] : markerFiles) {
        if (markerRole != role)
            continue;
        const QUrl url = resourceURL(QString::fromLatin1(file));
        if (QFile::exists(filePath(url)))
            return url;
    }
    return std::nullopt;
}

std::optional<QUrl> WaypointSymbolRegistry::resolveImage(
    const QString& reference, const std::optional<QString>& packageFolder) const
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The prefix decides how the rest is read. A reference with a known prefix and an unusable
    // remainder gives nothing; it is not tried as a catalogue name.
    if (trimmed.startsWith(packageReferencePrefix())) {
        const QString fileName = trimmed.mid(packageReferencePrefix().size());
        if (!packageFolder || fileName.isEmpty())
            return std::nullopt;
        // The name comes from a file: one component that must stay inside the package,
        // links followed.
        const auto component = safeComponent(fileName);
        const std::optional<QString> path
            = component ? POIPackage::symbolFilePath(*packageFolder, *component) : std::optional<QString>();
        if (!path)
            return std::nullopt;
        return QUrl::fromLocalFile(*path);
    }
    if (trimmed.startsWith(customReferencePrefix())) {
        const auto id = parseUuid(QStringView(trimmed).mid(customReferencePrefix().size()));
        if (!id)
            return std::nullopt;
        // The path is built from the parsed UUID, not from the text of the reference, so stray
        // characters cannot reach the file name.
        return CustomSymbolStore::pngURL(m_sources.customSymbolsDirectory, *id);
    }
    return imageURLForSymbolName(trimmed);
}

void WaypointSymbolRegistry::clearExtractedImageCache() const
{
    // Images already handed out remain usable, since QImage shares its pixels by reference count.
    const QMutexLocker locker(&m_extractedLock);
    m_extractedImageCache.clear();
}

} // namespace wl
