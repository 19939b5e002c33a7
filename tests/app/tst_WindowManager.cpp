/*
 * Checks the window manager from two sides: through real windows built from small QML files, and
 * through its placement arithmetic on plain rectangles. The tests that open windows each make
 * their own engine and manager, hand the engine over, register ids with a file and sizes, and only
 * then open by id. The QML files go into one temporary folder that all tests share, so each
 * registration uses a file name of its own. The placement test needs no window, so its rows can
 * describe screens the machine does not have.
 */
#include "app/WindowManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

using wl::WindowManager;

class WindowManagerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Writes a QML source into the shared folder and returns it as a file URL, the form in which
    // registrations name their source. The folder is a member, so the file is still there when a
    // later open() loads it.
    QUrl writeQml(const QString& name, const QByteArray& text)
    {
        const QString path = m_folder.filePath(name);
        wl::test::writeFile(path, text);
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void opensEachWindowOnceAndRaisesItAgain()
    {
        // The engine is declared before the manager, so it is destroyed after it and the pointer
        // given to setEngine() stays valid for the manager's whole life.
        QQmlEngine engine;
        WindowManager manager;
        manager.setEngine(&engine);
        manager.registerWindow(QStringLiteral("gpx-import-wizard"),
            { writeQml(QStringLiteral("Import.qml"),
                  "import QtQuick\nWindow { title: \"GPX Import\"; property int opened: 0 }\n"),
                QSize(980, 680), QSize(600, 400) });
        // The default QSize() is invalid (-1 x -1), so this window is registered without a
        // minimum.
        manager.registerWindow(QStringLiteral("generate-poi-window"),
            { writeQml(QStringLiteral("Generate.qml"), "import QtQuick\nWindow { }\n"), QSize(1320, 720), QSize() });
        // The spy is attached before the first open() so that it counts every window built below.
        QSignalSpy created(&manager, &WindowManager::windowCreated);

        QVERIFY(manager.isRegistered(QStringLiteral("gpx-import-wizard")));
        // Registering alone builds nothing: the id is known, but there is no window until open().
        QVERIFY(!manager.window(QStringLiteral("gpx-import-wizard")));
        QQuickWindow* first = manager.open(QStringLiteral("gpx-import-wizard"));
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->title(), QStringLiteral("GPX Import"));
        // The sizes come back unchanged only where the screen has room for them and the frame; the
        // widest one here is 1320.
        QCOMPARE(first->size(), QSize(980, 680));
        QCOMPARE(first->minimumSize(), QSize(600, 400));
        // Marks this instance. A freshly built window would start again at 0, so reading 1 after
        // reopening proves the state survived.
        first->setProperty("opened", 1);

        // Closing keeps the window and its state for the next opening.
        first->close();
        QVERIFY(!first->isVisible());
        QQuickWindow* again = manager.open(QStringLiteral("gpx-import-wizard"));
        QCOMPARE(again, first);
        QVERIFY(again->isVisible());
        QCOMPARE(again->property("opened").toInt(), 1);
        QCOMPARE(created.count(), 1);

        QQuickWindow* other = manager.open(QStringLiteral("generate-poi-window"));
        QVERIFY(other);
        QVERIFY(other != first);
        QCOMPARE(other->size(), QSize(1320, 720));
        // The window is already open here, so openWindow() must succeed without building another:
        // the count stays at 2, one for each id.
        QVERIFY(manager.openWindow(QStringLiteral("generate-poi-window")));
        QCOMPARE(created.count(), 2);
    }

    // A window registered larger than the screen opens within the screen's area less its panels:
    // its size and its minimum are cut to that area.
    void aWindowLargerThanTheScreenOpensWithinIt()
    {
        QQmlEngine engine;
        WindowManager manager;
        manager.setEngine(&engine);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        // Only the heights exceed the area, by 15 and 10, so both are cut to the same value while
        // the widths 900 and 700 must survive. That takes a screen at least 900 wide plus the
        // frame.
        manager.registerWindow(QStringLiteral("vehicle-creation"),
            { writeQml(QStringLiteral("Tall.qml"), "import QtQuick\nWindow { }\n"),
                QSize(900, available.height() + 15), QSize(700, available.height() + 10) });
        QQuickWindow* window = manager.open(QStringLiteral("vehicle-creation"));
        QVERIFY(window);
        // As tall as the area less the window's frame.
        const QMargins frame = window->frameMargins();
        const int room = available.height() - frame.top() - frame.bottom();
        QCOMPARE(window->size(), QSize(900, room));
        QCOMPARE(window->minimumSize(), QSize(700, room));
        QVERIFY2(available.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
    }

    // Where a window opens: within the screen's area less its panels, frame included, however
    // large it was registered and wherever the window it is opened over stands.
    void placesWithinTheScreen_data()
    {
        // The first five columns are the arguments of placeWithin(), the last two its expected
        // result. Geometry means the content without the frame.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimumSize");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("minimum");

        const QRect screen1000(0, 28, 1920, 972); // a 1920 x 1000 screen under a 28-pixel panel
        const QMargins frame(1, 30, 1, 1);
        // The content is centred, not the framed window: 960 - 1319 / 2 = 301 and 514 - 719 / 2 =
        // 155 in whole numbers, as QRect counts its centre.
        QTest::newRow("fits, centred") << screen1000 << frame << QSize(1320, 720) << QSize(1060, 680)
                                       << QPoint(960, 514) << QRect(301, 155, 1320, 720) << QSize(1060, 680);
        // Centred, the top would be 900 - 359 = 541 and the window would run off the bottom. The
        // area ends at 1000 and the frame takes 1, so the top moves up to 999 - 720 = 279.
        QTest::newRow("over a window near the bottom: moved up")
            << screen1000 << frame << QSize(1320, 720) << QSize(1060, 680) << QPoint(960, 900)
            << QRect(301, 279, 1320, 720) << QSize(1060, 680);
        // Centring would give negative positions, so the window goes to the area's top left corner
        // plus the frame: 0 + 1 and 28 + 30.
        QTest::newRow("over a window near the top left: moved in")
            << screen1000 << frame << QSize(900, 650) << QSize(700, 500) << QPoint(100, 40)
            << QRect(1, 58, 900, 650) << QSize(700, 500);
        // The frame leaves 1280 - 2 = 1278 by 700 - 31 = 669. The minimum is cut per dimension:
        // 1060 still fits, 680 becomes 669.
        QTest::newRow("taller than the screen: cut to it, title bar shown")
            << QRect(0, 0, 1280, 700) << frame << QSize(1320, 720) << QSize(1060, 680) << QPoint(640, 350)
            << QRect(1, 30, 1278, 669) << QSize(1060, 669);
        QTest::newRow("no frame") << QRect(0, 0, 1000, 600) << QMargins() << QSize(980, 680) << QSize(600, 400)
                                  << QPoint(500, 300) << QRect(11, 0, 980, 600) << QSize(600, 400);
        // The centre lies on another screen, left of this area, so the window is brought to this
        // area's edge at 1920 + 1.
        QTest::newRow("on a second screen") << QRect(1920, 0, 1600, 900) << frame << QSize(900, 650)
                                            << QSize(700, 500) << QPoint(200, 200) << QRect(1921, 30, 900, 650)
                                            << QSize(700, 500);
    }

    void placesWithinTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, size);
        QFETCH(QSize, minimumSize);
        QFETCH(QPoint, centre);
        QFETCH(QRect, geometry);
        QFETCH(QSize, minimum);
        const WindowManager::Placement placed = WindowManager::placeWithin(available, frame, size, minimumSize, centre);
        QCOMPARE(placed.geometry, geometry);
        QCOMPARE(placed.minimumSize, minimum);
        // Adds the frame back to the content. In the row cut to its screen this gives exactly the
        // whole area, 0, 0, 1280 x 700.
        QVERIFY(available.contains(placed.geometry.marginsAdded(frame)));
    }

    void refusesUnknownIdsAndBrokenFiles()
    {
        QQmlEngine engine;
        WindowManager manager;
        manager.setEngine(&engine);
        // Valid QML whose root is an Item, so an object can be made but it is no window. The next
        // registration fails earlier, on a syntax error; both must end in the same warning and a
        // null result.
        manager.registerWindow(QStringLiteral("not-a-window"),
            { writeQml(QStringLiteral("Item.qml"), "import QtQuick\nItem { }\n"), {}, {} });
        manager.registerWindow(QStringLiteral("broken"),
            { writeQml(QStringLiteral("Broken.qml"), "import QtQuick\nWindow { width: }\n"), {}, {} });
        // Each expected message is announced before the call that logs it. ignoreMessage() also
        // fails the test if the warning never comes, so the wording is checked too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No window is registered as")));
        QVERIFY(!manager.open(QStringLiteral("settings")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be built")));
        QVERIFY(!manager.open(QStringLiteral("not-a-window")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be built")));
        QVERIFY(!manager.openWindow(QStringLiteral("broken")));
        // A failed build must leave no window behind under its id.
        QVERIFY(!manager.window(QStringLiteral("not-a-window")));
    }
};

WL_TEST_GUI_MAIN(WindowManagerTest)
#include "tst_WindowManager.moc"
