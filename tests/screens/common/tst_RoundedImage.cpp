// The rounded picture of a file in a real window: drawn with its corners cut away and its
// middle whole, as wide as its proportions make it at its height, decoded no larger than it is
// drawn; a file that is no picture ends in Error with no width; a picture that arrives late
// for a source that was already replaced is never shown.
#include "platform/WorkPool.h"
#include "screens/common/RoundedImage.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/HeldPool.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>

#include <cmath>
#include <memory>

using wl::RoundedImage;
using wl::test::findItem;

namespace {

const QColor background(0, 255, 0);

QByteArray pngOf(QSize size, const QColor& colour)
{
    return wl::test::encodedPicture(size, colour, "PNG", QImage::Format_RGB32);
}

} // namespace

class RoundedImageTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    RoundedImage* picture = nullptr;

    QUrl write(const QString& name, QSize size, const QColor& colour)
    {
        const QString path = files.filePath(name);
        wl::test::writeFile(path, pngOf(size, colour));
        return QUrl::fromLocalFile(path);
    }

    void open(qreal height, qreal radius)
    {
        window = wl::test::openQmlWindow(engine, root,
            "import QtQuick\nimport Wanderloom.Common\n"
            "Window { width: 400; height: 200; visible: true; color: '#00ff00'\n"
            "  required property real pictureHeight\n"
            "  required property real pictureRadius\n"
            "  RoundedImage { objectName: 'picture'; x: 20; y: 20\n"
            "    height: pictureHeight; radius: pictureRadius } }",
            { { QStringLiteral("pictureHeight"), height }, { QStringLiteral("pictureRadius"), radius } });
        QVERIFY(window);
        picture = qobject_cast<RoundedImage*>(findItem(window, QStringLiteral("picture")));
        QVERIFY(picture);
    }

    // The colour the window shows at `point` of the picture item.
    QColor shownAt(QPointF point) const
    {
        const QImage shot = window->grabWindow();
        return shot.pixelColor(picture->mapToScene(point).toPoint());
    }

    // The pool's decodes done and their results handed to the item.
    static void settle()
    {
        wl::workPool()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init() { QVERIFY(files.isValid()); }

    void cleanup()
    {
        root.reset();
        engine.reset();
        settle();
    }

    void drawsThePictureWithRoundCorners_data()
    {
        QTest::addColumn<QSize>("fileSize");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("width");

        QTest::newRow("photo in an image cell") << QSize(1600, 1200) << 120.0 << 6.0 << 160.0;
        QTest::newRow("photo as an edit thumbnail") << QSize(1600, 1200) << 60.0 << 4.0 << 80.0;
        QTest::newRow("upright picture") << QSize(300, 600) << 120.0 << 6.0 << 60.0;
        QTest::newRow("small picture drawn larger") << QSize(32, 24) << 120.0 << 6.0 << 160.0;
    }
    void drawsThePictureWithRoundCorners()
    {
        QFETCH(QSize, fileSize);
        QFETCH(qreal, height);
        QFETCH(qreal, radius);
        QFETCH(qreal, width);
        open(height, radius);
        QCOMPARE(picture->status(), RoundedImage::Null);
        picture->setSource(write(QStringLiteral("red.png"), fileSize, Qt::red));
        QCOMPARE(picture->status(), RoundedImage::Loading);
        QTRY_COMPARE(picture->status(), RoundedImage::Ready);
        QCOMPARE(picture->sourceSize(), fileSize);
        QCOMPARE(picture->implicitWidth(), width);
        QCOMPARE(picture->width(), width);
        // Kept no larger than it is drawn (the offscreen window has one pixel per point).
        QCOMPARE(picture->decodedImage().height(), qMin(fileSize.height(), int(height)));

        QVERIFY(QQuickTest::qWaitForPolish(window));
        const qreal right = width - 1;
        const qreal bottom = height - 1;
        for (const QPointF corner : { QPointF(0, 0), QPointF(right, 0), QPointF(0, bottom), QPointF(right, bottom) })
            QCOMPARE(shownAt(corner), background);
        // The middle and the middles of the edges are the picture.
        for (const QPointF inside : { QPointF(width / 2, height / 2), QPointF(0, height / 2),
                 QPointF(right, height / 2), QPointF(width / 2, 0), QPointF(width / 2, bottom) })
            QCOMPARE(shownAt(inside), QColor(Qt::red));
        // The arc is smoothed: on the diagonal of a corner the two colours blend.
        const qreal edge = std::floor(radius * (1 - std::sqrt(0.5)));
        const QColor blended = shownAt(QPointF(edge, edge));
        QVERIFY2(blended != background && blended != QColor(Qt::red), qPrintable(blended.name()));
        wl::test::saveScreenshot(
            window, QStringLiteral("rounded-image-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    }

    void aFileThatIsNoPictureEndsInError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Whether a look at the file's header alone would take it for a picture.
        QTest::addColumn<bool>("sizeReadable");

        const QByteArray whole = pngOf(QSize(40, 30), Qt::red);
        QTest::newRow("missing file") << QStringLiteral("gone.png") << QByteArray() << false;
        QTest::newRow("text") << QStringLiteral("notes.png") << QByteArray("not a picture at all") << false;
        // Signature and header chunk only.
        QTest::newRow("picture cut off after its header") << QStringLiteral("cut.png") << whole.left(33) << false;
        QTest::newRow("picture cut off in its data")
            << QStringLiteral("cut.png") << whole.left(whole.indexOf("IDAT") + 8) << true;
    }
    void aFileThatIsNoPictureEndsInError()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, sizeReadable);
        open(120, 6);
        const QString path = files.filePath(name);
        if (!content.isEmpty())
            wl::test::writeFile(path, content);
        QCOMPARE(QImageReader(path).size().isValid(), sizeReadable);
        // A picture shown before goes when the new file fails.
        picture->setSource(write(QStringLiteral("red.png"), QSize(40, 30), Qt::red));
        QTRY_COMPARE(picture->status(), RoundedImage::Ready);
        picture->setSource(QUrl::fromLocalFile(path));
        QTRY_COMPARE(picture->status(), RoundedImage::Error);
        QCOMPARE(picture->implicitWidth(), 0.0);
        QVERIFY(picture->decodedImage().isNull());
        QVERIFY(picture->sourceSize().isEmpty());

        // No source at all is no error.
        picture->setSource(QUrl());
        QCOMPARE(picture->status(), RoundedImage::Null);
    }

    void aPictureFromElsewhereIsNotFetched()
    {
        open(120, 6);
        picture->setSource(QUrl(QStringLiteral("http://127.0.0.1:9/picture.png")));
        QCOMPARE(picture->status(), RoundedImage::Error);
    }

    // A FIFO under a picture's name is refused unopened: the item ends in Error instead of
    // holding a decoding thread until something writes into the pipe.
    void aPipeUnderAPictureNameEndsInErrorUnopened()
    {
        open(120, 6);
        const QString pipe = files.filePath(QStringLiteral("pipe.png"));
        QVERIFY(wl::test::makeFifo(pipe));
        wl::test::FifoWatch watch(pipe);
        picture->setSource(QUrl::fromLocalFile(pipe));
        QTRY_COMPARE(picture->status(), RoundedImage::Error);
        QCOMPARE(picture->implicitWidth(), 0.0);
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
    }

    void theLastSourceWinsOverALateOne()
    {
        open(120, 6);
        QSignalSpy sizes(picture, &RoundedImage::sourceSizeChanged);
        {
            // The first source's decode ends while it is still the source, but its picture is
            // handed back only after the second source was set: it is late, and never shown.
            wl::test::HeldPool held;
            picture->setSource(write(QStringLiteral("red.png"), QSize(40, 40), Qt::red));
            held.letQueuedRun();
            picture->setSource(write(QStringLiteral("blue.png"), QSize(80, 40), Qt::blue));
        }
        QTRY_COMPARE(picture->status(), RoundedImage::Ready);
        settle();
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(picture->sourceSize(), QSize(80, 40));
        QCOMPARE(picture->implicitWidth(), 240.0);
        QCOMPARE(picture->source(), QUrl::fromLocalFile(files.filePath(QStringLiteral("blue.png"))));
        QCOMPARE(shownAt(QPointF(120, 60)), QColor(Qt::blue));

        // Quick changes through several files end on the last.
        for (const QColor& colour : { QColor(Qt::red), QColor(Qt::yellow), QColor(Qt::blue), QColor(Qt::white) })
            picture->setSource(write(colour.name() + QStringLiteral(".png"), QSize(60, 40), colour));
        QTRY_COMPARE(picture->status(), RoundedImage::Ready);
        settle();
        QCOMPARE(picture->implicitWidth(), 180.0);
        QCOMPARE(shownAt(QPointF(90, 60)), QColor(Qt::white));
    }

    void aTallerItemDecodesASharperPicture()
    {
        open(60, 4);
        picture->setSource(write(QStringLiteral("photo.png"), QSize(800, 600), Qt::red));
        QTRY_COMPARE(picture->status(), RoundedImage::Ready);
        QCOMPARE(picture->decodedImage().height(), 60);
        picture->setHeight(240);
        QCOMPARE(picture->implicitWidth(), 320.0);
        // The smaller picture stays on screen until the sharper one is there.
        QCOMPARE(picture->status(), RoundedImage::Ready);
        QTRY_COMPARE(picture->decodedImage().height(), 240);
        // Smaller again, the sharp copy is kept.
        picture->setHeight(120);
        settle();
        QCOMPARE(picture->decodedImage().height(), 240);
    }
};

QTEST_MAIN(RoundedImageTest)
#include "tst_RoundedImage.moc"
