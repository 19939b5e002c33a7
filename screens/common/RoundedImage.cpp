/*
 * Loads a picture file for an item and paints it fitted, with rounded corners. A change of source
 * or folder goes through startLoad, which clears the old picture and starts a decode on another
 * thread; load then stores the result, unless the generation counter has moved on meanwhile.
 * Growth of the item or a higher pixel ratio goes through refreshIfTooSmall, which decodes again
 * but keeps the shown picture until the sharper one arrives. paint() works from the decoded image
 * and a cached rounded copy of it.
 */
#include "RoundedImage.h"

#include "platform/ConcurrentTask.h"
#include "platform/GuardedImageRead.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QtMath>

#include <cmath>

namespace wl {

RoundedImage::RoundedImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    startLoad();
}

void RoundedImage::setInside(const QString& inside)
{
    if (inside == m_inside)
        return;
    m_inside = inside;
    emit insideChanged();
    startLoad();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

// QML sets the properties one by one before this call. Loading waits until now, so that source,
// folder and size are all known and the file is read once.
void RoundedImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    startLoad();
}

void RoundedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.height() != oldGeometry.height()) {
        updateImplicitWidth();
        refreshIfTooSmall();
    }
}

void RoundedImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Both a new pixel ratio and a new window can raise the device pixels needed while the item's
    // height stays the same.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        refreshIfTooSmall();
}

int RoundedImage::pixelHeight() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    return qCeil(height() * ratio);
}

void RoundedImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

// At a height of 100 a 4000 x 3000 picture asks for a width of about 133. Without a picture or a
// height the width is 0.
void RoundedImage::updateImplicitWidth()
{
    if (m_sourceSize.isEmpty() || height() <= 0)
        setImplicitWidth(0);
    else
        setImplicitWidth(height() * m_sourceSize.width() / m_sourceSize.height());
}

QString RoundedImage::filePath(const QUrl& source)
{
    if (source.isLocalFile())
        return source.toLocalFile();
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    return QString();
}

void RoundedImage::startLoad()
{
    // Counted up before any early return, so that a decode still under way is dropped even when
    // the new source is empty or cannot be shown.
    ++m_generation;
    if (!isComponentComplete())
        return;
    m_image = QImage();
    m_rounded = QImage();
    if (m_sourceSize.isValid()) {
        m_sourceSize = QSize();
        emit sourceSizeChanged();
    }
    updateImplicitWidth();
    update();
    // Zero together with Loading means that no decode has started yet; refreshIfTooSmall looks for
    // this pair once the item has a height.
    m_requestedHeight = 0;
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString path = filePath(m_source);
    if (path.isEmpty()) {
        // Only files of this computer are shown: nothing is fetched from elsewhere.
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    // Without a height yet there is nothing to decode for; the load starts once it has one.
    if (pixelHeight() <= 0)
        return;
    m_requestedHeight = pixelHeight();
    load(m_generation, { path, m_inside }, m_requestedHeight, false);
}

void RoundedImage::refreshIfTooSmall()
{
    if (!isComponentComplete() || pixelHeight() <= 0)
        return;
    if (m_status == Loading && m_requestedHeight == 0) {
        startLoad();
        return;
    }
    // Nothing is gained when the item did not outgrow the last decode, or when the image already
    // has the file's full height.
    if (m_status != Ready || pixelHeight() <= m_requestedHeight || m_image.height() >= m_sourceSize.height())
        return;
    ++m_generation;
    // Noted before the result is known, so that a refresh that fails is not tried again at the
    // same height.
    m_requestedHeight = pixelHeight();
    load(m_generation, { filePath(m_source), m_inside }, m_requestedHeight, true);
}

RoundedImage::Decoded RoundedImage::decode(const GuardedPath& path, int pixelHeight)
{
    // The pictures shown are riders' files: decoded from guarded bytes, so that a FIFO or a
    // device under a picture's name is refused unopened and never holds a pool thread.
    QSize stored;
    QSize shown;
    auto prepare = [&stored, &shown, pixelHeight](QImageReader& reader) {
        reader.setAutoTransform(true);
        stored = reader.size();
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The reader reports the size before the orientation is applied, so a quarter turn swaps
        // the sides. The scaled size is set in unturned terms too: a photo stored as 4000 x 3000
        // and shown as 3000 x 4000, wanted 400 high, has the factor 0.1, is read at 400 x 300 and
        // comes out turned as 300 x 400.
        shown = turned ? stored.transposed() : stored;
        if (stored.isValid() && !stored.isEmpty() && shown.height() > pixelHeight) {
            // Decoded straight at the size it is drawn at, where the format allows it.
            const qreal factor = qreal(pixelHeight) / shown.height();
            reader.setScaledSize(
                QSize(qMax(1, qRound(stored.width() * factor)), qMax(1, qRound(stored.height() * factor))));
        }
    };
    QString error;
    std::optional<QImage> read = tryReadImageFile(path, maxPictureFileSize, error, prepare);
    if (!read)
        return {};
    QImage image = std::move(*read);
    if (image.height() > pixelHeight)
        image = image.scaledToHeight(pixelHeight, Qt::SmoothTransformation);
    // A format that does not tell its size beforehand is measured by the decoded image instead.
    if (!stored.isValid() || stored.isEmpty())
        shown = image.size();
    return { image.convertToFormat(QImage::Format_ARGB32_Premultiplied), shown };
}

QCoro::Task<> RoundedImage::load(quint64 generation, GuardedPath path, int pixelHeight, bool refresh)
{
    QPointer<RoundedImage> self(this);
    // The job holds copies and calls a static method, so it never touches the item, which may be
    // destroyed while it runs.
    auto job = [path = std::move(path), pixelHeight] { return decode(path, pixelHeight); };
    Decoded decoded = co_await runConcurrently(std::move(job));
    // The pointer is tested first, since m_generation can be read only while the item lives.
    if (!self || generation != m_generation)
        co_return;
    if (decoded.image.isNull()) {
        // A sharper copy that failed leaves the picture that is shown.
        if (!refresh)
            setStatus(Error);
        co_return;
    }
    m_image = std::move(decoded.image);
    // paint() compares only size and radius, so a rounded copy of the previous picture would
    // otherwise be drawn again when both are the same.
    m_rounded = QImage();
    if (decoded.sourceSize != m_sourceSize) {
        m_sourceSize = decoded.sourceSize;
        emit sourceSizeChanged();
    }
    updateImplicitWidth();
    update();
    setStatus(Ready);
}

void RoundedImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF fitted
        = QSizeF(m_sourceSize.isValid() ? m_sourceSize : m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Held to half the shorter side: a radius of 80 on a picture fitted to 150 x 100 becomes 50.
    const qreal radius = qMin(m_radius, qMin(fitted.width(), fitted.height()) / 2);
    if (radius <= 0) {
        painter->drawImage(target, m_image);
        return;
    }
    // The picture is cut out of a smoothed rounded rectangle at the painter's own pixel size:
    // a clip path would leave the corners jagged.
    const QTransform& device = painter->deviceTransform();
    // The length of the transformed horizontal unit, which a rotation leaves unchanged. At a scale
    // of 2 a 150 x 100 target gets a copy of 300 x 200 pixels, and a radius of 8 becomes 16.
    const qreal scale = qMax<qreal>(1.0, std::hypot(device.m11(), device.m12()));
    const QSize pixels(qMax(1, qCeil(target.width() * scale)), qMax(1, qCeil(target.height() * scale)));
    if (m_rounded.size() != pixels || !qFuzzyCompare(m_roundedRadius, radius * scale)) {
        m_rounded = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_rounded.fill(Qt::transparent);
        m_roundedRadius = radius * scale;
        QPainter mask(&m_rounded);
        mask.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        mask.setPen(Qt::NoPen);
        mask.setBrush(Qt::white);
        mask.drawRoundedRect(QRectF(QPointF(0, 0), pixels), m_roundedRadius, m_roundedRadius);
        // SourceIn keeps the picture only as far as the white shape covers each pixel, so the
        // partly covered edge pixels turn out partly transparent.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.drawImage(QRectF(QPointF(0, 0), pixels), m_image);
    }
    painter->drawImage(target, m_rounded);
}

} // namespace wl
