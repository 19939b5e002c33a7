/*
 * Carries a picture's path from QML to a guarded read and back as an image. providerURL packs the
 * path, and the folder it must stay inside, into the id of an image URL; the provider's
 * requestImage unpacks the same id and decodes the file. Both sides must keep to one encoding. The
 * provider has to be registered with the engine before such a URL is loaded, which create() does
 * for the singleton.
 */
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
        // The id is the file's path as hexadecimal UTF-8, then that of the folder it must stay
        // inside, if any, after a slash: no character of a path reaches the image URL as a
        // separator or an escape.
        const qsizetype slash = id.indexOf(u'/');
        // Without a slash the index is -1, and left(-1) gives the whole id.
        const QString path = QString::fromUtf8(QByteArray::fromHex(id.left(slash).toLatin1()));
        const QString inside
            = slash < 0 ? QString() : QString::fromUtf8(QByteArray::fromHex(id.mid(slash + 1).toLatin1()));
        QSize stored;
        auto prepare = [&stored, requestedSize](QImageReader& reader) {
            reader.setAutoTransform(true);
            stored = reader.size();
            // Only ever scaled down: a 4000 x 3000 picture asked for at 400 x 400 is decoded at
            // 400 x 300, a smaller one at its own size.
            if (stored.isValid() && !stored.isEmpty() && requestedSize.isValid() && !requestedSize.isEmpty()
                && (stored.width() > requestedSize.width() || stored.height() > requestedSize.height()))
                reader.setScaledSize(stored.scaled(requestedSize, Qt::KeepAspectRatio));
        };
        QString error;
        QImage image = path.isEmpty()
            ? QImage()
            : tryReadImageFile({ path, inside }, maxPictureFileSize, error, prepare).value_or(QImage());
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
    // The engine owns the provider it is given, so one is made only when none is registered.
    if (!engine.imageProvider(providerId()))
        engine.addImageProvider(providerId(), new RiderPictureProvider);
}

QUrl RiderPictures::providerURL(const QUrl& file, const QString& inside)
{
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return {};
    // "/a/b.png" inside "/a" becomes "2f612f622e706e67/2f61".
    QString id = QString::fromLatin1(file.toLocalFile().toUtf8().toHex());
    if (!inside.isEmpty())
        id += u'/' + QString::fromLatin1(inside.toUtf8().toHex());
    return QUrl(QStringLiteral("image://%1/%2").arg(providerId(), id));
}

} // namespace wl
