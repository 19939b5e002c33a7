#include "screens/librarypoi/POISymbolThumbnail.h"

#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/UuidText.h"
#include "platform/WorkPool.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/POISymbolImage.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QRunnable>

namespace wl {

namespace POISymbolThumbnail {

Picture resolve(const QString& symbolName, const std::optional<QString>& packageFolder, const Sources& sources)
{
    if (symbolName.startsWith(WaypointSymbolRegistry::packageReferencePrefix()) && packageFolder && sources.registry) {
        // Only looked at here, never read: this runs on the GUI thread, and the package is
        // anyone's. A file that holds no picture fails to load and the view draws the icon.
        const std::optional<QUrl> file = sources.registry->resolveImage(symbolName, packageFolder);
        if (file && POISymbolImage::isSymbolFile(*file, *packageFolder))
            return { Kind::packageImage, *file, WaypointSymbolRegistry::sfSymbolName(symbolName) };
    }
    const QString custom = WaypointSymbolRegistry::customReferencePrefix();
    if (symbolName.startsWith(custom)) {
        if (const std::optional<QUuid> id = parseUuid(QStringView(symbolName).mid(custom.size()))) {
            // Looked at, not read, for the same reason; the picture is read on the work pool.
            const QUrl file = CustomSymbolStore::pngURL(sources.customSymbolsDirectory, *id);
            if (POISymbolImage::isSymbolFile(file, sources.customSymbolsDirectory))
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

// Reads one symbol file on the work pool and hands its picture to the image item.
class ThumbnailRead : public QObject, public QRunnable {
    Q_OBJECT

public:
    ThumbnailRead(QUrl file, QString inside, QSize requestedSize)
        : m_file(std::move(file))
        , m_inside(std::move(inside))
        , m_requestedSize(requestedSize)
    {
    }

    void run() override
    {
        QImage image;
        try {
            image = runEndable([this] {
                return m_file.isLocalFile() ? POISymbolImage::image(m_file, m_inside).value_or(QImage()) : QImage();
            });
        } catch (const CancelledError&) {
            // The application has ended: no picture is shown any more.
        }
        if (!image.isNull() && m_requestedSize.isValid() && !m_requestedSize.isEmpty())
            image = image.scaled(m_requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        emit done(image);
    }

signals:
    void done(const QImage& image);

private:
    QUrl m_file;
    QString m_inside;
    QSize m_requestedSize;
};

class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(const QUrl& file, const QString& inside, QSize requestedSize)
    {
        auto* read = new ThumbnailRead(file, inside, requestedSize);
        // Queued to this response's thread; a response dropped meanwhile gets nothing.
        connect(read, &ThumbnailRead::done, this, [this](const QImage& image) {
            m_image = image;
            if (image.isNull())
                m_error = QStringLiteral("The symbol file holds no picture that can be shown.");
            emit finished();
        });
        workPool()->start(read);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    QImage m_image;
    QString m_error;
};

// Symbol files are riders' files: they are read on the work pool, never on the GUI thread,
// whatever the image item asks.
class ThumbnailImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        // The id is the file URL as hexadecimal UTF-8, then, where the file is read inside a
        // folder, "/" and that folder's path the same way: no character of a path reaches the
        // image URL as a separator or an escape.
        const auto fromHex = [](QStringView part) { return QString::fromUtf8(QByteArray::fromHex(part.toLatin1())); };
        const qsizetype slash = id.indexOf(QLatin1Char('/'));
        const QStringView file = slash < 0 ? QStringView(id) : QStringView(id).left(slash);
        const QString inside = slash < 0 ? QString() : fromHex(QStringView(id).mid(slash + 1));
        return new ThumbnailResponse(QUrl(fromHex(file)), inside, requestedSize);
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

QUrl POISymbolThumbnails::providerURL(const QUrl& file, const QString& inside)
{
    QString id = QString::fromLatin1(file.toString(QUrl::FullyEncoded).toUtf8().toHex());
    if (!inside.isEmpty())
        id += QLatin1Char('/') + QString::fromLatin1(inside.toUtf8().toHex());
    return QUrl(QStringLiteral("image://%1/%2").arg(providerId(), id));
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
        source = providerURL(picture.file, folder.value_or(QString()));
        break;
    case POISymbolThumbnail::Kind::customImage:
        source = providerURL(picture.file, m_customSymbolsDirectory);
        break;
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
    if (!POISymbolImage::isSymbolFile(file))
        return {};
    return providerURL(file);
}

} // namespace wl

#include "POISymbolThumbnail.moc"
