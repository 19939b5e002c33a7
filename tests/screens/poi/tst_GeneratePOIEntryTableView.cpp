// The "Generate POI File" window's table in a window, for a TourGuide file whose rows have
// images: the preview of a thumbnail opens only after the pointer has stayed on it for
// 400 ms, closes when the pointer leaves or the user clicks elsewhere, and moving from one
// thumbnail to another never shows two previews.
#include "model/GeneratePOISession.h"
#include "screens/common/RiderPictures.h"
#include "screens/poi/GeneratePOIEntryTable.h"
#include "screens/poi/GeneratePOIWindowController.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/screens/poi/GeneratePOITestServices.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;
using wl::test::centreOf;
using wl::test::findShownItem;
using wl::test::runQueued;

namespace {

constexpr qint64 previewDelay = 400;

const char* twoPointsGPX = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                           "<wpt lat=\"47.25\" lon=\"11.5\"><name>Hut</name></wpt>\n"
                           "<wpt lat=\"47.5\" lon=\"11.75\"><name>Pass</name></wpt>\n"
                           "</gpx>\n";

} // namespace

class GeneratePOIEntryTableViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DeviceServiceFixture> device;
    std::unique_ptr<QTemporaryDir> work;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<GeneratePOIWindowViewModel> model;
    std::unique_ptr<GeneratePOIWindowController> controller;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    QString workPath(const QString& relative) const { return work->filePath(relative); }

    GeneratePOIWindowViewModel::Services services() const
    {
        return test::generatePOIServices(*device, settings, workPath(QStringLiteral("AppSupport")),
            [](QString) -> QCoro::Task<TemporaryAudioFile> { co_return TemporaryAudioFile(); });
    }

    // A picture of `size` in one colour, as a PNG file.
    QUrl picture(const QString& name, QSize size, Qt::GlobalColor colour) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = workPath(name);
        if (!image.save(path, "PNG"))
            return {};
        return QUrl::fromLocalFile(path);
    }

    QQuickItem* thumbnail(int row) const { return findShownItem(window, QStringLiteral("imageThumbnail_%1").arg(row)); }
    QObject* preview(int row) const
    {
        QQuickItem* item = thumbnail(row);
        return item ? item->findChild<QObject*>(QStringLiteral("imagePreview_%1").arg(row)) : nullptr;
    }
    bool previewShown(int row) const
    {
        return findShownItem(window, QStringLiteral("imagePreviewImage_%1").arg(row)) != nullptr;
    }
    int previewsShown() const { return int(previewShown(0)) + int(previewShown(1)); }
    QString hoveredID() const { return root->property("hoveredImageEntryID").toString(); }
    // Whether the table's delay before a preview opens is running: a preview opens only when
    // it runs out.
    bool previewDelayPending() const
    {
        QObject* delay = root->findChild<QObject*>(QStringLiteral("imagePreviewHoverTask"));
        return !delay || delay->property("running").toBool();
    }
    // A point of the table where no thumbnail is: the position of the first row.
    QPoint awayFromThumbnails() const
    {
        return centreOf(findShownItem(window, QStringLiteral("position_0")));
    }

    // Shows the table of the model's rows in a window of its own.
    void openTable()
    {
        window = wl::test::openQmlWindow(engine, root,
            "import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Poi\n"
            "ApplicationWindow { id: w; width: 1320; height: 560; visible: true\n"
            "  required property GeneratePOIWindowController windowController\n"
            "  property alias hoveredImageEntryID: table.hoveredImageEntryID\n"
            "  GeneratePOIEntryTableView { id: table; anchors.fill: parent;"
            " controller: w.windowController } }",
            { { QStringLiteral("windowController"), QVariant::fromValue<QObject*>(controller.get()) } });
        QVERIFY(window);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // The pointer starts away from the thumbnails: a move to where it already is (the
        // last test left it there) is no move.
        QTest::mouseMove(window, QPoint(4, window->height() - 4));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        device = std::make_unique<test::DeviceServiceFixture>();
        device->navigator.addFolder(QStringLiteral("POI"));
        device->navigator.activate();
        work = std::make_unique<QTemporaryDir>();
        settings = std::make_shared<Settings>(workPath(QStringLiteral("defaults.ini")));
        model = std::make_unique<GeneratePOIWindowViewModel>(services());
        controller = std::make_unique<GeneratePOIWindowController>(model.get(), workPath(QStringLiteral("AppSupport/LibraryPOI")));

        model->prepareForWindow(GeneratePOITarget::device, true, false, std::nullopt, std::nullopt, std::nullopt, {});
        const QString gpx = workPath(QStringLiteral("Ride.gpx"));
        test::writeFile(gpx, twoPointsGPX);
        awaitTask(model->loadSource(QUrl::fromLocalFile(gpx)));
        QVERIFY(!model->session()->errorMessage());
        model->setFileType(POIFileType::tourGuide);
        QCOMPARE(model->session()->entries().size(), 2);
        // A wide picture and a tall one.
        model->setEntryImage(model->session()->entries().at(0).id,
            picture(QStringLiteral("hut.png"), QSize(960, 480), Qt::darkGreen));
        model->setEntryImage(model->session()->entries().at(1).id,
            picture(QStringLiteral("pass.png"), QSize(90, 180), Qt::darkBlue));
        openTable();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(thumbnail(0) && thumbnail(1));
        QVERIFY(preview(0) && preview(1));
    }

    void cleanup()
    {
        root.reset();
        engine.reset();
        controller.reset();
        model.reset();
        settings.reset();
        work.reset();
        device.reset();
    }

    // In and straight out again opens nothing, even after the delay has passed; staying on
    // the thumbnail opens its preview, not before 400 ms; leaving closes it.
    void aPreviewOpensAfterTheDelayAndClosesOnLeaving()
    {
        QSignalSpy opened(preview(0), SIGNAL(opened()));
        QTest::mouseMove(window, awayFromThumbnails());
        QTest::mouseMove(window, centreOf(thumbnail(0)));
        QTest::mouseMove(window, awayFromThumbnails());
        // Nothing is left to open one: the delay that would has been called off.
        QVERIFY(!previewDelayPending());
        runQueued();
        QCOMPARE(opened.size(), 0);
        QVERIFY(!previewShown(0));
        QCOMPARE(hoveredID(), QString());

        QElapsedTimer sinceEnter;
        sinceEnter.start();
        QTest::mouseMove(window, centreOf(thumbnail(0)));
        while (opened.isEmpty() && sinceEnter.elapsed() < 5000)
            QTest::qWait(5);
        const qint64 openedAfter = sinceEnter.elapsed();
        QCOMPARE(opened.size(), 1);
        QVERIFY2(openedAfter >= previewDelay, qPrintable(QStringLiteral("opened after %1 ms").arg(openedAfter)));
        QVERIFY(previewShown(0));
        QCOMPARE(hoveredID(), model->session()->entries().at(0).id.toString(QUuid::WithoutBraces));
        // The wide picture fits 480 across, its height in proportion, once it has been read off
        // the GUI thread.
        QQuickItem* image = findShownItem(window, QStringLiteral("imagePreviewImage_0"));
        QTRY_COMPARE(image->width(), 480.0);
        QCOMPARE(image->height(), 240.0);
        test::saveScreenshot(window, QStringLiteral("generate-poi-image-preview"));

        QTest::mouseMove(window, awayFromThumbnails());
        QTRY_VERIFY(!previewShown(0));
        QCOMPARE(hoveredID(), QString());
    }

    // From one thumbnail straight onto the next: the first preview closes at once, the
    // second opens after its own delay, and two are never open together.
    void movingBetweenThumbnailsShowsOnePreviewAtATime()
    {
        QTest::mouseMove(window, centreOf(thumbnail(0)));
        QTRY_VERIFY(previewShown(0));

        int most = 0;
        QElapsedTimer sinceMove;
        sinceMove.start();
        QTest::mouseMove(window, centreOf(thumbnail(1)));
        qint64 secondAfter = -1;
        while (sinceMove.elapsed() < 3000 && secondAfter < 0) {
            most = std::max(most, previewsShown());
            if (previewShown(1))
                secondAfter = sinceMove.elapsed();
            QTest::qWait(5);
        }
        QVERIFY(!previewShown(0));
        QVERIFY(previewShown(1));
        QCOMPARE(most, 1);
        QVERIFY2(secondAfter >= previewDelay, qPrintable(QStringLiteral("opened after %1 ms").arg(secondAfter)));
        // The tall picture fits 360 high, its width in proportion.
        QQuickItem* image = findShownItem(window, QStringLiteral("imagePreviewImage_1"));
        QTRY_COMPARE(image->height(), 360.0);
        QCOMPARE(image->width(), 180.0);
    }

    // A click elsewhere closes the preview while the pointer stays over the table; the next
    // hover opens it again.
    void aClickElsewhereClosesThePreview()
    {
        QTest::mouseMove(window, centreOf(thumbnail(1)));
        QTRY_VERIFY(previewShown(1));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, awayFromThumbnails());
        QTRY_VERIFY(!previewShown(1));
        QCOMPARE(hoveredID(), QString());
        QTest::mouseMove(window, centreOf(thumbnail(1)));
        QTRY_VERIFY(previewShown(1));
    }

    // A row without a loadable image shows the placeholder, which has no preview.
    void aRowWithoutAnImageHasNoPreview()
    {
        test::writeFile(workPath(QStringLiteral("broken.png")), "not a picture");
        // The thumbnail's image says once that it cannot read the file.
        // It comes when the picture's read ends, which may be after the placeholder shows.
        const test::ExpectedMessage cannotRead(QtWarningMsg,
            QRegularExpression(QStringLiteral("Failed to get image from provider: ")
                + QRegularExpression::escape(
                    RiderPictures::providerURL(QUrl::fromLocalFile(workPath(QStringLiteral("broken.png")))).toString())));
        model->setEntryImage(model->session()->entries().at(0).id, QUrl::fromLocalFile(workPath(QStringLiteral("broken.png"))));
        QTRY_VERIFY(!thumbnail(0));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("imagePlaceholder_0")));
        QTest::mouseMove(window, centreOf(findShownItem(window, QStringLiteral("imagePlaceholder_0"))));
        // Resting on it starts no delay that would open a preview.
        QVERIFY(!previewDelayPending());
        runQueued();
        QCOMPARE(previewsShown(), 0);
        QCOMPARE(hoveredID(), QString());
        QTRY_VERIFY(cannotRead.seen());
    }

    // A picture that is no regular file (a FIFO froze the app for good) is never opened: its
    // row shows the placeholder, and the table answers the pointer meanwhile. One that the
    // GPX file links is read inside the GPX file's folder only: a link there swapped for one
    // leading out after the load is not followed, not even to a picture.
    void aPictureThatIsNoRegularFileIsNeverOpened_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<test::HostileEntry>("entry");
        for (const auto& [name, kind] :
            std::initializer_list<std::pair<const char*, test::HostileEntry>> { { "FIFO", test::HostileEntry::fifo },
                { "socket", test::HostileEntry::socket }, { "link to /dev/zero", test::HostileEntry::linkToDevZero },
                { "folder", test::HostileEntry::folder }, { "unreadable file", test::HostileEntry::unreadable } })
            QTest::newRow(name) << false << kind;
        QTest::newRow("linked by the GPX file, link leading out of its folder")
            << true << test::HostileEntry::linkLeadingOut;
    }
    void aPictureThatIsNoRegularFileIsNeverOpened()
    {
        QFETCH(bool, linked);
        QFETCH(test::HostileEntry, entry);
        const QString hostile = workPath(QStringLiteral("hostile.jpg"));
        QByteArray png;
        QBuffer buffer(&png);
        QImage red(QSize(40, 40), QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
        QString inside;
        if (linked) {
            // The rows come from a GPX file that links the picture, a regular file when it is
            // loaded; it is swapped before the table shows it.
            root.reset();
            engine.reset();
            window = nullptr;
            const QString gpx = workPath(QStringLiteral("Linked.gpx"));
            test::writeFile(gpx,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                "<wpt lat=\"47.25\" lon=\"11.5\"><name>Hut</name><link href=\"hostile.jpg\"/></wpt>\n"
                "<wpt lat=\"47.5\" lon=\"11.75\"><name>Pass</name><link href=\"pass.jpg\"/></wpt>\n"
                "</gpx>\n");
            test::writeFile(hostile, png);
            QVERIFY(QFile::copy(workPath(QStringLiteral("pass.png")), workPath(QStringLiteral("pass.jpg"))));
            awaitTask(model->loadSource(QUrl::fromLocalFile(gpx)));
            QVERIFY(!model->session()->errorMessage());
            model->setFileType(POIFileType::tourGuide);
            QCOMPARE(model->session()->entries().at(0).imageURL, std::optional<QUrl>(QUrl::fromLocalFile(hostile)));
            QVERIFY(QFile::remove(hostile));
            inside = work->path();
        }
        WL_MAKE_HOSTILE_ENTRY(entry, hostile, png);
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, hostile);
        const test::ExpectedMessage cannotRead(QtWarningMsg,
            QRegularExpression(QStringLiteral("Failed to get image from provider: ")
                + QRegularExpression::escape(
                    RiderPictures::providerURL(QUrl::fromLocalFile(hostile), inside).toString())));
        if (linked) {
            openTable();
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(thumbnail(1));
        } else {
            model->setEntryImage(model->session()->entries().at(0).id, QUrl::fromLocalFile(hostile));
        }
        QTRY_VERIFY(findShownItem(window, QStringLiteral("imagePlaceholder_0")));
        QTest::mouseMove(window, centreOf(thumbnail(1)));
        QTRY_VERIFY(previewShown(1));
        QTRY_VERIFY(!thumbnail(0));
        QTRY_VERIFY(cannotRead.seen());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }
};

QTEST_MAIN(GeneratePOIEntryTableViewTest)
#include "tst_GeneratePOIEntryTableView.moc"
