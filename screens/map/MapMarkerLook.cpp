/*
 * Draws each marker as one picture that its URL describes completely. lookOf takes the drawing
 * values from an annotation, idOf writes them as text and url wraps that text; when the engine
 * asks for the picture, parse rebuilds the look and paint draws it. Nothing is stored between the
 * two ends, so idOf and parse must agree on the number, order and format of the fields.
 */
#include "screens/map/MapMarkerLook.h"

#include "screens/map/MapContent.h"
#include "symbols/IconSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace wl::MapMarkerLook {

namespace {

constexpr auto providerId = "mapmarker";
// What a caller may ask for: markers are a few dozen points wide.
constexpr double largestSide = 512;

// The shadow is a translucent black disc a little larger than the marker.
const QColor shadowColour = QColor::fromRgbF(0, 0, 0, 0.33F * 0.5F);

struct Look {
    double size = 0;
    QColor fill;
    QColor ring;
    double ringWidth = 0;
    double innerSize = 0;
    QColor innerFill;
    bool glyphDisc = false;
    double glyphSize = 0;
    QColor glyphColour;
    double rotation = 0;
    double shadowRadius = 0;
    QString glyph;

    // The shadow's diameter is size + shadowRadius, so half of shadowRadius shows on each side.
    // Size 24, shadowRadius 4 and glyphSize 30 give 30, as the glyph outgrows the shadow's 28.
    double extent() const
    {
        double side = size;
        if (shadowRadius > 0)
            side = std::max(side, size + shadowRadius);
        return std::max({ side, innerSize, glyphSize });
    }
};

// Six significant digits: values that differ only beyond them, such as 0.3 and 0.1 + 0.2, give the
// same text and so share a picture.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Eight hex digits with alpha first, the form parseColour takes; an invalid colour is written as
// fully transparent.
QString colour(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexArgb).mid(1) : QStringLiteral("00000000");
}

Look lookOf(const MapAnnotation& a)
{
    Look look;
    look.size = a.size;
    look.fill = a.fill.isValid() ? a.fill : QColor(Qt::transparent);
    look.ring = a.ring.isValid() ? a.ring : QColor(Qt::transparent);
    look.ringWidth = a.ringWidth;
    look.innerSize = a.innerSize;
    look.innerFill = a.innerFill.isValid() ? a.innerFill : QColor(Qt::transparent);
    // The glyph of the waypoint being placed sits on a disc of the ring's colour.
    look.glyphDisc = a.kind == u"newWaypoint";
    look.glyphSize = a.glyphSize;
    look.glyphColour = a.glyphColour;
    look.rotation = a.rotation;
    look.shadowRadius = a.shadowRadius;
    look.glyph = a.glyph;
    return look;
}

// parse checks for the leading 1 and the thirteen fields. The glyph's name is percent-encoded, so
// a slash in it becomes %2F and cannot split off a further field.
QString idOf(const Look& look)
{
    return QStringList { QStringLiteral("1"), number(look.size), colour(look.fill), colour(look.ring),
        number(look.ringWidth), number(look.innerSize), colour(look.innerFill),
        look.glyphDisc ? QStringLiteral("1") : QStringLiteral("0"), number(look.glyphSize),
        colour(look.glyphColour), number(look.rotation), number(look.shadowRadius),
        QString::fromLatin1(look.glyph.toUtf8().toPercentEncoding()) }
        .join(u'/');
}

std::optional<double> parseNumber(const QString& text, double lowest, double highest)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<QColor> parseColour(const QString& text)
{
    if (text.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint argb = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

// One bad field refuses the whole id. The limits also bound the image: size and shadowRadius at
// 512 make an extent of 1024, or 8192 pixels at the provider's largest scale of 8.
std::optional<Look> parse(const QString& id)
{
    const QStringList fields = id.split(u'/');
    if (fields.size() != 13 || fields[0] != u"1")
        return std::nullopt;
    const auto size = parseNumber(fields[1], 0, largestSide);
    const auto fill = parseColour(fields[2]);
    const auto ring = parseColour(fields[3]);
    const auto ringWidth = parseNumber(fields[4], 0, largestSide);
    const auto innerSize = parseNumber(fields[5], 0, largestSide);
    const auto innerFill = parseColour(fields[6]);
    const auto glyphSize = parseNumber(fields[8], 0, largestSide);
    const auto glyphColour = parseColour(fields[9]);
    const auto rotation = parseNumber(fields[10], -36000, 36000);
    const auto shadowRadius = parseNumber(fields[11], -largestSide, largestSide);
    if (!size || !fill || !ring || !ringWidth || !innerSize || !innerFill || !glyphSize || !glyphColour || !rotation
        || !shadowRadius || (fields[7] != u"0" && fields[7] != u"1"))
        return std::nullopt;
    Look look;
    look.size = *size;
    look.fill = *fill;
    look.ring = *ring;
    look.ringWidth = *ringWidth;
    look.innerSize = *innerSize;
    look.innerFill = *innerFill;
    look.glyphDisc = fields[7] == u"1";
    look.glyphSize = *glyphSize;
    look.glyphColour = *glyphColour;
    look.rotation = *rotation;
    look.shadowRadius = *shadowRadius;
    look.glyph = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[12].toLatin1()));
    return look;
}

QPainterPath disc(QPointF centre, double diameter)
{
    QPainterPath path;
    if (diameter > 0)
        path.addEllipse(centre, diameter / 2.0, diameter / 2.0);
    return path;
}

// The glyph tinted in its colour, at `side` pixels.
QImage tintedGlyph(const QString& name, int side, const QColor& tint)
{
    const std::optional<QImage> icon = IconSet::icon(name);
    if (!icon || side <= 0)
        return {};
    QImage glyph = icon->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&glyph);
    // SourceIn keeps the icon's alpha and takes the colour from the fill, so only the icon's shape
    // survives.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), tint);
    return glyph;
}

class Provider : public QQuickImageProvider {
public:
    Provider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }

    // The width alone sets the scale, as the picture is square: 64 pixels for an extent of 32
    // gives 2. The clamp can change the size delivered: 512 pixels would need 16, gets 8 and comes
    // out 256 wide.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        const std::optional<Look> look = parse(id);
        QImage image;
        if (look && look->extent() > 0) {
            const double scale = requestedSize.width() > 0 ? requestedSize.width() / look->extent() : 1.0;
            image = paint(id, std::clamp(scale, 0.25, 8.0));
        }
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

QUrl url(const MapAnnotation& annotation)
{
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(providerId), idOf(lookOf(annotation))));
}

double extent(const MapAnnotation& annotation)
{
    return lookOf(annotation).extent();
}

QImage paint(const QString& id, double scale)
{
    const std::optional<Look> look = parse(id);
    if (!look || !(scale > 0))
        return {};
    const double extent = look->extent();
    const int side = static_cast<int>(std::ceil(extent * scale));
    if (side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // The side was rounded up, so the scale is taken from it again: an extent of 28.5 at 1.5 needs
    // 42.75 pixels, gets 43, and the drawing still fills the image. From here on coordinates are
    // in points.
    painter.scale(static_cast<double>(side) / extent, static_cast<double>(side) / extent);
    const QPointF centre(extent / 2.0, extent / 2.0);

    if (look->shadowRadius > 0)
        painter.fillPath(disc(centre, look->size + look->shadowRadius), shadowColour);
    // The ring lies inside the disc's edge, the fill inside the ring, as a bordered circle.
    const double ringWidth = std::min(look->ringWidth, look->size / 2.0);
    const QPainterPath outer = disc(centre, look->size);
    // With the ring held to half the size this diameter cannot go below zero: size 20 and ring 3
    // leave 14, while a ring of 15 is cut to 10 and leaves no fill.
    const QPainterPath inside = disc(centre, look->size - 2.0 * ringWidth);
    painter.fillPath(inside, look->fill);
    if (ringWidth > 0)
        painter.fillPath(outer.subtracted(inside), look->ring);
    painter.fillPath(disc(centre, look->innerSize), look->innerFill);
    if (look->glyphDisc)
        painter.fillPath(disc(centre, look->glyphSize), look->ring);
    if (!look->glyph.isEmpty()) {
        // The glyph is made at twice the pixels it will cover and drawn back to points: glyphSize
        // 16 at scale 2 gives 64 pixels, and 64 / 4 is 16 again.
        const QImage glyph = tintedGlyph(look->glyph, static_cast<int>(std::lround(look->glyphSize * scale * 2.0)),
            look->glyphColour);
        if (!glyph.isNull()) {
            // Moving the origin before rotating turns the glyph about the marker's centre. The
            // transform is not restored, so other parts must be drawn before this.
            painter.translate(centre);
            painter.rotate(look->rotation);
            const double w = glyph.width() / (scale * 2.0);
            const double h = glyph.height() / (scale * 2.0);
            painter.drawImage(QRectF(-w / 2.0, -h / 2.0, w, h), glyph);
        }
    }
    return image;
}

void install(QQmlEngine& engine)
{
    // The engine takes ownership of the provider; a second call leaves the first one in place.
    if (!engine.imageProvider(QLatin1String(providerId)))
        engine.addImageProvider(QLatin1String(providerId), new Provider);
}

} // namespace wl::MapMarkerLook
