/*
 * Drives the real main window in a QML engine and checks how the settings window is opened, closed
 * and brought back, and what quitting does to it. Every test builds its own engine and finds the
 * window manager and any menu action it needs by object name beneath the main window. The tests do
 * not assume that opening is immediate: they poll until the manager returns a window, and activate
 * a window before sending it keys. The entry point prepares a temporary home before the
 * application object exists.
 */
#include "app/SettingsWindowRegistration.h"
#include "app/WindowManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ScreenTestSupport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <cstdlib>

// The application menu's "Settings…" opens the settings window, once, at its fixed size.
class SettingsMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void settingsOpensTheSettingsWindowByIdentifier()
    {
        QQmlApplicationEngine engine;
        wl::test::failOnQmlWarnings();
        QQuickWindow* main = wl::test::openMainWindow(engine);
        QVERIFY(main);
        auto* windows = main->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(windows);
        QVERIFY(windows->isRegistered(wl::settingsWindowId));
        // Registration alone creates no window: the manager knows the identifier but returns null
        // until the first opening.
        QVERIFY(!windows->window(wl::settingsWindowId));

        QObject* action = main->findChild<QObject*>(QStringLiteral("openSettingsAction"));
        QVERIFY(action);
        QCOMPARE(action->property("text").toString(), QStringLiteral("Settings…"));
        QCOMPARE(action->property("shortcut").toString(), QStringLiteral("Ctrl+,"));

        // The shortcut, as a rider presses it in the main window.
        main->requestActivate();
        // Qt matches a window's shortcut against the active window, so a key sent before
        // activation could go unnoticed.
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(windows->window(wl::settingsWindowId));
        QQuickWindow* settings = windows->window(wl::settingsWindowId);
        QCOMPARE(settings->size(), wl::settingsWindowSize);
        QCOMPARE(settings->minimumSize(), wl::settingsWindowSize);
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->title(), QStringLiteral("Settings"));

        // Asked again from the menu: the same window comes forward.
        settings->close();
        // The action is held as a plain QObject, so its trigger method is called by name.
        QMetaObject::invokeMethod(action, "trigger");
        QTRY_VERIFY(settings->isVisible());
        // Comparing pointers shows that closing only hides the window: a second instance, or a
        // destroyed first one, would break callers that keep the pointer.
        QCOMPARE(windows->window(wl::settingsWindowId), settings);
    }

    // The settings window closes from the keyboard (Escape, Ctrl+W) and by its own "Close"
    // button; asked for again, it comes back.
    void theSettingsWindowClosesOnItsOwn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Ctrl+W") << "Ctrl+W";
        QTest::newRow("Close button") << "Close";
    }

    void theSettingsWindowClosesOnItsOwn()
    {
        QFETCH(QString, way);
        QQmlApplicationEngine engine;
        wl::test::failOnQmlWarnings();
        QQuickWindow* main = wl::test::openMainWindow(engine);
        QVERIFY(main);
        auto* windows = main->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(windows);
        // The second round opens the window after it was closed in the first, so each way of
        // closing is also proven on a window that came back.
        for (int round = 0; round < 2; ++round) {
            windows->openWindow(wl::settingsWindowId);
            // The null check must come first, as the manager may have no window yet while this is
            // polled.
            QTRY_VERIFY(windows->window(wl::settingsWindowId) && windows->window(wl::settingsWindowId)->isVisible());
            QQuickWindow* settings = windows->window(wl::settingsWindowId);
            settings->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(settings));
            if (way == QLatin1String("Escape"))
                QTest::keyClick(settings, Qt::Key_Escape);
            else if (way == QLatin1String("Ctrl+W"))
                QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
            else {
                QQuickItem* close = wl::test::findShownItem(settings, QStringLiteral("settingsCloseButton"));
                QVERIFY(close);
                QCOMPARE(close->property("text").toString(), QStringLiteral("Close"));
                // Qt Quick layouts settle positions in the polish step; a click computed earlier
                // could miss the button.
                QVERIFY(QQuickTest::qWaitForPolish(settings));
                wl::test::click(settings, close);
            }
            QTRY_VERIFY(!settings->isVisible());
            QVERIFY(main->isVisible());
        }
    }

    // "Quit" (Ctrl+Q) in the application menu closes the main window, and the extra windows
    // with it.
    void quitClosesTheApplicationsWindows()
    {
        QQmlApplicationEngine engine;
        wl::test::failOnQmlWarnings();
        QQuickWindow* main = wl::test::openMainWindow(engine);
        QVERIFY(main);
        auto* windows = main->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(windows);
        QObject* action = main->findChild<QObject*>(QStringLiteral("quitAction"));
        QVERIFY(action);
        QCOMPARE(action->property("text").toString(), QStringLiteral("Quit"));
        QCOMPARE(action->property("shortcut").toString(), QStringLiteral("Ctrl+Q"));
        // An extra window must be open before quitting, otherwise the last check would pass on a
        // null window without testing anything.
        windows->openWindow(wl::settingsWindowId);
        QTRY_VERIFY(windows->window(wl::settingsWindowId) && windows->window(wl::settingsWindowId)->isVisible());

        main->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!main->isVisible());
        // Either outcome counts as closed: the manager no longer returns the window, or returns it
        // hidden.
        QTRY_VERIFY(!windows->window(wl::settingsWindowId) || !windows->window(wl::settingsWindowId)->isVisible());
    }
};

int main(int argc, char** argv)
{
    // The settings window works on the application's own stores: a home of its own.
    QTemporaryDir home;
    // Stops before any test runs, so a failed temporary folder never leaves the tests working in
    // the user's real home.
    if (!home.isValid())
        return 1;
    ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    SettingsMenuTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsMenu.moc"
