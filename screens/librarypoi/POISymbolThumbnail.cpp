#include "screens/librarypoi/POISymbolThumbnail.h"

#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/POISymbolImage.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace wl {

namespace POISymbolThumbnail {

Picture resolve(const QString& symbolName, const std::optional<QString>& packageFolder, const Sources& sources)
{
    if (symbolName.startsWith(WaypointSymbolRegistry::packageReferencePrefix()) && packageFolder && sources.registry) {
        const std::optional<QUrl> file = sources.registry->resolveImage(symbolName, packageFolder);
        if (file && POISymbolImage::image(*file))
            return { Kind::packageImage, *file, QString() };
    }
    const QString custom = WaypointSymbolRegistry::customReferencePrefix();
    if (symbolName.startsWith(custom)) {
        if (const std::optional<QUuid> id = parseUuid(QStringView(symbolName).mid(custom.size()))) {
            const QUrl file = CustomSymbolStore::pngURL(sources.customSymbolsDirectory, *id);
            if (POISymbolImage::image(file))
                return { Kind::customImage, file, QString() };
        }
    }
    if (sources.registry) {
        if (const std::optional<QUrl> url = sources.registry->imageURLForSymbolName(symbolName))
            return { Kind::catalogueImage, *url, QString() };
    }
    return { Kind::icon, QUrl(), WaypointSymbolRegistry::sfSymbolName(symbolName) };
}

} // namespace POISymbolThumbnail

namespace {

class ThumbnailImageProvider : public QQuickImageProvider {
public:
    // Loaded off the GUI thread whatever the image item asks: the files are riders' files.
    ThumbnailImageProvider()
        : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
    {
    }

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        // The id is the file URL as hexadecimal UTF-8: no character of a path reaches the
        // image URL as a separator or an escape.
        const QByteArray hex = id.toLatin1();
        const QUrl file(QString::fromUtf8(QByteArray::fromHex(hex)));
        QImage image = file.isLocalFile() ? POISymbolImage::image(file).value_or(QImage()) : QImage();
        if (size)
            *size = image.size();
        if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
};

} // namespace

POISymbolThumbnails::POISymbolThumbnails(QObject* parent)
    : QObject(parent)
    , m_registry(std::make_unique<WaypointSymbolRegistry>())
    , m_customSymbolsDirectory(CustomSymbolStore::defaultStorageDirectory())
{
}

POISymbolThumbnails::~POISymbolThumbnails() = default;

POISymbolThumbnails* POISymbolThumbnails::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine && !engine->imageProvider(providerId()))
        engine->addImageProvider(providerId(), new ThumbnailImageProvider);
    return new POISymbolThumbnails(nullptr);
}

QUrl POISymbolThumbnails::providerURL(const QUrl& file)
{
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(providerId(), QString::fromLatin1(file.toString(QUrl::FullyEncoded).toUtf8().toHex())));
}

void POISymbolThumbnails::ensureProvider() const
{
    // The provider goes to the engine that uses this object, the first time it is asked.
    QQmlEngine* engine = qmlEngine(this);
    if (engine && !engine->imageProvider(providerId()))
        engine->addImageProvider(providerId(), new ThumbnailImageProvider);
}

QVariantMap POISymbolThumbnails::picture(const QString& symbolName, const QUrl& packageURL) const
{
    ensureProvider();
    const std::optional<QString> folder
        = packageURL.isLocalFile() ? std::optional<QString>(packageURL.toLocalFile()) : std::nullopt;
    const POISymbolThumbnail::Picture picture
        = POISymbolThumbnail::resolve(symbolName, folder, { m_registry.get(), m_customSymbolsDirectory });
    QUrl source;
    switch (picture.kind) {
    case POISymbolThumbnail::Kind::packageImage:
        source = providerURL(picture.file);
        break;
    case POISymbolThumbnail::Kind::customImage:
    case POISymbolThumbnail::Kind::catalogueImage:
        source = picture.file;
        break;
    case POISymbolThumbnail::Kind::icon:
        break;
    }
    return {
        { QStringLiteral("source"), source },
        { QStringLiteral("iconName"), picture.iconName },
        { QStringLiteral("reload"), picture.kind == POISymbolThumbnail::Kind::customImage },
    };
}

QUrl POISymbolThumbnails::symbolFile(const QUrl& file) const
{
    ensureProvider();
    if (!file.isLocalFile() || !POISymbolImage::image(file))
        return {};
    return providerURL(file);
}

} // namespace wl
