// The main window on a screen smaller than its default size (1366 × 700 here): it opens
// within the screen's available area, frame and all, and the sidebar's "GPX Import" button at
// its foot is whole.
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

class MainWindowOnASmallScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void theWindowOpensWithinTheScreen()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QVERIFY(window->screen());
        const QRect available = window->screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1366, 700));
        QVERIFY2(available.contains(window->frameGeometry()),
            qPrintable(QStringLiteral("%1×%2 at %3,%4")
                           .arg(window->frameGeometry().width())
                           .arg(window->frameGeometry().height())
                           .arg(window->frameGeometry().x())
                           .arg(window->frameGeometry().y())));
        // As wide as it opens anywhere; only its height gave way.
        QCOMPARE(window->width(), 1200);
        QVERIFY(window->minimumHeight() <= window->height());

        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* button = wl::test::findShownItem(window, QStringLiteral("gpxImportButton"));
        QVERIFY(button);
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(box.bottom() <= window->height(), qPrintable(QString::number(box.bottom())));
        wl::test::saveScreenshot(window, QStringLiteral("main-window-small-screen"));
    }
};

QTEST_MAIN(MainWindowOnASmallScreenTest)
#include "tst_MainWindowOnASmallScreen.moc"
