// The import wizard's strip of route (and track) tabs with more tabs than fit: arrows and the
// ordinary mouse wheel bring the last tab into view, and a chosen tab is scrolled into view.
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QWheelEvent>

using wl::test::click;
using wl::test::findShownItem;
using wl::test::sceneRect;

namespace {

// Loads a small QML window around the tab bar and checks which tabs lie inside its visible strip.
// The window's `chosen` property feeds the bar's selected index and takes the index of a clicked
// tab, so a test can drive the selection from either side. The thirty-tab test runs once per way
// of scrolling, then all three ways meet in the same final checks. Tab names count from 1 but
// indexes from 0, so index 29 is "Route 30".
QByteArray stripWithTabs(int count)
{
    QByteArray elements;
    for (int i = 0; i < count; ++i)
        elements += "ListElement { name: \"Route " + QByteArray::number(i + 1) + "\"; isEnabledForImport: true }\n";
    return "import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Import\n"
           "ApplicationWindow { width: 900; height: 120; visible: true\n"
           "  property int chosen: 0\n"
           "  ImportItemTabBar { objectName: \"bar\"; width: parent.width; selectedIndex: chosen\n"
           "    onTabClicked: index => chosen = index\n"
           "    items: ListModel {\n"
        + elements + "} } }";
}

} // namespace

class ImportItemTabBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed before it: QML objects must not outlive
    // their engine.
    std::unique_ptr<QObject> m_root;

    // Whether the tab lies whole inside the strip's visible part.
    static bool inView(QQuickWindow* window, int index)
    {
        QQuickItem* tab = findShownItem(window, QStringLiteral("importTab_%1").arg(index));
        QQuickItem* strip = findShownItem(window, QStringLiteral("importTabStrip"));
        // A missing tab or strip counts as out of view. The strip is widened by one unit on each
        // side, so a tab ending at 900.5 still fits a strip ending at 900.
        return tab && strip && sceneRect(strip).adjusted(-1, -1, 1, 1).contains(sceneRect(tab));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    }

    void thirtyRoutesScroll_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("arrow") << "arrow";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("chosen") << "chosen";
    }
    void thirtyRoutesScroll()
    {
        QFETCH(QString, how);
        QQuickWindow* window = wl::test::openQmlWindow(m_engine, m_root, stripWithTabs(30));
        QVERIFY(window);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTRY_VERIFY(inView(window, 0));
        // Without this starting state the final check could pass with no scrolling at all.
        QVERIFY(!inView(window, 29));
        QVERIFY(findShownItem(window, QStringLiteral("importTabScrollForward")));
        QVERIFY(findShownItem(window, QStringLiteral("importTabScrollBar")));
        if (how == QLatin1String("arrow")) {
            // The limit ends the loop if the arrow has no effect; the check below then fails.
            for (int i = 0; i < 40 && !inView(window, 29); ++i)
                click(window, findShownItem(window, QStringLiteral("importTabScrollForward")));
        } else if (how == QLatin1String("wheel")) {
            const QPoint over = wl::test::centreOf(findShownItem(window, QStringLiteral("importTabStrip")));
            for (int i = 0; i < 60 && !inView(window, 29); ++i) {
                // One notch of a plain vertical wheel: 120 eighths of a degree, with no pixel
                // delta and no scroll phase as a touchpad would send.
                QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(window, &wheel);
            }
        } else {
            m_root->setProperty("chosen", 29);
        }
        QTRY_VERIFY(inView(window, 29));
        // In the arrow and wheel rows the selection was not set by the test, so this click must
        // bring the 29.
        click(window, findShownItem(window, QStringLiteral("importTab_29")));
        QTRY_COMPARE(m_root->property("chosen").toInt(), 29);
        wl::test::saveScreenshot(window, QStringLiteral("import-tabs-scrolled"));
    }

    // Few tabs share the width: no arrows, no scroll bar.
    void fewRoutesShareTheStrip()
    {
        QQuickWindow* window = wl::test::openQmlWindow(m_engine, m_root, stripWithTabs(3));
        QVERIFY(window);
        QTRY_VERIFY(inView(window, 2));
        QVERIFY(!findShownItem(window, QStringLiteral("importTabScrollForward")));
        QVERIFY(!findShownItem(window, QStringLiteral("importTabScrollBar")));
    }
};

WL_TEST_GUI_MAIN(ImportItemTabBarTest)
#include "tst_ImportItemTabBar.moc"
