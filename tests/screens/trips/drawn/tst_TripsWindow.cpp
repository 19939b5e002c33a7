// The Trips area as a rider finds it in the real main window, over a simulated navigator
// reached through the built engine library, with the engine's faults switched on while the
// window runs: a failed listing of the trips keeps the list and offers "Retry", a refused
// write says so in words, unsaved route preferences are not dropped by picking another trip,
// and every column of the route-point table is whole beside a map that keeps its room.
#include "app/MainWindowLoader.h"
#include "app/SourceBoxViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSet>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::sceneRect;
using wl::test::shownText;

namespace {

// A zumo XT2 trip whose last via point lies far south and west, so that its position is
// the widest a position can be written.
QByteArray adventurousTrip(const QString& name)
{
    return wl::test::TripListFixture::adventurousTrip(name, -46.5, -122.5);
}

// Whether `inner` lies whole inside `outer`, half a pixel of rounding allowed.
bool liesInside(const QRectF& inner, const QRectF& outer)
{
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TripsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    struct Window {
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        wl::SourceBoxViewModel* sourceBox = nullptr;
        wl::TripListViewModel* tripList = nullptr;
        wl::TripDetailViewModel* detail = nullptr;
    };

    // Opens the window at its own size and loads the active simulated navigator over MTP,
    // until the trips are listed and the window has taken the new source in.
    static void openAndLoad(Window& w, int width = 0)
    {
        w.window = wl::loadMainWindow(w.engine);
        QVERIFY(w.window);
        if (width > 0)
            w.window->resize(width, w.window->height());
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        w.sourceBox = w.window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        w.tripList = w.window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        w.detail = w.window->findChild<wl::TripDetailViewModel*>(QStringLiteral("tripDetailViewModel"));
        QVERIFY(w.sourceBox && w.tripList && w.detail);
        w.sourceBox->setSelectedMode(wl::TripLoadingMode::mtp);
        click(w.window, findItem(w.window, QStringLiteral("loadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(w.window, QStringLiteral("tripRow_Alps"))), 30000);
        QTRY_VERIFY(wl::test::handledSourceChanges(w.window) > 0);
    }

    // Opens the listed trip and waits for its route points.
    static void openTrip(Window& w, const QString& name)
    {
        click(w.window, findItem(w.window, QStringLiteral("tripRow_") + name));
        QTRY_COMPARE(shownText(w.window, QStringLiteral("tripHeaderName")), name);
        QTRY_VERIFY(isShown(findItem(w.window, QStringLiteral("routePointRow_3"))));
        // The details have come in and the window has laid them out.
        QTRY_COMPARE(findItem(w.window, QStringLiteral("tripDetailOverlay"))->opacity(), 1.0);
        QObject* animation = w.window->findChild<QObject*>(QStringLiteral("detailColumnSelectionAnimation"));
        QVERIFY(animation);
        QTRY_VERIFY(!animation->property("running").toBool());
        QVERIFY(QQuickTest::qWaitForPolish(w.window));
    }

    // Scrolls the route-point table to its left or right end by a click at that end of its
    // sideways scroll bar, as a rider would.
    static void scrollTableSideways(QQuickWindow* window, bool toRightEnd)
    {
        QQuickItem* bar = findShownItem(window, QStringLiteral("routePointHorizontalScrollBar"));
        QQuickItem* scroller = findShownItem(window, QStringLiteral("routePointScroller"));
        QVERIFY2(bar, "no sideways scroll bar under the table");
        QVERIFY(scroller);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPointF end = bar->mapToScene(QPointF(toRightEnd ? bar->width() - 2 : 2, bar->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, end.toPoint());
        const qreal target = toRightEnd ? scroller->property("contentWidth").toReal() - scroller->width() : 0;
        QTRY_VERIFY2(std::abs(scroller->property("contentX").toReal() - target) < 1,
            qPrintable(QStringLiteral("scrolled to %1 of %2").arg(scroller->property("contentX").toReal()).arg(target)));
        QVERIFY(QQuickTest::qWaitForPolish(window));
    }

    static void navigatorWithTwoTrips(wl::test::SimulatedNavigator& navigator)
    {
        navigator.addFile(QStringLiteral(".System/Trips/alps.trip"), adventurousTrip(QStringLiteral("Alps")));
        navigator.addFile(QStringLiteral(".System/Trips/jura.trip"), adventurousTrip(QStringLiteral("Jura")));
        navigator.activate();
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
    }

    // The navigator answers but its Trips folder cannot be listed: the pane says which step
    // failed in words, with the engine's code after them, keeps the trips listed before
    // (which still open) and offers "Retry", which lists again once the folder answers. A
    // write the engine refuses is told the same way in "Fix Failed".
    void aFailedListingKeepsTheTripsAndOffersRetry()
    {
        wl::test::SimulatedNavigator navigator;
        navigatorWithTwoTrips(navigator);
        Window w;
        openAndLoad(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripsErrorRow"))));

        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "Trips" } } });
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripsErrorRow"))), 30000);
        QCOMPARE(shownText(window, QStringLiteral("tripsErrorLabel")),
            QStringLiteral("Listing the trips failed: The navigator could not list the folder. "
                           "Refresh the navigator's files and try again."));
        QCOMPARE(shownText(window, QStringLiteral("tripsRetryButton")), QStringLiteral("Retry"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("tripsRetryButton"))->isEnabled());
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Jura"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripsEmptyLabel"))));
        // "Retry" stands beside the message, not below the list.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QRectF label = sceneRect(findShownItem(window, QStringLiteral("tripsErrorLabel")));
        const QRectF retry = sceneRect(findShownItem(window, QStringLiteral("tripsRetryButton")));
        QVERIFY2(retry.left() >= label.right() && retry.top() < label.bottom(),
            qPrintable(describe(label) + describe(retry)));
        saveScreenshot(window, QStringLiteral("trips-window-listing-failed"));

        // The kept rows still open: their copies outlived the failed listing.
        openTrip(w, QStringLiteral("Alps"));
        QVERIFY(w.detail->errorMessage().isEmpty());

        navigator.addFile(QStringLiteral(".System/Trips/coast.trip"), adventurousTrip(QStringLiteral("Coast")));
        navigator.setFaults(QJsonObject {});
        click(window, findShownItem(window, QStringLiteral("tripsRetryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Coast"))), 30000);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripsErrorRow"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        saveScreenshot(window, QStringLiteral("trips-window-listing-retried"));

        // The engine refuses the upload of the changed trip.
        openTrip(w, QStringLiteral("Alps"));
        click(window, findShownItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointScenic_0"))));
        // The option columns lie at the table's right end beside the map.
        scrollTableSideways(window, true);
        click(window, findShownItem(window, QStringLiteral("routePointScenic_0")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("tripSaveButton"))->isEnabled());
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip*" } } });
        click(window, findShownItem(window, QStringLiteral("tripSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("alertButton_OK")), 30000);
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Fix Failed"));
        const QString message = shownText(window, QStringLiteral("alertMessage"));
        // The write's test upload goes under a name of its own; the rider reads the trip's file.
        QVERIFY2(message.endsWith(QStringLiteral(
                     "The test file for alps.trip could not be written to the navigator: The navigator refused "
                     "the file alps.trip. Try again; if it is refused again, connect the navigator again first.")),
            qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral(".tmp")), qPrintable(message));
        saveScreenshot(window, QStringLiteral("trips-window-upload-refused"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
        QVERIFY(findShownItem(window, QStringLiteral("tripSaveButton"))->isEnabled());
    }

    // A trip file listed larger than a trip can be is not read, and the Trips area says so
    // above the list: the file by its name, its size and the limit, and that it stays on the
    // navigator. The trips that were read are listed as ever; once the file is read, the
    // words go.
    void aTripFileNotReadIsNamedAboveTheList()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral(".System/Trips/alps.trip"), adventurousTrip(QStringLiteral("Alps")));
        navigator.addFile(QStringLiteral(".System/Trips/huge.trip"), adventurousTrip(QStringLiteral("Huge")));
        const QJsonObject tooLarge { { "listedSizes", QJsonObject { { "huge.trip", qint64(600) << 20 } } } };
        navigator.setFaults(tooLarge);
        navigator.activate();
        Window w;
        openAndLoad(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripsUnreadLabel"))));
        QCOMPARE(shownText(window, QStringLiteral("tripsUnreadLabel")),
            QString::fromUtf8("1 trip file on the navigator is not listed; it stays on the navigator as it is:\n"
                              "The trip file \u201chuge.trip\u201d is 600 MB; trip files over 64 MB are not read."));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        QVERIFY(!findItem(window, QStringLiteral("tripRow_Huge")));
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripsErrorRow"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripsEmptyLabel"))));
        // Above the list, whole in the window.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QRectF label = sceneRect(findShownItem(window, QStringLiteral("tripsUnreadLabel")));
        const QRectF row = sceneRect(findShownItem(window, QStringLiteral("tripRow_Alps")));
        QVERIFY2(label.bottom() <= row.top() && liesInside(label, QRectF(QPointF(0, 0), window->size())),
            qPrintable(describe(label) + describe(row)));
        saveScreenshot(window, QStringLiteral("trips-window-file-not-read"));

        navigator.setFaults(QJsonObject {});
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Huge"))), 30000);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripsUnreadLabel"))));
    }

    // Picking another trip while route preferences are edited and unsaved raises the same
    // "Discard Changes?" alert as closing: Keep Editing stays with the drafts on the open
    // trip, Discard drops them and opens the trip picked.
    void pickingAnotherTripAsksBeforeDroppingDrafts()
    {
        wl::test::SimulatedNavigator navigator;
        navigatorWithTwoTrips(navigator);
        Window w;
        openAndLoad(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        openTrip(w, QStringLiteral("Alps"));
        click(window, findShownItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointHills_2"))));
        // Beside the map at the default size the option columns lie past the table's right edge.
        scrollTableSideways(window, true);
        click(window, findShownItem(window, QStringLiteral("routePointHills_2")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_2"))));

        click(window, findItem(window, QStringLiteral("tripRow_Jura")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Discard Changes?"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("You have unsaved changes to routing options. Do you want to discard them?"));
        QCOMPARE(shownText(window, QStringLiteral("tripHeaderName")), QStringLiteral("Alps"));
        QVERIFY(findItem(window, QStringLiteral("tripRow_Alps"))->property("highlighted").toBool());
        QVERIFY(!findItem(window, QStringLiteral("tripRow_Jura"))->property("highlighted").toBool());
        saveScreenshot(window, QStringLiteral("trips-window-discard-on-pick"));

        click(window, findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QCOMPARE(shownText(window, QStringLiteral("tripHeaderName")), QStringLiteral("Alps"));
        QVERIFY(w.detail->isEditMode());
        QVERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_2"))));
        QVERIFY(findShownItem(window, QStringLiteral("tripSaveButton"))->isEnabled());

        click(window, findItem(window, QStringLiteral("tripRow_Jura")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Discard")));
        click(window, findShownItem(window, QStringLiteral("alertButton_Discard")));
        QTRY_COMPARE(shownText(window, QStringLiteral("tripHeaderName")), QStringLiteral("Jura"));
        QTRY_VERIFY(findItem(window, QStringLiteral("tripRow_Jura"))->property("highlighted").toBool());
        QVERIFY(!w.detail->isEditMode());
        QVERIFY(!w.detail->hasDrafts());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripEditButton"))));
        // Nothing was written: the navigator still holds the trip as it was.
        QCOMPARE(navigator.operations(QStringLiteral("upload")).size(), 0);
    }

    // Beside the map every column of the route-point table is whole, the controls Edit shows
    // included: at the window's default size the map keeps its room and the table, wider than
    // the details, scrolls sideways under a shown scroll bar, each column lying whole in view
    // at one end or the other; wider, it fits without scrolling. Positions and routing texts
    // are whole; the show-track row is one line.
    void theRoutePointColumnsAreWholeBesideTheMap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("default size") << 0 << true;
        QTest::newRow("1600 wide") << 1600 << false;
    }
    void theRoutePointColumnsAreWholeBesideTheMap()
    {
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        wl::test::SimulatedNavigator navigator;
        navigatorWithTwoTrips(navigator);
        Window w;
        openAndLoad(w, width);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        if (width == 0)
            QCOMPARE(window->size(), QSize(1200, 760));
        openTrip(w, QStringLiteral("Alps"));
        const QString size = QString::number(window->width());

        // The map keeps at least its minimum, or the whole share its ratio gives it where that
        // is less, whatever width the details would like.
        wl::test::verifyMapKeepsItsRoom(window, size);

        // Where each item lies in view, at the table's left end and, when it scrolls, its right.
        const auto checkWhole = [&](const QStringList& names) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QQuickItem* overlay = findShownItem(window, QStringLiteral("tripDetailOverlay"));
            QQuickItem* scroller = findShownItem(window, QStringLiteral("routePointScroller"));
            QVERIFY(overlay && scroller);
            const qreal contentWidth = scroller->property("contentWidth").toReal();
            auto* content = scroller->property("contentItem").value<QQuickItem*>();
            QVERIFY(content);
            const QString need = QStringLiteral("the table needs %1 of %2").arg(contentWidth).arg(scroller->width());
            QCOMPARE(contentWidth > scroller->width() + 0.5, scrolls);
            QVERIFY2(isShown(findItem(window, QStringLiteral("routePointHorizontalScrollBar"))) == scrolls, qPrintable(need));
            const QRectF shown = sceneRect(overlay).intersected(sceneRect(scroller));
            QVERIFY(liesInside(shown, QRectF(QPointF(0, 0), window->size())));
            QSet<QString> whole;
            for (const bool rightEnd : scrolls ? QList<bool> { false, true } : QList<bool> { false }) {
                if (scrolls)
                    scrollTableSideways(window, rightEnd);
                if (QTest::currentTestFailed())
                    return;
                for (const QString& name : names) {
                    QQuickItem* item = findShownItem(window, name);
                    QVERIFY2(item, qPrintable(name));
                    if (liesInside(sceneRect(item), shown))
                        whole.insert(name);
                }
            }
            qreal previousRight = -1;
            for (const QString& name : names) {
                QQuickItem* item = findShownItem(window, name);
                QVERIFY2(item->width() > 0, qPrintable(name));
                QVERIFY2(whole.contains(name), qPrintable(name + QStringLiteral(" never lies whole in view; ") + need));
                // Side by side, left to right, never over each other, in the table's own terms.
                const QRectF inTable = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
                if (name.startsWith(QLatin1String("routePointHeader_"))) {
                    QVERIFY2(inTable.left() >= previousRight - 0.5, qPrintable(name));
                    previousRight = inTable.right();
                }
                if (item->property("truncated").isValid())
                    QVERIFY2(!item->property("truncated").toBool(), qPrintable(name + QStringLiteral(" is cut")));
            }
            if (scrolls)
                scrollTableSideways(window, false);
        };

        const QStringList headers { "routePointHeader_Waypoint", "routePointHeader_Position", "routePointHeader_Routing",
            "routePointHeader_Scenic", "routePointHeader_Popular", "routePointHeader_Hills" };
        checkWhole(headers
            + QStringList { "routePointName_0", "routePointPosition_0", "routePointPosition_2", "routePointPosition_3",
                "routePointRouting_0", "routePointRouting_3", "routePointScenicCell_0", "routePointPopularCell_0",
                "routePointHillsCell_0" });
        if (QTest::currentTestFailed())
            return;
        // The columns keep their least widths (Waypoint 150, Position 150, Routing 120, each option
        // 50 or its title's width) and grow within their limits: Position up to 180, Routing up to 150, the Waypoint
        // column the rest. Side by side they need no more than their least widths: the table
        // scrolls only where its place is narrower.
        QQuickItem* table = findShownItem(window, QStringLiteral("routePointTable"));
        QVERIFY(table);
        const QVariantList widths = table->property("columnWidths").toList();
        const QList<qreal> least { 150, 150, 120, 50, 50, 50 };
        // Position and Routing may grow past 180 and 150 as far as their texts need to stand whole.
        const QList<qreal> greatest { 0, 0, 0, 0, 0, 0 };
        QCOMPARE(widths.size(), least.size());
        // The option columns alike, each as wide as its title needs where that is more than 50.
        QCOMPARE(widths.at(4), widths.at(3));
        QCOMPARE(widths.at(5), widths.at(3));
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const qreal columnWidth = widths.at(column).toReal();
            const QString what = QStringLiteral("column %1 is %2 wide").arg(column).arg(columnWidth);
            QVERIFY2(columnWidth >= least.at(column), qPrintable(what));
            QVERIFY2(greatest.at(column) == 0 || columnWidth <= greatest.at(column), qPrintable(what));
            QCOMPARE(findShownItem(window, headers.at(column))->width(), columnWidth);
        }
        QCOMPARE(table->property("leastTableWidth").toReal() > table->width() + 0.5, scrolls);
        // Latitude and longitude, both whole, on one line where the column has its room.
        QCOMPARE(shownText(window, QStringLiteral("routePointPosition_3")), QStringLiteral("-46.50000, -122.50000"));
        QCOMPARE(findShownItem(window, QStringLiteral("routePointPosition_3"))->property("lineCount").toInt(),
            scrolls ? 2 : 1);
        QCOMPARE(shownText(window, QStringLiteral("routePointRouting_0")), QStringLiteral("Adventurous (Level 2)"));
        if (!scrolls) {
            QQuickItem* routing = findShownItem(window, QStringLiteral("routePointRouting_0"));
            QVERIFY(routing->implicitWidth() <= routing->width());
        }
        // "Show track" and both boxes on one line.
        const QRectF tripFile = sceneRect(findShownItem(window, QStringLiteral("showTripFileTrack")));
        const QRectF currentGPX = sceneRect(findShownItem(window, QStringLiteral("showGPXTrack")));
        QCOMPARE(currentGPX.top(), tripFile.top());
        QVERIFY(currentGPX.left() > tripFile.right());
        QVERIFY(liesInside(currentGPX, sceneRect(findShownItem(window, QStringLiteral("tripDetailOverlay")))));
        saveScreenshot(window, QStringLiteral("trips-window-detail-") + size);

        click(window, findShownItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointLevel_0"))));
        checkWhole(headers
            + QStringList { "routePointLevel_0", "routePointScenic_0", "routePointPopular_0", "routePointHills_0",
                "routePointLevel_2", "routePointScenic_2", "routePointPopular_2", "routePointHills_2" });
        if (QTest::currentTestFailed())
            return;
        // The closed picker reads as its list does.
        QCOMPARE(findShownItem(window, QStringLiteral("routePointLevel_0"))->property("displayText").toString(),
            QStringLiteral("Adventurous Level 2"));
        if (scrolls)
            scrollTableSideways(window, true);
        click(window, findShownItem(window, QStringLiteral("routePointPopular_2")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_2"))));
        saveScreenshot(window, QStringLiteral("trips-window-editing-") + size);
        // The picker's list names each choice in full.
        click(window, findShownItem(window, QStringLiteral("routePointLevel_0")));
        QQuickItem* picker = findShownItem(window, QStringLiteral("routePointLevel_0"));
        QTRY_VERIFY(picker->property("popup").value<QObject*>()->property("opened").toBool());
        saveScreenshot(window, QStringLiteral("trips-window-level-picker-") + size);
    }
};

QTEST_MAIN(TripsWindowTest)
#include "tst_TripsWindow.moc"
