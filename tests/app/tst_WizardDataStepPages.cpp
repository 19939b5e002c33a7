// The routes and tracks pages of the import wizard's data step on their own, over sessions
// the tests fill: a file without routes or tracks, and a file of 200 routes.
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/ImportTabItemListModel.h"
#include "screens/import/RoutePointTableModel.h"
#include "screens/import/RouteStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

namespace {

// The wizard is a required property, so it has to be supplied at creation. The width matters too:
// 200 tabs of at least 110 pixels need 22000, far more than 1060, which forces the tab strip to
// scroll.
const QByteArray harness = R"(
import QtQuick
import QtQuick.Controls
import Wanderloom.Import

ApplicationWindow {
    required property GPXImportWizardViewModel wizard
    width: 1060
    height: 600
    visible: true
    WizardDataAndPreparationStepView {
        anchors.fill: parent
        viewModel: wizard
    }
}
)";

// A missing item yields a placeholder with its name instead of a null access, so a failed
// comparison says which item was absent, and QTRY_COMPARE can poll before the item exists.
QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : u"<none: %1>"_s.arg(name);
}

bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

} // namespace

// Drives the pages through a real window, with a new wizard for each test. The members are
// declared in order of dependence: the wizard is built on the settings, and the window uses both
// the wizard and the engine, so they must be released from the bottom up.
class WizardDataStepPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<GPXImportWizardViewModel> m_wizard;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Fills the session before the window exists, so the pages are built over the finished
    // document. Returns null if the QML fails or the window is not exposed in time, so callers
    // check it first. The fixture keeps ownership; the pointer is good until cleanup(). Call it
    // once per test, since replacing the engine would destroy the old one under a live window.
    QQuickWindow* show(const GPXImportDocument& document)
    {
        m_wizard->session()->setParsedDocument(document);
        m_engine = std::make_unique<QQmlEngine>();
        // Has to precede setData(), which resolves the harness's import of Wanderloom.Import.
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        wl::test::failOnQmlWarnings();
        QQmlComponent component(m_engine.get());
        component.setData(harness, QUrl());
        QObject* made = component.createWithInitialProperties({ { u"wizard"_s, QVariant::fromValue(m_wizard.get()) } });
        if (!made)
            qWarning() << component.errors();
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        // Waits for exposure because the tests click in the window straight away.
        if (!m_window || !QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return m_window.get();
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before each test. Both tests name the same settings file in the shared folder, so
    // anything saved there would carry over; the wizard and its session do not.
    void init()
    {
        m_settings = std::make_unique<Settings>(m_folder.filePath(u"settings.ini"_s));
        m_wizard = std::make_unique<GPXImportWizardViewModel>(*m_settings);
    }

    // Runs after each test, also a failed one. The window goes first, as it still refers to the
    // engine and the wizard. The settings stay until init() replaces them, when no wizard is left.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_wizard.reset();
    }

    // Without routes or tracks each page says so, and leaving it hands nothing back.
    void aFileWithoutRoutesOrTracks()
    {
        GPXImportDocument document;
        // One waypoint gives the step a page with content to return to at the end.
        document.waypoints = { test::waypoint(1, u"Furka"_s) };
        QQuickWindow* window = show(document);
        QVERIFY(window);

        click(window, findShownItem(window, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(window, u"noRoutesState"_s));
        QCOMPARE(textOf(window, u"stateHeadline"_s), u"No Routes"_s);
        QCOMPARE(textOf(window, u"stateCaption"_s), u"The GPX file contains no routes."_s);
        QVERIFY(!shown(window, u"routeTabBar"_s));

        click(window, findShownItem(window, u"dataSubStep_Tracks"_s));
        // Both pages use the names stateHeadline and stateCaption, so the test waits for the
        // tracks page before reading them; otherwise it could read the routes page's texts.
        QTRY_VERIFY(shown(window, u"noTracksState"_s));
        QCOMPARE(textOf(window, u"stateHeadline"_s), u"No Tracks"_s);
        QCOMPARE(textOf(window, u"stateCaption"_s), u"The GPX file contains no tracks."_s);

        click(window, findShownItem(window, u"dataSubStep_Waypoints"_s));
        QTRY_VERIFY(shown(window, u"wizardWaypointsStepView"_s));
        // Waits until the tracks page is gone, because a configuration would be handed back on
        // leaving. By now both pages have been visited and left, so both must still be null.
        QTRY_VERIFY(!findItem(window, u"wizardTracksStepView"_s));
        QVERIFY(!m_wizard->session()->routeConfiguration());
        QVERIFY(!m_wizard->session()->trackConfiguration());
    }

    // Two hundred routes: the tabs stay readable (the strip scrolls), any tab shows its own
    // points, and an index that names no route shows the strip alone.
    void twoHundredRoutes()
    {
        GPXImportDocument document;
        for (int r = 0; r < 200; ++r) {
            QList<GPXImportRoutePoint> points;
            // With 50 points per route and a stride of 100 the ids never collide: route 150 has
            // 15001 to 15050. Every fifth point, 0, 5 up to 45, gets true, which makes the 10 via
            // and 40 shaping points expected below.
            for (int i = 0; i < 50; ++i)
                points.append(test::routePoint(r * 100 + i + 1, i % 5 == 0, RoutingMode::adventurous,
                    u"R%1 P%2"_s.arg(r).arg(i)));
            document.routes.append(test::route(u"Route %1"_s.arg(r), points));
        }
        QQuickWindow* window = show(document);
        QVERIFY(window);
        click(window, findShownItem(window, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(window, u"routeTabBar"_s));
        QQuickItem* firstTab = findShownItem(window, u"importTab_0"_s);
        QVERIFY(firstTab);
        QVERIFY(firstTab->width() >= 110);

        auto* routes = qvariant_cast<RouteStepViewModel*>(
            findItem(window, u"wizardRoutesStepView"_s)->property("stepModel"));
        QVERIFY(routes);
        QCOMPARE(routes->tabItems()->rowCount(), 200);
        // Selected through the model, since tab 150 starts at least 16500 pixels along the strip,
        // outside the window. The text names route and point, so R150 P0 can only come from the
        // chosen route.
        routes->setSelectedTabIndex(150);
        QTRY_COMPARE(textOf(window, u"routePointText_0_2"_s), u"R150 P0"_s);
        QCOMPARE(textOf(window, u"routePointCounts"_s), u"10 via \u00B7 40 shaping"_s);
        QCOMPARE(routes->pointTable()->routeIndex(), 150);

        // One past the last index, 199. The strip must still be shown, which tells an empty
        // selection from a page that has vanished altogether.
        routes->setSelectedTabIndex(200);
        QTRY_VERIFY(!shown(window, u"routeTabContentView"_s));
        QVERIFY(shown(window, u"routeTabBar"_s));
    }
};

QTEST_MAIN(WizardDataStepPagesTest)
#include "tst_WizardDataStepPages.moc"
