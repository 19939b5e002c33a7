/*
 * Checks how a detail column is divided between a map, a divider and details, and how dragging the
 * divider changes the split. The first two levels need no window: table rows go through
 * DetailLayout::compute for the rectangles, and pointer offsets go through DividerDrag for the
 * ratios it requests. The last test joins both in a real container, where mouse events change the
 * ratio held by AppState and the map's size follows. The ratio is the link between the parts: a
 * drag asks for a new one and the layout is worked out from it.
 */
#include "app/AppState.h"
#include "app/DetailLayout.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ScreenTestSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

using wl::DetailLayout;
using wl::DividerDrag;
using wl::LayoutMode;

// Placed at global scope because the macro specializes a Qt template; the test table carries
// LayoutMode as a column type.
Q_DECLARE_METATYPE(wl::LayoutMode)

namespace {

// Searches depth first, starting with the item itself, so the first match in child order wins when
// names repeat. It walks visual children, not QObject ownership. The item must not be null; a
// missing name gives null.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class DetailLayoutTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings file of the container test and is deleted with its contents when the test
    // object goes.
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void layout_data()
    {
        // Each row below must stream its values in this order and with exactly these types, and
        // layout() fetches them by these names.
        QTest::addColumn<LayoutMode>("mode");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("column");
        QTest::addColumn<QRectF>("map");
        QTest::addColumn<QRectF>("divider");
        QTest::addColumn<QRectF>("details");
        QTest::addColumn<bool>("mapVisible");
        QTest::addColumn<double>("detailsMinimum");

        // The ratio is a share of the full width, divider included: 0.4 of 1000 is 400 for the
        // map, then 8 for the divider, and the details get the remaining 592.
        QTest::newRow("side by side") << LayoutMode::sideBySide << 0.4 << QSizeF(1000, 600) << QRectF(0, 0, 400, 600)
                                      << QRectF(400, 0, 8, 600) << QRectF(408, 0, 592, 600) << true << 0.0;
        QTest::newRow("stacked: map at the bottom")
            << LayoutMode::stacked << 0.4 << QSizeF(500, 700) << QRectF(0, 420, 500, 280) << QRectF(0, 400, 500, 20)
            << QRectF(0, 0, 500, 400) << true << 0.0;
        QTest::newRow("details only") << LayoutMode::detailsOnly << 0.4 << QSizeF(800, 600) << QRectF() << QRectF()
                                      << QRectF(0, 0, 800, 600) << false << 0.0;
        // A ratio of zero means an even split of what the divider leaves: (1008 - 8) / 2 = 500 on
        // both sides.
        QTest::newRow("ratio of zero: no fixed map width")
            << LayoutMode::sideBySide << 0.0 << QSizeF(1008, 600) << QRectF(0, 0, 500, 600) << QRectF(500, 0, 8, 600)
            << QRectF(508, 0, 500, 600) << true << 0.0;
        // The map is capped at 1000 - 8 = 992, so the divider stays inside the column and the
        // details shrink to zero width, not below.
        QTest::newRow("ratio above one never overlaps the divider")
            << LayoutMode::sideBySide << 1.5 << QSizeF(1000, 600) << QRectF(0, 0, 992, 600) << QRectF(992, 0, 8, 600)
            << QRectF(1000, 0, 0, 600) << true << 0.0;
        // The stacked divider keeps its 20 points even here, which puts the map at y 20, while no
        // height becomes negative.
        QTest::newRow("a column of no size") << LayoutMode::stacked << 0.4 << QSizeF(0, 0) << QRectF(0, 20, 0, 0)
                                             << QRectF(0, 0, 0, 20) << QRectF(0, 0, 0, 0) << true << 0.0;
        // Details that need more width than the ratio leaves them take it from the map, which
        // keeps 240 points (or less, where its ratio gives it less); stacked, they have the
        // whole width anyway.
        QTest::newRow("details take the width they need")
            << LayoutMode::sideBySide << 0.5 << QSizeF(800, 700) << QRectF(0, 0, 356, 700) << QRectF(356, 0, 8, 700)
            << QRectF(364, 0, 436, 700) << true << 436.0;
        QTest::newRow("details that fit leave the ratio alone")
            << LayoutMode::sideBySide << 0.4 << QSizeF(1000, 600) << QRectF(0, 0, 400, 600) << QRectF(400, 0, 8, 600)
            << QRectF(408, 0, 592, 600) << true << 436.0;
        // The details' 600 would leave the map 700 - 8 - 600 = 92, so it stops at 240 and the
        // details get 452, less than they asked for.
        QTest::newRow("the map keeps its minimum")
            << LayoutMode::sideBySide << 0.4 << QSizeF(700, 700) << QRectF(0, 0, 240, 700) << QRectF(240, 0, 8, 700)
            << QRectF(248, 0, 452, 700) << true << 600.0;
        // The detail column of the window at its default size: the map keeps its share, and
        // the details scroll sideways.
        QTest::newRow("the map keeps room for its controls and attribution")
            << LayoutMode::sideBySide << 0.4 << QSizeF(597, 700) << QRectF(0, 0, 238.8, 700)
            << QRectF(238.8, 0, 8, 700) << QRectF(246.8, 0, 350.2, 700) << true << 439.0;
        // The ratio gives 0.15 * 600 = 90, already below 240, so the minimum neither widens the
        // map nor lets the details shrink it further.
        QTest::newRow("a map narrower by its ratio stays so")
            << LayoutMode::sideBySide << 0.15 << QSizeF(600, 700) << QRectF(0, 0, 90, 700) << QRectF(90, 0, 8, 700)
            << QRectF(98, 0, 502, 700) << true << 560.0;
        QTest::newRow("stacked details have the width")
            << LayoutMode::stacked << 0.4 << QSizeF(500, 700) << QRectF(0, 420, 500, 280) << QRectF(0, 400, 500, 20)
            << QRectF(0, 0, 500, 400) << true << 800.0;
    }

    void layout()
    {
        QFETCH(LayoutMode, mode);
        QFETCH(double, ratio);
        QFETCH(QSizeF, column);
        QFETCH(QRectF, map);
        QFETCH(QRectF, divider);
        QFETCH(QRectF, details);
        QFETCH(bool, mapVisible);
        QFETCH(double, detailsMinimum);
        const DetailLayout layout = DetailLayout::compute(mode, ratio, column.width(), column.height(), detailsMinimum);
        // QRectF compares with a tolerance, so fractional edges such as 238.8 need not match bit
        // for bit.
        QCOMPARE(layout.map, map);
        QCOMPARE(layout.divider, divider);
        QCOMPARE(layout.details, details);
        QCOMPARE(layout.mapVisible, mapVisible);
    }

    void drag_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QList<double>>("positions");

        QTest::newRow("sideways 100 of 1000")
            << true << 1000.0 << 0.4 << QList<QPointF> { { 100, 3 } } << QList<double> { 0.5 };
        QTest::newRow("sideways far, unclamped")
            << true << 1000.0 << 0.4 << QList<QPointF> { { 600, 0 } } << QList<double> { 1.0 };
        QTest::newRow("down 70 of 700, divider at 0.6")
            << false << 700.0 << 0.6 << QList<QPointF> { { 0, 70 } } << QList<double> { 0.7 };
        // The distance counts in both directions together: 6 and 7 make about 9.2, just under 10.
        QTest::newRow("shorter than 10 points does nothing")
            << true << 1000.0 << 0.4 << QList<QPointF> { { 6, 7 } } << QList<double> {};
        // Moves are offsets from the press, not steps. The first is too short to start the drag,
        // and drag() then sets the ratio to 0.77; the next starts from there, giving 0.77 + 20 /
        // 1000 = 0.79, and the last gives 0.77 + 5 / 1000 = 0.775.
        QTest::newRow("once started, small moves count")
            << true << 1000.0 << 0.4 << QList<QPointF> { { 4, 0 }, { 20, 0 }, { 5, 0 } }
            << QList<double> { 0.79, 0.775 };
        // Without a size an offset cannot be turned into a share, so no ratio is requested.
        QTest::newRow("a column of no size") << true << 0.0 << 0.4 << QList<QPointF> { { 100, 0 } } << QList<double> {};
    }

    void drag()
    {
        QFETCH(bool, horizontal);
        QFETCH(double, total);
        QFETCH(double, ratio);
        QFETCH(QList<QPointF>, moves);
        QFETCH(QList<double>, positions);
        DividerDrag drag;
        drag.setProperty("isHorizontal", horizontal);
        drag.setProperty("totalSize", total);
        drag.setProperty("ratio", ratio);
        QSignalSpy spy(&drag, &DividerDrag::ratioChangeRequested);
        for (const QPointF& move : moves) {
            drag.update(move.x(), move.y());
            drag.setProperty("ratio", 0.77); // the stored ratio moving under the drag
        }
        // The count is compared first, since a failure returns here and keeps the loop from
        // reading past the recorded signals.
        QCOMPARE(spy.count(), positions.size());
        for (qsizetype i = 0; i < positions.size(); ++i)
            QVERIFY(qFuzzyCompare(spy.at(i).constFirst().toDouble(), positions.at(i)));
        // Also runs for rows whose drag never started, where finishing must leave it idle too.
        drag.finish();
        QVERIFY(!drag.isDragging());
    }

    // A second drag starts from the ratio the divider holds when it begins.
    void secondDragStartsFromTheStoredRatio()
    {
        DividerDrag drag;
        drag.setProperty("totalSize", 1000.0);
        drag.setProperty("ratio", 0.4);
        QSignalSpy spy(&drag, &DividerDrag::ratioChangeRequested);
        drag.update(600, 0);
        QCOMPARE(spy.constLast().constFirst().toDouble(), 1.0);
        // Ends the first drag so that the next update takes a new base: 0.85 - 100 / 1000 = 0.75,
        // rather than counting from the old 0.4.
        drag.finish();
        drag.setProperty("ratio", 0.85); // what the store kept
        drag.update(-100, 0);
        QCOMPARE(spy.constLast().constFirst().toDouble(), 0.75);
    }

    // The real container over an AppState: the map follows a drag of the divider and stops
    // at the clamp; the toolbar's mode change lays it out again.
    void containerFollowsTheDividerAndTheMode()
    {
        // Locals are destroyed in reverse order, so the settings outlive the state, and both
        // outlive the engine and the QML object that use them.
        wl::Settings settings(m_folder.filePath(QStringLiteral("layout.ini")));
        wl::AppState state(&settings);
        state.setSelectedArea(wl::DeviceArea::routes);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Wanderloom.App\n"
                          "DetailContainerView {\n"
                          "  width: 1000; height: 700\n"
                          "  mapContent: Rectangle { objectName: \"map\"; color: \"steelblue\" }\n"
                          "  detailsContent: Rectangle { objectName: \"details\"; color: \"white\" }\n"
                          "}\n",
            QUrl());
        // Passing appState as an initial property sets it before creation completes, so the
        // container does not start without it.
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(&state) } }));
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(1000, 700);
        auto* container = qobject_cast<QQuickItem*>(object.get());
        // Sets only the visual parent; the unique_ptr still owns the container.
        container->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QQuickTest::qWaitForPolish(&window));

        QQuickItem* map = findItem(container, QStringLiteral("detailMap"));
        QQuickItem* divider = findItem(container, QStringLiteral("detailDivider"));
        QVERIFY(map && divider);
        QCOMPARE(map->width(), 400.0);
        QCOMPARE(divider->x(), 400.0);

        // The divider is 8 wide, so x 4 presses its middle.
        const QPoint start = divider->mapToScene(QPointF(4, 300)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, start);
        // Passes the 10 point threshold first; the following move to 100 then gives 0.4 + 100 /
        // 1000 = 0.5, a map of 500.
        QTest::mouseMove(&window, start + QPoint(50, 0));
        QTest::mouseMove(&window, start + QPoint(100, 0));
        QTRY_COMPARE(map->width(), 500.0);
        // Asks for 0.4 + 0.59 = 0.99, which is held at 0.85, so the map stops at 850 although the
        // pointer goes on.
        QTest::mouseMove(&window, start + QPoint(590, 0));
        QTRY_COMPARE(map->width(), 850.0);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(590, 0));
        QCOMPARE(state.splitRatio(wl::DeviceArea::routes), 0.85);

        // The area's ratio carries over to the new direction: the map is 0.85 * 700 = 595 high and
        // starts at y 105.
        state.setLayoutMode(LayoutMode::stacked, wl::DeviceArea::routes);
        QTRY_COMPARE(map->height(), 700 * 0.85);
        QCOMPARE(map->y(), 700 - 700 * 0.85);
        state.setLayoutMode(LayoutMode::detailsOnly, wl::DeviceArea::routes);
        // Retried because the layout may follow the mode change only later; with the map hidden,
        // the details panel takes the full height.
        QTRY_VERIFY(!map->isVisible());
        QCOMPARE(findItem(container, QStringLiteral("detailPanel"))->height(), 700.0);
    }
};

// The container test shows a window, so a GUI application is needed. The moc include below belongs
// here because the Q_OBJECT class is defined in a .cpp file.
WL_TEST_GUI_MAIN(DetailLayoutTest)
#include "tst_DetailLayout.moc"
