// The icon preview's pixels: the checkerboard and the icon stay inside the rounded square
// they are shown in, and each icon pixel stays a sharp block.
#include "screens/vehicles/IconPixels.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

template <typename Item> QImage painted(Item& item, QSize size)
{
    item.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

QImage redIcon(QSize size)
{
    QImage icon(size, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    return icon;
}

} // namespace

class IconPixelsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Without a radius the square is filled to its corners; with one, the corners stay empty
    // (a rounded frame around it would otherwise show the board's corners outside it) while
    // the middle of every edge is still drawn.
    void cornersAreCutRound_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("cornersDrawn");
        QTest::newRow("square") << 0.0 << true;
        QTest::newRow("rounded") << 8.0 << false;
        QTest::newRow("not a number") << std::nan("") << true;
    }
    void cornersAreCutRound()
    {
        QFETCH(double, radius);
        QFETCH(bool, cornersDrawn);
        const QSize size(80, 80);
        wl::CheckerboardView board;
        board.setCornerRadius(radius);
        wl::IconImage icon;
        icon.setImage(redIcon(QSize(4, 4)));
        icon.setCornerRadius(radius);
        for (const QImage& image : { painted(board, size), painted(icon, size) }) {
            for (const QPoint corner : { QPoint(0, 0), QPoint(79, 0), QPoint(0, 79), QPoint(79, 79) })
                QCOMPARE(qAlpha(image.pixel(corner)) != 0, cornersDrawn);
            for (const QPoint edge : { QPoint(40, 0), QPoint(0, 40), QPoint(79, 40), QPoint(40, 79), QPoint(40, 40) })
                QCOMPARE(qAlpha(image.pixel(edge)), 255);
        }
    }

    // Enlarged, each icon pixel is a block of one colour (no blending between neighbours).
    void iconPixelsStaySharp()
    {
        QImage source(2, 1, QImage::Format_ARGB32);
        source.setPixel(0, 0, qRgb(255, 0, 0));
        source.setPixel(1, 0, qRgb(0, 0, 255));
        wl::IconImage icon;
        icon.setImage(source);
        icon.setCornerRadius(4);
        const QImage image = painted(icon, QSize(80, 40));
        QCOMPARE(image.pixel(39, 20), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(40, 20), qRgb(0, 0, 255));
    }
};

WL_TEST_GUI_MAIN(IconPixelsTest)
#include "tst_IconPixels.moc"
