#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace wl {

// An icon image drawn pixel for pixel: scaled to fit the item with its aspect ratio kept
// and centred, without interpolation, so that each pixel stays a sharp block when enlarged.
class IconImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null, undefined) shows nothing.
    Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName WRITE setAccessibleName NOTIFY accessibleNameChanged)
    // The item's corners are cut round with this radius (a clip on a rounded Rectangle only
    // clips to its bounding box).
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit IconImage(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QVariant imageValue() const { return m_image; }
    void setImageValue(const QVariant& value) { setImage(value.value<QImage>()); }
    bool hasImage() const { return !m_image.isNull(); }
    QString accessibleName() const { return m_accessibleName; }
    void setAccessibleName(const QString& name);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    // Where an image of `imageSize` lands in an item of `itemSize`.
    static QRectF fittedRect(QSizeF imageSize, QSizeF itemSize);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void accessibleNameChanged();
    void cornerRadiusChanged();

private:
    QImage m_image;
    QString m_accessibleName;
    double m_cornerRadius = 0;
};

// The grey checkerboard behind icon images, so that transparent pixels show as a pattern:
// squares of `squareSize`, the top left one light (white 0.9), the next dark (white 0.75);
// the last column and row may reach past the item's edge.
class CheckerboardView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double squareSize READ squareSize WRITE setSquareSize NOTIFY squareSizeChanged)
    // As IconImage's: the board's corners cut round.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit CheckerboardView(QQuickItem* parent = nullptr);

    double squareSize() const { return m_squareSize; }
    void setSquareSize(double size);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    struct Square {
        QRectF rect;
        bool light;
    };
    // The squares that fill a canvas of `width` × `height`.
    static std::vector<Square> squares(double width, double height, double squareSize);
    static QColor lightColor() { return QColor::fromRgbF(0.9f, 0.9f, 0.9f); }
    static QColor darkColor() { return QColor::fromRgbF(0.75f, 0.75f, 0.75f); }

    void paint(QPainter* painter) override;

signals:
    void squareSizeChanged();
    void cornerRadiusChanged();

private:
    double m_squareSize = 8;
    double m_cornerRadius = 0;
};

} // namespace wl
