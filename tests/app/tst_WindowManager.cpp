#include "app/WindowManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

using wl::WindowManager;

class WindowManagerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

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
        QQmlEngine engine;
        WindowManager manager;
        manager.setEngine(&engine);
        manager.registerWindow(QStringLiteral("gpx-import-wizard"),
            { writeQml(QStringLiteral("Import.qml"),
                  "import QtQuick\nWindow { title: \"GPX Import\"; property int opened: 0 }\n"),
                QSize(980, 680), QSize(600, 400) });
        manager.registerWindow(QStringLiteral("generate-poi-window"),
            { writeQml(QStringLiteral("Generate.qml"), "import QtQuick\nWindow { }\n"), QSize(1320, 720), QSize() });
        QSignalSpy created(&manager, &WindowManager::windowCreated);

        QVERIFY(manager.isRegistered(QStringLiteral("gpx-import-wizard")));
        QVERIFY(!manager.window(QStringLiteral("gpx-import-wizard")));
        QQuickWindow* first = manager.open(QStringLiteral("gpx-import-wizard"));
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->title(), QStringLiteral("GPX Import"));
        QCOMPARE(first->size(), QSize(980, 680));
        QCOMPARE(first->minimumSize(), QSize(600, 400));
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
        QVERIFY(manager.openWindow(QStringLiteral("generate-poi-window")));
        QCOMPARE(created.count(), 2);
    }

    void refusesUnknownIdsAndBrokenFiles()
    {
        QQmlEngine engine;
        WindowManager manager;
        manager.setEngine(&engine);
        manager.registerWindow(QStringLiteral("not-a-window"),
            { writeQml(QStringLiteral("Item.qml"), "import QtQuick\nItem { }\n"), {}, {} });
        manager.registerWindow(QStringLiteral("broken"),
            { writeQml(QStringLiteral("Broken.qml"), "import QtQuick\nWindow { width: }\n"), {}, {} });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No window is registered as")));
        QVERIFY(!manager.open(QStringLiteral("settings")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be built")));
        QVERIFY(!manager.open(QStringLiteral("not-a-window")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be built")));
        QVERIFY(!manager.openWindow(QStringLiteral("broken")));
        QVERIFY(!manager.window(QStringLiteral("not-a-window")));
    }
};

WL_TEST_GUI_MAIN(WindowManagerTest)
#include "tst_WindowManager.moc"
