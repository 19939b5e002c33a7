#pragma once

#include "platform/GuardedFileRead.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

// A picture file shown scaled to fit the item, its corners cut round with `radius` and
// smoothed. The file is decoded on the shared thread pool, at no more than the item's height
// in device pixels, so a large photo never stays in memory at full size; `implicitWidth`
// follows the picture's proportions at the item's height. A cell that must stay away when
// the file cannot be read looks at `status`: a file that is not a picture ends in Error.
//
// A newer source always wins: a file that is still being decoded when another is set is
// thrown away when it arrives. Where the picture belongs to a folder (a package), `inside`
// names it: a link that leads out of it is not followed.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QString inside READ inside WRITE setInside NOTIFY insideChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The picture's own size (after its orientation is applied), empty until it is read.
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    const QString& inside() const { return m_inside; }
    void setInside(const QString& inside);
    Status status() const { return m_status; }
    QSize sourceSize() const { return m_sourceSize; }
    // The decoded picture as it is kept (for tests of its memory size).
    QImage decodedImage() const { return m_image; }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void insideChanged();
    void statusChanged();
    void sourceSizeChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct Decoded {
        QImage image;
        QSize sourceSize;
    };
    static Decoded decode(const GuardedPath& path, int pixelHeight);
    // The file of a local or resource URL; empty for any other (nothing is fetched).
    static QString filePath(const QUrl& source);

    // The height in device pixels the picture is decoded for.
    int pixelHeight() const;
    void startLoad();
    // A sharper decode when the item grew beyond what was decoded.
    void refreshIfTooSmall();
    QCoro::Task<> load(quint64 generation, GuardedPath path, int pixelHeight, bool refresh);
    void setStatus(Status status);
    void updateImplicitWidth();

    QUrl m_source;
    qreal m_radius = 0;
    QString m_inside;
    Status m_status = Null;
    QSize m_sourceSize;
    QImage m_image;
    // The picture cut round at the painter's pixel size, made again when that size changes.
    QImage m_rounded;
    qreal m_roundedRadius = 0;
    // The pixel height the current picture was decoded for, or being decoded for.
    int m_requestedHeight = 0;
    quint64 m_generation = 0;
};

} // namespace wl
