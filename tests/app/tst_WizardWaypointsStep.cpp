// The import wizard's waypoints step in the running main window, with a simulated
// navigator that already holds one of the file's waypoint names: the table of the file's
// waypoints with the badge's message while the pointer rests on it, a row renamed in place, an alert distance beyond what a POI file holds, and
// one symbol for every waypoint chosen in the picker.
#include "app/GPXImportLauncher.h"
#include "app/MainWindowLoader.h"
#include "app/WindowManager.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/app/ImportWizardDriver.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/HeldIncubation.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

namespace {

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : u"<not shown: %1>"_s.arg(name);
}

bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

// The text item the user sees with exactly this text (popups included), or none.
QQuickItem* shownTextItem(QQuickWindow* window, const QString& text)
{
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!found && item->inherits("QQuickText") && item->property("text").toString() == text
            && wl::test::isShown(item))
            found = item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(wl::test::rootItem(window));
    return found;
}

// Replaces the text of the focused field with `text` and presses Return.
void retype(QQuickWindow* window, const QString& text)
{
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    wl::test::typeText(window, text);
    QTest::keyClick(window, Qt::Key_Return);
}

// A zūmo XT2 that already holds "Grimsel Hospiz", a little away from the file's, with its
// reference data stored.
bool prepareNavigator(test::SimulatedNavigator& navigator)
{
    navigator.addFile("Garmin/GarminDevice.xml", test::readFile(test::fixturePath(u"device/zumo-xt2~hand.xml"_s)));
    navigator.addFile("GPX/Current.gpx", test::readFile(test::fixturePath(u"gpx/current-navigator~hand.gpx"_s)));
    navigator.activate();
    const std::optional<QString> deviceFolder = ReferenceTripManager::shared().deviceDirectory(u"3400000001"_s);
    if (!deviceFolder || !QDir().mkpath(*deviceFolder))
        return false;
    test::writeFile(*deviceFolder + u"/device_data.json"_s, "{}");
    return true;
}

// The main window over a prepared navigator, loaded over MTP, with the wizard opened from
// the sidebar.
struct WizardOverNavigator {
    test::SimulatedNavigator navigator;
    QQmlApplicationEngine engine;
    test::ImportMainWindow main;
    QQuickWindow* wizard = nullptr;

    bool open()
    {
        if (!prepareNavigator(navigator))
            return false;
        main = test::openImportMainWindow(engine);
        if (!main || !test::loadOverMTP(main.window, main.trips))
            return false;
        wizard = test::openWizardFromSidebar(main);
        return wizard != nullptr;
    }
};

// Presses a button of the wizard's bottom bar as its click does, at once: no turn of the
// event loop lets the page that is being prepared get further first.
bool pressAtOnce(QQuickWindow* wizard, const QString& button)
{
    QQuickItem* item = findShownItem(wizard, button);
    return item && QMetaObject::invokeMethod(item, "clicked");
}

const GPXImportWaypoint* waypointNamed(const QList<GPXImportWaypoint>& waypoints, const QString& name)
{
    for (const auto& waypoint : waypoints) {
        if (waypoint.name == name)
            return &waypoint;
    }
    return nullptr;
}

} // namespace

class WizardWaypointsStepTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void editsTheFileWaypointsInTheTable()
    {
        test::SimulatedNavigator navigator;
        QVERIFY(prepareNavigator(navigator));

        QQmlApplicationEngine engine;
        const test::ImportMainWindow main = test::openImportMainWindow(engine);
        QVERIFY(main);
        QQuickWindow* window = main.window;
        TripListViewModel* trips = main.trips;
        GPXImportLauncher* launcher = main.launcher;
        QVERIFY(test::loadOverMTP(window, trips));

        QQuickWindow* wizard = test::openWizardFromSidebar(main);
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = launcher->wizard();

        const QString file = m_home.filePath(u"Alps Ride.gpx"_s);
        test::writeFile(file, test::readFile(test::fixturePath(u"gpx/alps-ride~hand.gpx"_s)));
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));

        // The waypoints step: the file's two waypoints, the navigator's name marked.
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        auto* page = wizard->findChild<WizardWaypointsStepViewModel*>(u"wizardWaypointsStepViewModel"_s);
        QVERIFY(page && page->step());
        WaypointStepViewModel* step = page->step();
        QVERIFY(findShownItem(wizard, u"importWaypointsSwitch"_s)->property("checked").toBool());
        QTRY_COMPARE(textOf(wizard, u"waypointName_0"_s), u"Grimsel Hospiz"_s);
        QCOMPARE(textOf(wizard, u"waypointName_1"_s), u"Furka Pass"_s);
        QCOMPARE(textOf(wizard, u"waypointPosition_0"_s), u"46.561300, 8.337300"_s);
        QCOMPARE(textOf(wizard, u"waypointSymbol_0"_s), u"Restaurant"_s);
        QVERIFY(!shown(wizard, u"waypointName_2"_s));
        QTRY_VERIFY(shown(wizard, u"duplicateBadge_0"_s));
        QVERIFY(!shown(wizard, u"duplicateBadge_1"_s));
        // The badge says what it means while the pointer rests on it, and only then.
        const QString different = u"Waypoint name already exists on device with different coordinates. The device "
                                  "will rename this waypoint on import."_s;
        QVERIFY(!shownTextItem(wizard, different));
        // The columns take their widths on the frame after the table's, and the page around the
        // table settles over the frames after it (more of them on a loaded machine); the badge
        // moves with them. The pointer goes to where the badge is until its message shows, as a
        // rider's would follow it.
        QVERIFY(QQuickTest::qWaitForPolish(wizard));
        QTRY_VERIFY((QTest::mouseMove(wizard, test::centreOf(findShownItem(wizard, u"duplicateBadge_0"_s))),
            shownTextItem(wizard, different)));
        QTest::qWait(300);
        QQuickItem* message = shownTextItem(wizard, different);
        QVERIFY2(message, "the message went while the pointer stayed on the badge");
        QVERIFY(QRectF(0, 0, wizard->width(), wizard->height()).contains(test::sceneRect(message)));
        test::saveScreenshot(wizard, u"import-wizard-waypoints-duplicate"_s);
        QTest::mouseMove(wizard, test::centreOf(findShownItem(wizard, u"waypointPosition_1"_s)));
        QTRY_VERIFY(!shownTextItem(wizard, different));
        // A cell's button says what it does once the pointer rests on it, and only then.
        QVERIFY(!shownTextItem(wizard, u"Edit name"_s));
        QTest::mouseMove(wizard, test::centreOf(findShownItem(wizard, u"editName_1"_s)));
        QTest::qWait(200);
        QVERIFY2(!shownTextItem(wizard, u"Edit name"_s), "the help text came before the pointer had rested");
        QTRY_VERIFY(shownTextItem(wizard, u"Edit name"_s));
        QVERIFY(test::sceneRect(shownTextItem(wizard, u"Edit name"_s)).intersects(
            test::sceneRect(findShownItem(wizard, u"editName_1"_s)).adjusted(-40, -40, 40, 40)));
        QTest::mouseMove(wizard, test::centreOf(findShownItem(wizard, u"waypointPosition_1"_s)));
        QTRY_VERIFY(!shownTextItem(wizard, u"Edit name"_s));
        QCOMPARE(textOf(wizard, u"importAllButton"_s), u"Deselect all"_s);
        QVERIFY(shown(wizard, u"changeAllSymbolsButton"_s));
        QVERIFY(!findShownItem(wizard, u"sourceViaPoints"_s)->isEnabled()); // route points not included
        test::saveScreenshot(wizard, u"import-wizard-waypoints"_s);

        // Renamed in place: blanks typed around the name are not kept.
        click(wizard, findShownItem(wizard, u"editName_1"_s));
        QTRY_VERIFY(shown(wizard, u"nameField_1"_s));
        QTRY_VERIFY(findShownItem(wizard, u"nameField_1"_s)->hasActiveFocus());
        QCOMPARE(textOf(wizard, u"nameField_1"_s), u"Furka Pass"_s);
        // The window made narrower meanwhile lays the columns out anew around the same field.
        {
            const QPointer<QQuickItem> field = findShownItem(wizard, u"nameField_1"_s);
            QQuickItem* table = findShownItem(wizard, u"waypointsTable"_s);
            const qreal tableWidth = table->width();
            wizard->resize(wizard->width() - 60, wizard->height());
            QTRY_VERIFY(table->width() < tableWidth);
            QVERIFY(QQuickTest::qWaitForPolish(wizard));
            QTest::qWait(50);
            QVERIFY2(field, "the name being edited lost its field when the table's width changed");
            QVERIFY(field->hasActiveFocus());
            QVERIFY(field->isVisible());
            QVERIFY(test::sceneRect(field).right() <= test::sceneRect(table).right() + 0.5);
        }
        retype(wizard, u"  Furka Top "_s);
        QTRY_COMPARE(textOf(wizard, u"waypointName_1"_s), u"Furka Top"_s);
        QVERIFY(shown(wizard, u"wizardWaypointsStepView"_s)); // Return stayed in the field
        QVERIFY(!shown(wizard, u"nameField_1"_s));
        QCOMPARE(waypointNamed(step->waypoints(), u"Furka Pass"_s)->editedName, u"Furka Top"_s);

        // As a POI file too: seven columns, the alert distance set beyond what the file holds.
        click(wizard, findShownItem(wizard, u"exportAsPOI"_s));
        // The category options slide open rather than jump in.
        QQuickItem* categoryOptions = findItem(wizard, u"poiCategoryOptions"_s);
        QVERIFY(categoryOptions);
        QVERIFY(categoryOptions->opacity() < 1.0);
        QTRY_COMPARE(categoryOptions->opacity(), 1.0);
        QTRY_COMPARE(categoryOptions->height(), categoryOptions->implicitHeight());
        QVERIFY(shown(wizard, u"categoryPerSymbol"_s));
        QTRY_VERIFY(shown(wizard, u"alertCheck_0"_s));
        QVERIFY(shown(wizard, u"bulkEditButton"_s));
        // The category options reach below the page: its scroll bar shows that there is more,
        // and the page keeps clear of it.
        QQuickItem* scroller = findShownItem(wizard, u"waypointsPageScroller"_s);
        QVERIFY(scroller);
        QVERIFY(scroller->property("contentHeight").toDouble() > scroller->height() + 1);
        QQuickItem* scrollBar = nullptr;
        for (QQuickItem* child : scroller->childItems()) {
            if (child->inherits("QQuickScrollBar"))
                scrollBar = child;
        }
        QVERIFY(scrollBar);
        QVERIFY(wl::test::isShown(scrollBar));
        QVERIFY(scrollBar->width() > 0 && scrollBar->property("size").toDouble() < 1);
        // Its handle stays drawn while the page is still, not only while it moves.
        auto* handle = scrollBar->property("contentItem").value<QQuickItem*>();
        QVERIFY(handle);
        QTest::qWait(500);
        QVERIFY2(handle->opacity() > 0 && wl::test::isShown(handle), "the page's scroll bar is not drawn");
        QVERIFY(wl::test::sceneRect(findShownItem(wizard, u"bulkEditButton"_s)).right()
            <= wl::test::sceneRect(scrollBar).left() + 0.5);
        test::saveScreenshot(wizard, u"import-wizard-waypoints-options"_s);
        QCOMPARE(textOf(wizard, u"alertsAllButton"_s), u"Select all alerts"_s);
        QVERIFY(!shown(wizard, u"waypointDistance_0"_s));
        click(wizard, findShownItem(wizard, u"alertCheck_0"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointDistance_0"_s), u"100"_s);
        // One alert distance for all, from the bulk edit menu's dialog.
        click(wizard, findShownItem(wizard, u"bulkEditButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkChangeDistance"_s));
        click(wizard, findShownItem(wizard, u"bulkChangeDistance"_s));
        QTRY_VERIFY(shown(wizard, u"bulkDistanceField"_s));
        QTRY_VERIFY(findShownItem(wizard, u"bulkDistanceField"_s)->hasActiveFocus());
        QCOMPARE(textOf(wizard, u"bulkDistanceField"_s), u"100"_s);
        QTest::keyClick(wizard, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(wizard, Qt::Key_Backspace);
        wl::test::typeText(wizard, u"250"_s);
        click(wizard, findShownItem(wizard, u"bulkDistanceApply"_s));
        QTRY_VERIFY(!shown(wizard, u"bulkDistanceField"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointDistance_0"_s), u"250"_s);
        for (const auto& waypoint : step->waypoints())
            QCOMPARE(waypoint.proximityAlertDistance, qint64(250));
        click(wizard, findShownItem(wizard, u"editDistance_0"_s));
        QTRY_VERIFY(shown(wizard, u"distanceField_0"_s));
        QTRY_VERIFY(findShownItem(wizard, u"distanceField_0"_s)->hasActiveFocus());
        retype(wizard, u"99999"_s);
        QTRY_COMPARE(textOf(wizard, u"waypointDistance_0"_s), u"65535"_s);
        QCOMPARE(waypointNamed(step->waypoints(), u"Grimsel Hospiz"_s)->proximityAlertDistance, qint64(65535));

        // One symbol for all, searched for and picked in the picker.
        click(wizard, findShownItem(wizard, u"bulkEditButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkChangeSymbol"_s));
        click(wizard, findShownItem(wizard, u"bulkChangeSymbol"_s));
        QTRY_VERIFY(shown(wizard, u"standardSymbolGrid"_s));
        QVERIFY(!shown(wizard, u"symbolPickerTabs"_s));
        click(wizard, findShownItem(wizard, u"standardSymbolSearchField"_s));
        wl::test::typeText(wizard, u"flag"_s);
        QTRY_VERIFY(!shown(wizard, u"symbolCell_Restaurant"_s));
        QTRY_VERIFY(shown(wizard, u"symbolCell_Flag, Blue"_s));
        click(wizard, findShownItem(wizard, u"symbolCell_Flag, Blue"_s));
        QTRY_COMPARE(step->waypoints().at(0).resolvedSymbol, u"Flag, Blue"_s);
        for (const auto& waypoint : step->waypoints())
            QCOMPARE(waypoint.resolvedSymbol, u"Flag, Blue"_s);
        test::saveScreenshot(wizard, u"import-wizard-symbol-picker"_s);
        click(wizard, findShownItem(wizard, u"symbolPickerSelect"_s));
        QTRY_VERIFY(!shown(wizard, u"standardSymbolGrid"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointSymbol_0"_s), u"Flag, Blue"_s);
        QTRY_COMPARE(textOf(wizard, u"waypointSymbol_1"_s), u"Flag, Blue"_s);
        test::saveScreenshot(wizard, u"import-wizard-waypoints-poi"_s);

        // One row's symbol, from the row's own picker; Cancel keeps what was picked.
        click(wizard, findShownItem(wizard, u"editSymbol_1"_s));
        QTRY_VERIFY(shown(wizard, u"standardSymbolGrid"_s));
        click(wizard, findShownItem(wizard, u"standardSymbolSearchField"_s));
        wl::test::typeText(wizard, u"red"_s);
        QTRY_VERIFY(shown(wizard, u"symbolCell_Flag, Red"_s));
        click(wizard, findShownItem(wizard, u"symbolCell_Flag, Red"_s));
        click(wizard, findShownItem(wizard, u"symbolPickerCancel"_s));
        QTRY_VERIFY(!shown(wizard, u"standardSymbolGrid"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointSymbol_1"_s), u"Flag, Red"_s);
        QCOMPARE(textOf(wizard, u"waypointSymbol_0"_s), u"Flag, Blue"_s);

        // A row's POI symbol comes from the custom symbols; there are none yet.
        click(wizard, findShownItem(wizard, u"editPoiSymbol_0"_s));
        QTRY_VERIFY(shown(wizard, u"noCustomSymbols"_s));
        QCOMPARE(textOf(wizard, u"noCustomSymbols"_s), u"No custom symbols.\nAdd symbols in the Library."_s);
        QTest::keyClick(wizard, Qt::Key_Escape);
        QTRY_VERIFY(!shown(wizard, u"noCustomSymbols"_s));
        QVERIFY(shown(wizard, u"wizardWaypointsStepView"_s)); // Escape closed the sheet only
        QCOMPARE(textOf(wizard, u"waypointPoiSymbol_0"_s), u"None"_s);

        // On to the summary: the edits are the session's waypoint configuration.
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardSummaryStepView"_s));
        const auto& saved = model->session()->waypointConfiguration();
        QVERIFY(saved);
        QVERIFY(saved->exportAsPOI);
        QCOMPARE(waypointNamed(saved->waypoints, u"Furka Pass"_s)->editedName, u"Furka Top"_s);
        QCOMPARE(waypointNamed(saved->waypoints, u"Grimsel Hospiz"_s)->proximityAlertDistance, qint64(65535));
        QVERIFY(waypointNamed(saved->waypoints, u"Grimsel Hospiz"_s)->proximityAlertEnabled);
        QCOMPARE(waypointNamed(saved->waypoints, u"Grimsel Hospiz"_s)->resolvedSymbol, u"Flag, Blue"_s);
        QCOMPARE(waypointNamed(saved->waypoints, u"Furka Pass"_s)->resolvedSymbol, u"Flag, Red"_s);
        QCOMPARE(waypointNamed(saved->waypoints, u"Grimsel Hospiz"_s)->poiSymbol, std::nullopt);

        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A long list scrolled both ways: every row in view shows its own waypoint, though the
    // table hands the cells of rows scrolled away to the rows scrolled in.
    void aScrolledTableShowsEachRowsOwnWaypoint()
    {
        WizardOverNavigator f;
        QVERIFY(f.open());
        QQuickWindow* wizard = f.wizard;

        constexpr int count = 120;
        QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n";
        for (int i = 0; i < count; ++i)
            gpx += u"<wpt lat=\"%1\" lon=\"8.000000\"><name>Stop %2</name></wpt>\n"_s
                       .arg(46.0 + i * 0.001, 0, 'f', 6)
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .toUtf8();
        gpx += "</gpx>\n";
        const QString file = m_home.filePath(u"Many Stops.gpx"_s);
        test::writeFile(file, gpx);
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointName_0"_s), u"Stop 000"_s);

        QQuickItem* table = findShownItem(wizard, u"waypointsTable"_s);
        QVERIFY(table);
        const auto everyRowInViewIsItsOwn = [&]() -> QString {
            const int top = table->property("topRow").toInt();
            const int bottom = table->property("bottomRow").toInt();
            if (bottom <= top)
                return u"no rows in view"_s;
            for (int row = top; row <= bottom; ++row) {
                const QString name = u"Stop %1"_s.arg(row, 3, 10, QLatin1Char('0'));
                const QString position = u"%1, 8.000000"_s.arg(46.0 + row * 0.001, 0, 'f', 6);
                if (textOf(wizard, u"waypointName_%1"_s.arg(row)) != name)
                    return u"row %1 shows %2"_s.arg(row).arg(textOf(wizard, u"waypointName_%1"_s.arg(row)));
                if (textOf(wizard, u"waypointPosition_%1"_s.arg(row)) != position)
                    return u"row %1 is at %2"_s.arg(row).arg(textOf(wizard, u"waypointPosition_%1"_s.arg(row)));
            }
            return {};
        };
        for (const double rows : { 60.0, 100.0, 0.0 }) {
            table->setProperty("contentY", rows * 28);
            QTRY_COMPARE(table->property("topRow").toInt(), int(rows));
            QTRY_COMPARE(everyRowInViewIsItsOwn(), QString());
        }
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    void aThousandWaypointsFillThePageWithTheirTable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("asPOI");
        QTest::newRow("the wizard's own size") << QSize(1060, 680) << u"device"_s << false;
        QTest::newRow("the wizard's own size, as a POI file too") << QSize(1060, 680) << u"device"_s << true;
        QTest::newRow("a taller window") << QSize(1060, 960) << u"device"_s << false;
        QTest::newRow("into the library, a taller window") << QSize(1060, 960) << u"library"_s << false;
        QTest::newRow("into the library, as a POI file too") << QSize(1060, 680) << u"library"_s << true;
    }

    // The table of a thousand waypoints takes all the room the page leaves it, down to the
    // import formats below it, at every window size. The choices above and below it scroll
    // away with the page, so that the table keeps at least half of the page's height, and no
    // part of the page lies over another.
    void aThousandWaypointsFillThePageWithTheirTable()
    {
        QFETCH(QSize, size);
        QFETCH(QString, destination);
        QFETCH(bool, asPOI);
        WizardOverNavigator f;
        QVERIFY(f.open());
        QQuickWindow* wizard = f.wizard;
        wizard->resize(size);
        click(wizard, findShownItem(wizard, u"destination_"_s + destination));
        QTRY_COMPARE(f.main.launcher->wizard()->destination(), destination);

        QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n";
        for (int i = 0; i < 1000; ++i)
            gpx += u"<wpt lat=\"%1\" lon=\"8.000000\"><name>Stop %2</name></wpt>\n"_s
                       .arg(46.0 + i * 0.0001, 0, 'f', 6)
                       .arg(i, 4, 10, QLatin1Char('0'))
                       .toUtf8();
        gpx += "</gpx>\n";
        const QString file = m_home.filePath(u"Thousand Stops.gpx"_s);
        test::writeFile(file, gpx);
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointName_0"_s), u"Stop 0000"_s);
        QVERIFY(QQuickTest::qWaitForPolish(wizard));
        QCOMPARE(wizard->size(), size);
        test::saveScreenshot(wizard, u"import-wizard-waypoints-1000-%1-%2%3"_s.arg(size.height()).arg(destination, asPOI ? u"-poi"_s : QString()));

        QQuickItem* table = findShownItem(wizard, u"waypointsTable"_s);
        QVERIFY(table);
        QCOMPARE(test::roomLeftBesideTable(table, findShownItem(wizard, u"wizardDataAndPreparationStepView"_s)),
            QString());
        QTRY_COMPARE(test::roomLeftBelowRows(table), QString());
        QVERIFY(table->property("contentHeight").toDouble() > table->height());

        QQuickItem* scroller = findShownItem(wizard, u"waypointsPageScroller"_s);
        QVERIFY(scroller);
        const auto scrollToTheEnd = [&] {
            scroller->setProperty("contentY",
                std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
            return QQuickTest::qWaitForPolish(wizard);
        };
        if (asPOI) {
            // Below the table, as the rider scrolls to it.
            QVERIFY(scrollToTheEnd());
            click(wizard, findShownItem(wizard, u"exportAsPOI"_s));
            QQuickItem* categoryOptions = findItem(wizard, u"poiCategoryOptions"_s);
            QVERIFY(categoryOptions);
            QTRY_COMPARE(categoryOptions->height(), categoryOptions->implicitHeight());
            QTRY_VERIFY(shown(wizard, u"alertCheck_0"_s));
            QVERIFY(QQuickTest::qWaitForPolish(wizard));
            QCOMPARE(test::roomLeftBesideTable(table, findShownItem(wizard, u"wizardDataAndPreparationStepView"_s)),
                QString());
            QTRY_COMPARE(test::roomLeftBelowRows(table), QString());
        }
        QQuickItem* page = findShownItem(wizard, u"wizardWaypointsStepView"_s);
        QVERIFY(page);
        QVERIFY2(table->height() >= page->height() / 2,
            qPrintable(u"the table is %1 high, %2 rows, on a page %3 high"_s.arg(table->height())
                           .arg(int(table->height() / 28))
                           .arg(page->height())));
        const QStringList parts { u"waypointSourceSelectionView"_s, u"waypointStepToolbarView"_s,
            u"importWaypointsTableView"_s, u"waypointExportFormatView"_s };
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QQuickItem* upper = findShownItem(wizard, parts.at(i));
            QVERIFY2(upper, qPrintable(parts.at(i)));
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                QQuickItem* lower = findShownItem(wizard, parts.at(j));
                QVERIFY2(lower, qPrintable(parts.at(j)));
                const QRectF overlap = test::sceneRect(upper).intersected(test::sceneRect(lower));
                QVERIFY2(overlap.height() < 0.5 || overlap.width() < 0.5,
                    qPrintable(u"%1 lies over %2"_s.arg(parts.at(j), parts.at(i))));
            }
        }
        // The column titles stay over the rows in view as the page scrolls the table's top
        // away, down to the page's end.
        QQuickItem* tablePart = findShownItem(wizard, u"importWaypointsTableView"_s);
        QVERIFY(tablePart);
        const auto titlesInView = [&](const QString& where) {
            const QRectF view = test::sceneRect(scroller);
            const QRectF titles = test::sceneRect(findShownItem(wizard, u"waypointsTableHeader"_s));
            const QRectF rows = test::sceneRect(table).intersected(view);
            return view.adjusted(-0.5, -0.5, 0.5, 0.5).contains(titles) && titles.top() <= rows.top() + 0.5
                ? QString()
                : u"%1: titles at %2..%3, rows in view at %4..%5, page %6..%7"_s.arg(where)
                      .arg(titles.top())
                      .arg(titles.bottom())
                      .arg(rows.top())
                      .arg(rows.bottom())
                      .arg(view.top())
                      .arg(view.bottom());
        };
        scroller->setProperty("contentY",
            std::min(scroller->property("contentY").toDouble() + test::sceneRect(tablePart).top()
                    - test::sceneRect(scroller).top() + 60,
                scroller->property("contentHeight").toDouble() - scroller->height()));
        QVERIFY(QQuickTest::qWaitForPolish(wizard));
        QCOMPARE(titlesInView(u"the table's top scrolled away"_s), QString());
        // The formats below the table come into view as the page scrolls to its end.
        QVERIFY(scrollToTheEnd());
        QCOMPARE(titlesInView(u"the page's end"_s), QString());
        const QRectF formats = test::sceneRect(findShownItem(wizard, u"waypointExportFormatView"_s));
        QVERIFY2(test::sceneRect(scroller).adjusted(-0.5, -0.5, 0.5, 0.5).contains(formats),
            qPrintable(u"the import formats stay out of view at the page's end"_s));
        test::saveScreenshot(wizard, u"import-wizard-waypoints-1000-%1-%2%3-end"_s.arg(size.height()).arg(destination, asPOI ? u"-poi"_s : QString()));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // Keys pressed while the data step's page is being made reach none of what is made of it
    // yet: Tab walks into no control, Space switches nothing, Return does not move the wizard
    // on. Once the page shows, its first control has the keyboard and the keys work.
    void keysWhileThePageIsMadeReachNothing()
    {
        WizardOverNavigator f;
        auto* making = new test::HeldIncubationController(f.engine);
        QVERIFY(f.open());
        QQuickWindow* wizard = f.wizard;
        GPXImportWizardViewModel* model = f.main.launcher->wizard();
        const QString file = m_home.filePath(u"Alps Ride.gpx"_s);
        test::writeFile(file, test::readFile(test::fixturePath(u"gpx/alps-ride~hand.gpx"_s)));
        QVERIFY(test::chooseWizardFile(wizard, file));

        // The making stops once the page's switch is there and on, with its step model.
        QQuickItem* loader = findItem(wizard, u"dataStepLoader"_s);
        QVERIFY(loader);
        const auto switchOn = [&] {
            QQuickItem* toggle = findItem(wizard, u"importWaypointsSwitch"_s);
            return toggle && toggle->property("checked").toBool();
        };
        making->hold(switchOn);
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(making->isHeld());
        QCOMPARE(loader->property("status").toInt(), 2 /* Loader.Loading */);
        QVERIFY(shown(wizard, u"stepPreparationIndicator"_s));
        auto* page = findItem(wizard, u"wizardWaypointsStepView"_s);
        QVERIFY(page);
        const auto* step = qvariant_cast<WaypointStepViewModel*>(page->property("step"));
        QVERIFY(step && step->isEnabled());

        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(wizard, Qt::Key_Tab);
                QVERIFY(!test::isInside(wizard->activeFocusItem(), loader));
            }
            QTest::keyClick(wizard, Qt::Key_Space);
            QTest::keyClick(wizard, Qt::Key_Return);
        }
        // Nor does Tab from the bar below lead into the page: the guard takes the keyboard back.
        findShownItem(wizard, u"wizardCancelButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(wizard, Qt::Key_Tab);
            QVERIFY(!test::isInside(wizard->activeFocusItem(), loader));
        }
        QCOMPARE(wizard->activeFocusItem(), findItem(wizard, u"stepPreparationInputGuard"_s));
        QCOMPARE(model->currentStep(), WizardStep::dataAndPreparation);
        QVERIFY(switchOn());
        QVERIFY(step->isEnabled());

        // Shown: the keyboard is in the page's first control, and Tab leads on to the switch.
        making->release();
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        QVERIFY(!shown(wizard, u"stepPreparationIndicator"_s));
        QCOMPARE(wizard->activeFocusItem(), findShownItem(wizard, u"dataSubStep_Waypoints"_s));
        QQuickItem* toggle = findShownItem(wizard, u"importWaypointsSwitch"_s);
        for (int i = 0; i < 5 && wizard->activeFocusItem() != toggle; ++i)
            QTest::keyClick(wizard, Qt::Key_Tab);
        QCOMPARE(wizard->activeFocusItem(), toggle);
        QTest::keyClick(wizard, Qt::Key_Space);
        QTRY_VERIFY(!step->isEnabled());
        QVERIFY(!toggle->property("checked").toBool());
        QTest::keyClick(wizard, Qt::Key_Return);
        QTRY_COMPARE(model->currentStep(), WizardStep::summaryAndExecution);
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // The data step's page is prepared between frames while the wizard shows that it is on
    // its way; Back or Cancel meanwhile drop what was made of it, and the next Next prepares
    // it afresh, with its marks.
    void leavingTheStepWhileItsPageIsPrepared()
    {
        WizardOverNavigator f;
        QVERIFY(f.open());
        const test::ImportMainWindow& main = f.main;
        QQuickWindow* wizard = f.wizard;
        GPXImportWizardViewModel* model = main.launcher->wizard();
        const QString file = m_home.filePath(u"Alps Ride.gpx"_s);
        test::writeFile(file, test::readFile(test::fixturePath(u"gpx/alps-ride~hand.gpx"_s)));
        QVERIFY(test::chooseWizardFile(wizard, file));

        // Back while the page is prepared.
        QVERIFY(pressAtOnce(wizard, u"wizardNextButton"_s));
        QCOMPARE(model->currentStep(), WizardStep::dataAndPreparation);
        QVERIFY(shown(wizard, u"stepPreparationIndicator"_s));
        QVERIFY(!findItem(wizard, u"wizardDataAndPreparationStepView"_s));
        QVERIFY(pressAtOnce(wizard, u"wizardBackButton"_s));
        QCOMPARE(model->currentStep(), WizardStep::fileAndCheck);
        QTRY_VERIFY(shown(wizard, u"analysedDisplay"_s));
        // Whatever was still being made between frames has been made or dropped by now.
        QVERIFY(test::finishMaking(f.engine));
        QVERIFY(!findItem(wizard, u"wizardDataAndPreparationStepView"_s));
        QVERIFY(!shown(wizard, u"stepPreparationIndicator"_s));
        QVERIFY(!model->session()->waypointConfiguration());

        // Next again: the page, its rows and its marks.
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        QVERIFY(!shown(wizard, u"stepPreparationIndicator"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointName_0"_s), u"Grimsel Hospiz"_s);
        QTRY_VERIFY(shown(wizard, u"duplicateBadge_0"_s));
        QVERIFY(!shown(wizard, u"duplicateBadge_1"_s));

        // Cancel while the page is prepared closes the window; the next run starts at the file.
        QVERIFY(pressAtOnce(wizard, u"wizardBackButton"_s));
        QTRY_VERIFY(shown(wizard, u"analysedDisplay"_s));
        QVERIFY(pressAtOnce(wizard, u"wizardNextButton"_s));
        QVERIFY(shown(wizard, u"stepPreparationIndicator"_s));
        QVERIFY(pressAtOnce(wizard, u"wizardCancelButton"_s));
        QTRY_VERIFY(!wizard->isVisible());
        QVERIFY(test::finishMaking(f.engine));
        QVERIFY(!findItem(wizard, u"wizardWaypointsStepView"_s));

        wizard = test::openWizardFromSidebar(main);
        QVERIFY(wizard);
        QCOMPARE(model->currentStep(), WizardStep::fileAndCheck);
        QTRY_VERIFY(shown(wizard, u"fileSelectionDisplay"_s));
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        QTRY_VERIFY(shown(wizard, u"duplicateBadge_0"_s));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }
};

QTEST_MAIN(WizardWaypointsStepTest)
#include "tst_WizardWaypointsStep.moc"
