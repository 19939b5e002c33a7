#include "symbols/POISymbolImage.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace wl;

class POISymbolImageTest : public QObject {
    Q_OBJECT

private slots:
    void magentaMeansTransparentInBMPOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("magentaTransparent");
        QTest::newRow("bmp") << QStringLiteral("s.bmp") << QByteArray("BMP") << true << true;
        QTest::newRow("BMP upper case") << QStringLiteral("s.BMP") << QByteArray("BMP") << true << true;
        QTest::newRow("png keeps magenta") << QStringLiteral("s.png") << QByteArray("PNG") << true << false;
        QTest::newRow("other extension") << QStringLiteral("s.jpg") << QByteArray("PNG") << false << false;
    }

    void magentaMeansTransparentInBMPOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QFETCH(bool, loads);
        QFETCH(bool, magentaTransparent);
        QTemporaryDir dir;
        QImage image(4, 2, QImage::Format_Indexed8);
        image.setColorTable({ qRgb(255, 0, 255), qRgb(10, 20, 30) });
        image.fill(0);
        image.setPixel(1, 1, 1);
        const QString path = dir.filePath(fileName);
        QVERIFY(image.save(path, format.constData()));

        const std::optional<QImage> loaded = POISymbolImage::image(QUrl::fromLocalFile(path));
        QCOMPARE(loaded.has_value(), loads);
        if (!loaded)
            return;
        QCOMPARE(loaded->size(), QSize(4, 2));
        QCOMPARE(loaded->pixelColor(1, 1), QColor(10, 20, 30));
        QCOMPARE(loaded->pixelColor(0, 0).alpha(), magentaTransparent ? 0 : 255);
    }

    void missingOrBrokenFiles()
    {
        QTemporaryDir dir;
        QVERIFY(!POISymbolImage::image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.bmp")))));
        wl::test::writeFile(dir.filePath(QStringLiteral("junk.bmp")), "BMjunk");
        QVERIFY(!POISymbolImage::loadBMP(QUrl::fromLocalFile(dir.filePath(QStringLiteral("junk.bmp")))));
    }
};

WL_TEST_GUI_MAIN(POISymbolImageTest)
#include "tst_POISymbolImage.moc"
