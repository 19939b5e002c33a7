#include "screens/common/RiderPictures.h"

#include "platform/GuardedImageRead.h"

#include <QQmlEngine>
#include <QQuickImageProvider>

namespace wl {

namespace {

class RiderPictureProvider : public QQuickImageProvider {
public:
    RiderPictureProvider()
        : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
    {
    }

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        // The id is the file's path as hexadecimal UTF-8: no character of a path reaches the
        // image URL as a separator or an escape.
        const QString path = QString::fromUtf8(QByteArray::fromHex(id.toLatin1()));
        QSize stored;
        auto prepare = [&stored, requestedSize](QImageReader& reader) {
            reader.setAutoTransform(true);
            stored = reader.size();
            if (stored.isValid() && !stored.isEmpty() && requestedSize.isValid() && !requestedSize.isEmpty()
                && (stored.width() > requestedSize.width() || stored.height() > requestedSize.height()))
                reader.setScaledSize(stored.scaled(requestedSize, Qt::KeepAspectRatio));
        };
        QString error;
        QImage image = path.isEmpty() ? QImage()
                                      : tryReadImageFile(path, maxPictureFileSize, error, prepare).value_or(QImage());
        if (size)
            *size = stored.isValid() ? stored : image.size();
        return image;
    }
};

} // namespace

RiderPictures::RiderPictures(QObject* parent)
    : QObject(parent)
{
}

RiderPictures* RiderPictures::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine)
        addProviderTo(*engine);
    return new RiderPictures(nullptr);
}

void RiderPictures::addProviderTo(QQmlEngine& engine)
{
    if (!engine.imageProvider(providerId()))
        engine.addImageProvider(providerId(), new RiderPictureProvider);
}

QUrl RiderPictures::providerURL(const QUrl& file)
{
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return {};
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(providerId(), QString::fromLatin1(file.toLocalFile().toUtf8().toHex())));
}

} // namespace wl
