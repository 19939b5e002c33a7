/*
 * Tests the import wizard's view model along its three steps: reading a file, preparing waypoints,
 * routes and tracks, and running the import. The open panel and most imports are scripted, so a
 * test decides when they answer and can act while they are pending. Many tests are about that time
 * in between: a load or import overtaken by a newer run must leave no trace in it, and a file or a
 * lost navigator must not change the session of a running import. Loads are real and end with
 * loadFinished, so a test sets up its spy, starts the load and waits for that signal.
 */
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "platform/WorkPool.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/RouteStepViewModel.h"
#include "screens/import/SummaryStepViewModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include <memory>
#include <numeric>

using namespace wl;
using namespace Qt::StringLiterals;

// outcomeTexts_data uses the result as the type of a data column, and QTest::addColumn accepts
// just types known to the meta-type system.
Q_DECLARE_METATYPE(WizardImportResult)

namespace {

// In milliseconds, and merely an upper limit: a wait ends as soon as its signal arrives.
constexpr int loadTimeout = 20000;

// The open panel: remembers what it was asked and answers when the test says so.
struct ScriptedPanel {
    QString message;
    QStringList filters;
    std::function<void(std::optional<QUrl>)> done;
    int shown = 0;

    // The function captures this, so the object has to stay where it is for as long as the model
    // may open a panel.
    GPXImportWizardViewModel::FilePanel panel()
    {
        return [this](const QString& m, const QStringList& f, std::function<void(std::optional<QUrl>)> d) {
            message = m;
            filters = f;
            // The callback is stored and not called, so a test can start an import or destroy the
            // model before it answers. A further panel replaces the callback of the one before.
            done = std::move(d);
            ++shown;
        };
    }
};

} // namespace

// Opens once the test lets a scripted import finish.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

namespace {

// An import that reports one file, then waits at the gate and returns its result, or the
// cancelled result when it was cancelled meanwhile.
struct ScriptedImport {
    // One emission releases the imports that are waiting at that moment. An import started later
    // waits for an emission of its own, as the second one in importRunsOnceAndReportsProgress
    // does.
    Gate gate;
    int calls = 0;
    // Set just before the coroutine ends. A test can wait on it when the model has already dropped
    // the import and will not announce its end.
    bool returned = false;
    std::shared_ptr<GPXImportSession> session;
    std::optional<QUrl> volumeURL;
    bool isMTPSource = false;
    std::optional<QString> deviceSerial;
    std::optional<CancellationToken> cancellation;
    WizardImportResult result = WizardImportResult::success({ u"Ride.gpx"_s });

    // The parameters live in the coroutine's frame, so progress and cancellation are still there
    // after the wait. self is a bare pointer, however, so the ScriptedImport must not be destroyed
    // while a run still waits at its gate; a test has to open the gate before it returns.
    static QCoro::Task<WizardImportResult> run(ScriptedImport* self, std::shared_ptr<GPXImportSession> session,
        std::optional<QUrl> volumeURL, bool isMTPSource, WizardImportExecutor::ProgressSink progress,
        CancellationToken cancellation, std::optional<QString> deviceSerial)
    {
        // The arguments are noted before the coroutine first suspends. A QCoro task starts running
        // when it is called, so a test can compare them directly after startImport().
        ++self->calls;
        self->session = session;
        self->volumeURL = volumeURL;
        self->isMTPSource = isMTPSource;
        self->deviceSerial = deviceSerial;
        self->cancellation = cancellation;
        progress(WizardImportProgress { WizardImportProgress::Generating { u"Ride.gpx"_s } });
        co_await qCoro(&self->gate, &Gate::opened);
        progress(WizardImportProgress { WizardImportProgress::Complete {} });
        self->returned = true;
        // The token is looked at after the gate and not before, so a cancelled import stays
        // unfinished until the test opens it. That gives the tests a span in which an import is
        // cancelled but has not returned.
        if (cancellation.isCancelled())
            co_return WizardImportResult::cancelled({});
        // A copy: QCoro moves out of an lvalue named in co_return.
        co_return WizardImportResult(self->result);
    }

    // The runner can be called repeatedly: each call starts another coroutine, adds to calls and
    // overwrites the arguments noted by the one before.
    GPXImportWizardViewModel::ImportRunner runner()
    {
        return [this](std::shared_ptr<GPXImportSession> s, std::optional<QUrl> v, bool m,
                   WizardImportExecutor::ProgressSink p, CancellationToken c, std::optional<QString> serial) {
            return run(this, std::move(s), std::move(v), m, std::move(p), std::move(c), std::move(serial));
        };
    }
};

} // namespace

// The tests share no model. Each builds its own on m_settings, which lets it store values before
// the model exists.
class tst_GPXImportWizardViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init();
    void fromFileChoiceToPreparedSession();
    void panelCancelledChangesNothing();
    void loadsFixtures_data();
    void loadsFixtures();
    void loadFailures_data();
    void loadFailures();
    void hostileEntriesAreRefused_data();
    void hostileEntriesAreRefused();
    void loadWithoutFileDoesNothing();
    void newerLoadWins();
    void nextWaitsForTheParse();
    void readDoesNotWaitForTheSharedPool();
    void checklistHearsOfEachAnalysisOnce();
    void loadAfterResetDoesNotTouchNewSession();
    void importRunsOnceAndReportsProgress();
    void cancelledImportEndsWithItsResult();
    void closeCancelsAndStartsFresh();
    void resetDropsRunningImport();
    void importGoesToTheAcceptedNavigator();
    void importDefaults_data();
    void importDefaults();
    void rememberedDestination_data();
    void rememberedDestination();
    void beginPreparesTheRun_data();
    void beginPreparesTheRun();
    void beginShowsNothingOfThePreviousRun();
    void lostNavigatorTakesTheDestinationToTheLibrary_data();
    void lostNavigatorTakesTheDestinationToTheLibrary();
    void lostNavigatorDuringImportSwitchesWhenItEnds();
    void fileRefusedWhileImporting();
    void noImportWhileAFileLoads();
    void chosenDestinationIsWrittenAfterTheUpdate();
    void outcomeTexts_data();
    void outcomeTexts();

private:
    QString copyFixture(const QString& name);
    QUrl loadedFixture(GPXImportWizardViewModel& model);

    // Declared before m_settings and so destroyed after them: the folder has to outlast the
    // settings file kept in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Settings> m_settings;
};

void tst_GPXImportWizardViewModel::init()
{
    // The old settings write their file when they go, so they go before the folder that holds it
    // is replaced.
    m_settings.reset();
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
}

// Every fixture is copied to the same path, so a test can hold one at a time, and the source name
// it compares is "Alps Ride.gpx" whatever the fixture is called.
QString tst_GPXImportWizardViewModel::copyFixture(const QString& name)
{
    const QString path = m_folder->filePath(u"Alps Ride.gpx"_s);
    test::writeFile(path, test::readFile(test::fixturePath(u"gpx/"_s + name)));
    return path;
}

// Runs a whole load for tests that need a document but are not about loading. The file goes into
// the current session, so a caller first does whatever replaces the session, such as begin().
QUrl tst_GPXImportWizardViewModel::loadedFixture(GPXImportWizardViewModel& model)
{
    const QUrl url = QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.session()->setSourceFileURL(url);
    model.loadFile();
    // QVERIFY leaves a function with a plain return and cannot be used in one that returns a
    // value, so a failed load ends the program here.
    if (!finished.wait(loadTimeout))
        qFatal("the fixture did not load");
    return url;
}

// One complete run, from the open panel through all three steps to a finished import.
void tst_GPXImportWizardViewModel::fromFileChoiceToPreparedSession()
{
    // Both values show up later, where the file says nothing itself: the blue flag as the symbol
    // of the second waypoint, and scenic roads switched off at the first point of the second
    // route.
    m_settings->setValue(u"import.defaultSymbol"_s, u"Flag, Blue"_s);
    m_settings->setValue(u"import.defaultScenicRoads"_s, false);
    GPXImportWizardViewModel model(*m_settings);
    ScriptedPanel panel;
    model.setFilePanel(panel.panel());
    model.reset();
    model.setIsMTPSource(true);
    model.setDeviceSerial(u"3400000002"_s);
    // Fetched after reset(), which gives the model a new session. One taken earlier would no
    // longer be the one the steps fill.
    const auto session = model.session();
    session->setIsDeviceConnected(true);
    session->setIsSystemFolderAvailable(true);
    model.observeDestination();

    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
    QVERIFY(!model.canProceed());
    // goToNextStep() checks for itself whether the step may be left, so a caller that does not ask
    // canProceed() first stays where it is.
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);

    model.selectFile();
    QCOMPARE(panel.shown, 1);
    QCOMPARE(panel.message, u"Select a GPX file to import"_s);
    QCOMPARE(panel.filters, QStringList { u"GPX files (*.gpx)"_s });

    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    const QUrl url = QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s));
    // The answer alone starts the load: the URL is in the session and the analysis is running by
    // the time the callback returns, while the results arrive with loadFinished.
    panel.done(url);
    QCOMPARE(session->sourceFileURL(), std::optional<QUrl>(url));
    QVERIFY(model.isAnalysing());
    QVERIFY(!model.canProceed()); // nothing analysed yet
    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(!model.isAnalysing());

    QCOMPARE(session->analysisError(), std::nullopt);
    QVERIFY(session->analysisResult());
    QCOMPARE(session->analysisResult()->sourceFileName, u"Alps Ride.gpx"_s);
    QCOMPARE(session->analysisResult()->waypointCount, qint64(2));
    QVERIFY(session->parsedDocument());
    const GPXImportDocument& document = *session->parsedDocument();
    QCOMPARE(document.waypoints.size(), 2);
    QCOMPARE(document.routes.size(), 2);
    QCOMPARE(document.tracks.size(), 1);
    // Values the file leaves open come from the user's import defaults.
    QCOMPARE(document.waypoints.at(1).resolvedSymbol, u"Flag, Blue"_s);
    QCOMPARE(document.routes.at(0).points.at(1).isViaPoint, false);
    QVERIFY(model.canProceed());

    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::dataAndPreparation);
    // Only the waypoints page was opened: its choices must survive, the rest is filled.
    {
        // The page is gone again before the wizard moves on, so the choice can reach the next step
        // just through what writeToSession() left in the session.
        WaypointStepViewModel page(session, *m_settings);
        page.setShouldImport(page.waypoints().at(1).id, false);
        page.writeToSession();
    }
    QVERIFY(!session->routeConfiguration());
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::summaryAndExecution);

    QVERIFY(session->waypointConfiguration());
    QCOMPARE(session->waypointConfiguration()->waypoints.at(1).shouldImport, false);
    QCOMPARE(session->waypointConfiguration()->waypoints.size(), 7); // 2 standalone + 5 route points
    QVERIFY(session->routeConfiguration());
    const auto& routes = session->routeConfiguration()->routes;
    QCOMPARE(routes.size(), 2);
    // The preparation gives the routes names that differ from one another, here by a number after
    // the second one.
    QCOMPARE(routes.at(0).disambiguatedName, u"Pass Day"_s);
    QCOMPARE(routes.at(1).disambiguatedName, u"Pass Day 2"_s);
    QCOMPARE(routes.at(1).points.at(0).scenicRoads, false);
    QVERIFY(session->trackConfiguration());
    QCOMPARE(session->trackConfiguration()->tracks.size(), 1);
    QCOMPARE(session->trackConfiguration()->tracks.at(0).disambiguatedName, u"Track 1"_s);

    // Going back keeps everything.
    model.goToPreviousStep();
    QCOMPARE(model.currentStep(), WizardStep::dataAndPreparation);
    QVERIFY(session->parsedDocument());
    model.goToNextStep();

    SummaryStepViewModel summary(session);
    QCOMPARE(session->importName(), std::optional<QString>(u"Tour Alps"_s));
    QCOMPARE(summary.outputFiles().first().fileName, u"Tour Alps.gpx"_s);

    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();
    QVERIFY(model.isImporting());
    // The runner gets the very session the steps have filled, not a copy. A change made to it
    // during the import would therefore reach the import.
    QCOMPARE(import.session, session);
    QCOMPARE(import.isMTPSource, true);
    QCOMPARE(import.volumeURL, std::nullopt);
    // The import is told which navigator the user accepted.
    QCOMPARE(import.deviceSerial, std::optional<QString>(u"3400000002"_s));
    QCOMPARE(
        model.importProgress()->phase, WizardImportProgress::Phase(WizardImportProgress::Generating { u"Ride.gpx"_s }));
    // The import is still waiting at the gate, so this spy cannot have missed its end.
    QSignalSpy done(&model, &GPXImportWizardViewModel::importFinished);
    emit import.gate.opened();
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(!model.isImporting());
    QCOMPARE(model.importResult(), std::optional<WizardImportResult>(import.result));
    QCOMPARE(model.importProgress()->phase, WizardImportProgress::Phase(WizardImportProgress::Complete {}));
}

void tst_GPXImportWizardViewModel::panelCancelledChangesNothing()
{
    GPXImportWizardViewModel model(*m_settings);
    ScriptedPanel panel;
    model.setFilePanel(panel.panel());
    model.selectFile();
    panel.done(std::nullopt);
    QCOMPARE(model.session()->sourceFileURL(), std::nullopt);
    QVERIFY(!model.isAnalysing());

    // A panel that answers after the model is gone does nothing.
    auto gone = std::make_unique<GPXImportWizardViewModel>(*m_settings);
    gone->setFilePanel(panel.panel());
    gone->selectFile();
    gone.reset();
    // The callback kept by the panel outlives the model it was made for. It has to notice that and
    // must not touch the destroyed object.
    panel.done(QUrl::fromLocalFile(u"/nowhere.gpx"_s));
}

void tst_GPXImportWizardViewModel::loadsFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("waypoints"); // -1: the analysis fails
    QTest::addColumn<int>("routes");
    QTest::addColumn<int>("tracks");
    // The checklist's line about what was left out: elements where GPX does not allow them,
    // waypoints without a valid position.
    QTest::addColumn<QString>("leftOut");

    QTest::newRow("ride with every kind") << u"alps-ride~hand.gpx"_s << 2 << 2 << 1 << QString();
    // A file without content is no failure: it gives a document with zero of everything, and the
    // wizard can go on with it.
    QTest::newRow("file without content") << u"current-empty~hand.gpx"_s << 0 << 0 << 0 << QString();
    // A file that breaks off gives no document at all, not even the part in front of the cut.
    QTest::newRow("file cut off inside a waypoint") << u"current-damaged~hand.gpx"_s << -1 << 0 << 0 << QString();
    QTest::newRow("elements out of place")
        << u"out-of-place~hand.gpx"_s << 1 << 1 << 2 << u"3 elements out of place were left out"_s;
    QTest::newRow("GPX under a prefix") << u"prefixed~hand.gpx"_s << 1 << 1 << 0 << QString();
    QTest::newRow("waypoints without a valid position") << u"waypoints-without-position~hand.gpx"_s << 1 << 0 << 0
                                                        << u"4 waypoints without a valid position were left out"_s;
}

// Takes each fixture through the load and, if that succeeds, through the preparation, and compares
// the counts at each stage. A fixture expected to fail leaves the test early, once the error and
// the missing document are confirmed.
void tst_GPXImportWizardViewModel::loadsFixtures()
{
    QFETCH(QString, fixture);
    QFETCH(int, waypoints);
    QFETCH(int, routes);
    QFETCH(int, tracks);
    QFETCH(QString, leftOut);

    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    session->setSourceFileURL(QUrl::fromLocalFile(copyFixture(fixture)));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadFile();
    QVERIFY(finished.wait(loadTimeout));
    if (waypoints < 0) {
        QVERIFY(session->analysisError());
        QVERIFY2(session->analysisError()->startsWith(u"Failed to parse GPX file: "_s),
            qPrintable(*session->analysisError()));
        QVERIFY(!session->parsedDocument());
        QVERIFY(!model.canProceed());
        return;
    }
    QCOMPARE(session->analysisError(), std::nullopt);
    // Analysis and document come from two separate reads of the file, so their counts are compared
    // one by one. The first step shows the one and the next step works on the other, and the user
    // must not see them differ.
    QCOMPARE(session->analysisResult()->waypointCount, qint64(waypoints));
    QCOMPARE(session->analysisResult()->routes.size(), routes);
    QCOMPARE(session->analysisResult()->tracks.size(), tracks);
    QCOMPARE(session->parsedDocument()->waypoints.size(), waypoints);
    QCOMPARE(session->parsedDocument()->routes.size(), routes);
    QCOMPARE(session->parsedDocument()->tracks.size(), tracks);
    // The first step's checklist counts what the next step shows, and says what was left out.
    QStringList titles;
    AnalysisChecklistModel* checklist = model.analysisChecklist();
    for (int row = 0; row < checklist->rowCount(); ++row)
        titles << checklist->data(checklist->index(row), AnalysisChecklistModel::titleRole).toString();
    // A kind that occurs is listed with its number, one that does not by its bare name: 2 gives "2
    // Waypoint(s)", 0 gives "Waypoints".
    QVERIFY2(titles.contains(waypoints > 0 ? QString::number(waypoints) + u" Waypoint(s)"_s : u"Waypoints"_s),
        qPrintable(titles.join(u'|')));
    QVERIFY2(titles.contains(routes > 0 ? QString::number(routes) + u" Route(s)"_s : u"Routes"_s),
        qPrintable(titles.join(u'|')));
    QVERIFY2(titles.contains(tracks > 0 ? QString::number(tracks) + u" Track(s)"_s : u"Tracks"_s),
        qPrintable(titles.join(u'|')));
    // The filter picks out the lines about left out elements. When none is expected the list has
    // to be empty, so a notice without a reason fails the test too.
    QCOMPARE(titles.filter(u"left out"_s), leftOut.isEmpty() ? QStringList() : QStringList { leftOut });
    // value(0) gives an empty text if there are no lines, so the comparison fails cleanly where
    // at(0) would be out of range.
    QCOMPARE(model.fileContentLines().value(0), u"Waypoints: "_s + QString::number(waypoints));
    QVERIFY(model.canProceed());

    // Leaving the second step fills every configuration, even of a file without content.
    model.goToNextStep();
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::summaryAndExecution);
    QVERIFY(session->waypointConfiguration());
    QCOMPARE(session->routeConfiguration()->routes.size(), routes);
    QCOMPARE(session->trackConfiguration()->tracks.size(), tracks);
    // The waypoint configuration has an entry for each waypoint of the file and one for each route
    // point, so the expected size adds the points of all routes. The sum starts from a qsizetype
    // because std::accumulate adds in the type of its start value.
    QCOMPARE(session->waypointConfiguration()->waypoints.size(),
        waypoints + std::accumulate(session->parsedDocument()->routes.cbegin(), session->parsedDocument()->routes.cend(),
            qsizetype(0), [](qsizetype sum, const GPXImportRoute& route) { return sum + route.points.size(); }));
}

void tst_GPXImportWizardViewModel::loadFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<bool>("analysed");

    // The wpt element is never closed, so the end tag of gpx does not match it and the text is not
    // well-formed XML.
    QTest::newRow("malformed XML") << QByteArray("<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"2\"></gpx>")
                                   << u"Failed to parse GPX file: "_s << false;
    QTest::newRow("missing file") << QByteArray() << u""_s << false;
}

void tst_GPXImportWizardViewModel::loadFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, errorStart);
    QFETCH(bool, analysed);

    const QString path = m_folder->filePath(u"broken.gpx"_s);
    if (!content.isEmpty())
        test::writeFile(path, content);
    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    session->setSourceFileURL(QUrl::fromLocalFile(path));
    // Stands for what was prepared from an earlier file. It has to go as soon as a load starts,
    // not once the load succeeds, or a failed load would leave choices that belong to another
    // file.
    session->setRouteConfiguration(GPXRouteImportConfig {});
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadFile();
    QVERIFY(!session->routeConfiguration()); // cleared at the start of a load
    QVERIFY(finished.wait(loadTimeout));

    QVERIFY(session->analysisError());
    QVERIFY2(!session->analysisError()->isEmpty(), "a failure says why");
    QVERIFY2(session->analysisError()->startsWith(errorStart), qPrintable(*session->analysisError()));
    QCOMPARE(session->analysisResult().has_value(), analysed);
    QCOMPARE(session->parsedDocument().has_value(), false);
    QVERIFY(!model.isAnalysing());
    QVERIFY(!model.canProceed());
    // Called although canProceed() is false: after a failed load the wizard must stay at its first
    // step.
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
}

void tst_GPXImportWizardViewModel::hostileEntriesAreRefused_data()
{
    test::addHostileEntryRows();
}

// Neither the analysis nor the parse opens what is not a regular file: either would hold a
// thread of the pool for good.
void tst_GPXImportWizardViewModel::hostileEntriesAreRefused()
{
    QFETCH(test::HostileEntry, entry);
    const QString path = m_folder->filePath(u"x.gpx"_s);
    WL_MAKE_HOSTILE_ENTRY(entry, path);
    // Set up before the load, so that an opening during it is noticed. It may be null, when there
    // is no FIFO to watch, and the check at the end allows for that.
    const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);

    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    session->setSourceFileURL(QUrl::fromLocalFile(path));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadFile();
    QVERIFY(finished.wait(loadTimeout));
    // The message has one wording for all kinds of entry and ends with the reason for this kind.
    // It names the file without its folder.
    QCOMPARE(session->analysisError(),
        std::optional<QString>(u"The file \u201cx.gpx\u201d couldn\u2019t be read: "_s + test::hostileEntryReason(entry)));
    QVERIFY(!session->parsedDocument());
    QVERIFY(!model.canProceed());
    // The parse started beside the analysis has ended too.
    QVERIFY(wl::workPool()->waitForDone(loadTimeout));
    QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
}

void tst_GPXImportWizardViewModel::loadWithoutFileDoesNothing()
{
    GPXImportWizardViewModel model(*m_settings);
    QSignalSpy analysing(&model, &GPXImportWizardViewModel::isAnalysingChanged);
    // With no file the call has to return before it clears anything, so this configuration
    // survives. In loadFailures a load that does start removes it.
    model.session()->setRouteConfiguration(GPXRouteImportConfig {});
    model.loadFile();
    QCOMPARE(analysing.size(), 0);
    QVERIFY(model.session()->routeConfiguration());
}

void tst_GPXImportWizardViewModel::newerLoadWins()
{
    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    const QString broken = m_folder->filePath(u"broken.gpx"_s);
    test::writeFile(broken, "<gpx><unclosed></gpx>");
    session->setSourceFileURL(QUrl::fromLocalFile(broken));
    model.loadFile();
    // The user drops another file before the first one was read.
    const QUrl good = QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s));
    session->setSourceFileURL(good);
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadFile();
    QVERIFY(finished.wait(loadTimeout));
    // Let anything late of the first load arrive: it reads on the shared pool.
    test::drainSharedPool();
    // The first load was overtaken and may neither announce its end nor leave its error behind.
    // One signal and no error therefore mean that just the second file arrived, although the first
    // was malformed.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(session->analysisError(), std::nullopt);
    QVERIFY(session->parsedDocument());
    QVERIFY(model.canProceed());
}

// The analysis is published while the full read still runs: Next stays disabled until
// the document is there, so no step is prepared from a file not yet read.
void tst_GPXImportWizardViewModel::nextWaitsForTheParse()
{
    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    session->setSourceFileURL(QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s)));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    QSignalSpy proceed(&model, &GPXImportWizardViewModel::canProceedChanged);
    {
        // While held is in scope the model's own read pool makes no progress, which stretches the
        // short time between analysis and document for as long as the test needs it. The end of
        // the block lets the read go on.
        test::HeldPool held(&model.readPool());
        model.loadFile();
        QTRY_VERIFY_WITH_TIMEOUT(session->analysisResult().has_value(), loadTimeout);
        QVERIFY(model.isAnalysing());
        QVERIFY(!session->parsedDocument());
        QVERIFY(!model.canProceed());
        model.goToNextStep();
        QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
        QVERIFY(!session->waypointConfiguration());
        QVERIFY(!session->routeConfiguration());
        QVERIFY(!session->trackConfiguration());
        // Cleared while the read is still held, so a signal found below can come just from the
        // arrival of the document and not from the analysis.
        proceed.clear();
    }
    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(session->parsedDocument());
    // The window learns that Next became available.
    QVERIFY(!proceed.isEmpty());
    QVERIFY(model.canProceed());
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::dataAndPreparation);
    model.goToNextStep();
    QCOMPARE(session->routeConfiguration()->routes.size(), 2);
    QVERIFY(session->waypointConfiguration());
}

// The file is read into its document on the wizard's own thread: work of the rest of the
// application that fills the shared pool does not hold the load up.
void tst_GPXImportWizardViewModel::readDoesNotWaitForTheSharedPool()
{
    GPXImportWizardViewModel model(*m_settings);
    const auto session = model.session();
    session->setSourceFileURL(QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s)));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    // Held until the test returns, so the load has to finish while the shared pool is still
    // blocked.
    test::HeldPool held;
    model.loadFile();
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(session->analysisError(), std::nullopt);
    QVERIFY(session->parsedDocument());
    QVERIFY(model.canProceed());
}

// The first step's checklist makes its lines again once per analysis: a load gives it its
// rows when its analysis arrives, not again as its read ends.
void tst_GPXImportWizardViewModel::checklistHearsOfEachAnalysisOnce()
{
    GPXImportWizardViewModel model(*m_settings);
    AnalysisChecklistModel* checklist = model.analysisChecklist();
    model.session()->setSourceFileURL(QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s)));
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadFile();
    // Made after loadFile(), so a reset of the rows at the start of the load is not counted. The
    // one expected below is that of the analysis.
    QSignalSpy announced(checklist, &QAbstractItemModel::modelReset);
    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(model.session()->parsedDocument());
    QVERIFY(checklist->rowCount() > 0);
    QCOMPARE(announced.size(), 1);
    // A new run's session empties it.
    model.reset();
    QCOMPARE(checklist->rowCount(), 0);
}

void tst_GPXImportWizardViewModel::loadAfterResetDoesNotTouchNewSession()
{
    GPXImportWizardViewModel model(*m_settings);
    const auto old = model.session();
    old->setSourceFileURL(QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s)));
    model.loadFile();
    QVERIFY(model.isAnalysing());
    model.reset();
    // The analysing state ends with reset() itself and does not wait for the reader of the old
    // file to finish.
    QVERIFY(!model.isAnalysing());
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    // Nothing but a wait can show that a signal does not come, so this test takes the full 1500 ms
    // whenever it passes.
    QVERIFY(!finished.wait(1500));
    QCOMPARE(model.session()->analysisResult(), std::nullopt);
    QVERIFY(!model.session()->parsedDocument());
    QVERIFY(!model.isAnalysing());
}

void tst_GPXImportWizardViewModel::importRunsOnceAndReportsProgress()
{
    GPXImportWizardViewModel model(*m_settings);
    const QUrl volume = QUrl::fromLocalFile(m_folder->path());
    model.setVolumeURL(volume);
    ScriptedImport import;
    import.result = WizardImportResult::partialSuccess({ u"a.gpx"_s }, { { u"b.gpi"_s, u"Disk full"_s } });
    model.setImportRunner(import.runner());
    model.startImport();
    // The first import is still waiting at the gate, so this second start has to be ignored and
    // the runner called no more than once.
    model.startImport();
    QCOMPARE(import.calls, 1);
    QCOMPARE(import.volumeURL, std::optional<QUrl>(volume));
    QCOMPARE(import.isMTPSource, false);
    QVERIFY(model.isImporting());
    // The two differ after a cancel: hasImportTask() turns false at once, while isImporting()
    // lasts until the runner has returned. cancelledImportEndsWithItsResult shows them apart.
    QVERIFY(model.hasImportTask());

    QSignalSpy done(&model, &GPXImportWizardViewModel::importFinished);
    emit import.gate.opened();
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(model.importResult(), std::optional<WizardImportResult>(import.result));
    QVERIFY(!model.isImporting());

    // Retry from the result screen starts a fresh import.
    model.startImport();
    QCOMPARE(import.calls, 2);
    // A new start drops the old result immediately, so the outcome of the first import is not
    // shown while the second is running.
    QCOMPARE(model.importResult(), std::nullopt);
    emit import.gate.opened();
    QTRY_COMPARE(done.size(), 2);
}

void tst_GPXImportWizardViewModel::cancelledImportEndsWithItsResult()
{
    GPXImportWizardViewModel model(*m_settings);
    model.cancelImport(); // nothing held: nothing happens
    QVERIFY(!model.isImporting());

    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();
    // Cancelling sets the token and gives up the task, but does not stop the coroutine. The import
    // stays open until the runner comes back with a result of its own.
    model.cancelImport();
    QVERIFY(import.cancellation->isCancelled());
    QVERIFY(!model.hasImportTask());
    QVERIFY(model.isImporting()); // until the executor returns
    emit import.gate.opened();
    QTRY_VERIFY(!model.isImporting());
    // The scripted result is still a success. That the model shows "cancelled" comes from the
    // value the runner returned after it had read the token.
    QCOMPARE(model.importResult(), std::optional<WizardImportResult>(WizardImportResult::cancelled({})));
}

void tst_GPXImportWizardViewModel::closeCancelsAndStartsFresh()
{
    GPXImportWizardViewModel model(*m_settings);
    const auto old = model.session();
    const QString leftover = m_folder->filePath(u"leftover.gpx"_s);
    test::writeFile(leftover, "x");
    // close() deletes the files a session lists here and then empties the list. The file is really
    // written above, as otherwise its absence afterwards would prove nothing.
    old->setTemporaryFileURLs({ QUrl::fromLocalFile(leftover) });
    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();

    model.close();
    QVERIFY(import.cancellation->isCancelled());
    QVERIFY(model.shouldClose());
    // The model moves on to a new session at once, while the running import keeps the old one
    // alive through its own shared pointer.
    QVERIFY(model.session() != old);
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(old->temporaryFileURLs().isEmpty());
    // The cancelled import still ends with its own result in this run.
    QVERIFY(model.isImporting());
    emit import.gate.opened();
    QTRY_VERIFY(!model.isImporting());
    QCOMPARE(model.importResult(), std::optional<WizardImportResult>(WizardImportResult::cancelled({})));

    const auto afterFirst = model.session();
    // Without an import running, close() replaces the session just the same. The request to close
    // stays set until reset() clears it, so the window can be opened again.
    model.close();
    QVERIFY(model.shouldClose());
    QVERIFY(model.session() != afterFirst);

    model.reset();
    QVERIFY(!model.shouldClose());
    QCOMPARE(model.importResult(), std::nullopt);
    QCOMPARE(model.importProgress(), std::nullopt);
    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
}

void tst_GPXImportWizardViewModel::resetDropsRunningImport()
{
    GPXImportWizardViewModel model(*m_settings);
    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();
    model.close();
    // Opened again before the cancelled import returned.
    model.reset();
    // The model has let go of the old import, although its coroutine is still waiting at the gate.
    QVERIFY(!model.isImporting());
    emit import.gate.opened();
    // Let the old import return; nothing of it may land in the new run.
    QTRY_VERIFY(import.returned);
    QCOMPARE(model.importResult(), std::nullopt);
    QCOMPARE(model.importProgress(), std::nullopt);
    QVERIFY(!model.isImporting());
}

// Two navigators attached: the import goes to the one the user accepted, not to the first
// one a scan finds.
void tst_GPXImportWizardViewModel::importGoesToTheAcceptedNavigator()
{
    // The fixture's own runner takes the place of the scripted one here, so files really travel to
    // one of two simulated navigators.
    test::ImportFixture f;
    f.addSecondNavigator(u"3400000002"_s, u"second"_s);
    f.device.navigator.activate();
    GPXImportWizardViewModel model(*m_settings);
    model.setImportRunner(f.importRunner());
    model.reset();
    // Filled directly, without going through the steps. This has to come after reset(), which
    // would replace the session and lose the content.
    test::ImportFixture::fill(*model.session(), ImportDestination::device, false);
    model.setIsMTPSource(true);
    model.setDeviceSerial(u"3400000002"_s);
    QSignalSpy done(&model, &GPXImportWizardViewModel::importFinished);
    model.startImport();
    QVERIFY(done.wait(loadTimeout));
    QCOMPARE(test::ImportFixture::describe(*model.importResult()), u"success: Alps.gpx | Alps.gpi"_s);
    QCOMPARE(f.device.deviceFolder(u"GPX"_s, u"second"_s), QStringList { u"Alps.gpx"_s });
    // Both folders are compared: the file must have reached the second navigator and must not have
    // gone to the first as well.
    QCOMPARE(f.device.deviceFolder(u"GPX"_s), QStringList());
}

void tst_GPXImportWizardViewModel::importDefaults_data()
{
    QTest::addColumn<QVariant>("routingMode"); // invalid: absent
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<int>("expectedMode");
    QTest::addColumn<int>("expectedLevel");

    const QVariant absent;
    QTest::newRow("absent") << absent << absent << int(RoutingMode::adventurous) << 2;
    // Levels are not just clamped at the ends of a range: 1 is expected as 0. The rows below add
    // that a negative level gives 0 and that 4 and 9 both give 3.
    QTest::newRow("shorter distance, level 1") << QVariant(1) << QVariant(1) << int(RoutingMode::shorterDistance) << 0;
    QTest::newRow("no such raw value, level 0") << QVariant(2) << QVariant(0) << int(RoutingMode::adventurous) << 0;
    QTest::newRow("direct, negative level") << QVariant(4) << QVariant(-7) << int(RoutingMode::direct) << 0;
    QTest::newRow("faster time, level 9") << QVariant(0) << QVariant(9) << int(RoutingMode::fasterTime) << 3;
    QTest::newRow("raw value past a byte") << QVariant(263) << QVariant(4) << int(RoutingMode::adventurous) << 3;
    // The lower 32 bits of this number are zero, so a cast to int would turn it into 0 and read as
    // faster time. The expected adventurous mode shows that the range is checked on the full 64
    // bits.
    QTest::newRow("lowest 64-bit numbers")
        << QVariant(qint64(std::numeric_limits<qint64>::min())) << QVariant(qint64(std::numeric_limits<qint64>::min()))
        << int(RoutingMode::adventurous) << 0;
}

void tst_GPXImportWizardViewModel::importDefaults()
{
    QFETCH(QVariant, routingMode);
    QFETCH(QVariant, level);
    QFETCH(int, expectedMode);
    QFETCH(int, expectedLevel);

    if (routingMode.isValid())
        m_settings->setValue(u"import.defaultRoutingMode"_s, routingMode);
    if (level.isValid())
        m_settings->setValue(u"import.defaultAdventurousLevel"_s, level);
    QCOMPARE(int(GPXImportWizardViewModel::defaultRoutingMode(*m_settings)), expectedMode);
    QCOMPARE(int(GPXImportWizardViewModel::defaultAdventurousLevel(*m_settings)), expectedLevel);

    // A stored false has to be told from a missing value: the two options that are not stored come
    // out as true, this one as false.
    m_settings->setValue(u"import.defaultPopularPaths"_s, false);
    const ImportDefaults defaults = GPXImportWizardViewModel::importDefaults(*m_settings);
    QCOMPARE(defaults.waypointSymbol, u"Waypoint"_s);
    QCOMPARE(defaults.scenicRoads, true);
    QCOMPARE(defaults.popularPaths, false);
    QCOMPARE(defaults.hillsAndCurves, true);
    QCOMPARE(defaults.transportationMode, GPXTransportationMode::motorcycling);
}

void tst_GPXImportWizardViewModel::rememberedDestination_data()
{
    QTest::addColumn<QString>("stored"); // empty: absent
    QTest::addColumn<bool>("library");

    QTest::newRow("absent") << u""_s << false;
    QTest::newRow("library") << u"library"_s << true;
    QTest::newRow("device") << u"device"_s << false;
    // The stored word is compared with its case, so "Library" is not recognised and the run starts
    // with the device.
    QTest::newRow("other text") << u"Library"_s << false;
}

void tst_GPXImportWizardViewModel::rememberedDestination()
{
    QFETCH(QString, stored);
    QFETCH(bool, library);
    const ImportDestination expected = library ? ImportDestination::library : ImportDestination::device;

    if (!stored.isEmpty())
        m_settings->setValue(u"gpxImportLastDestination"_s, stored);
    GPXImportWizardViewModel model(*m_settings);
    model.reset();
    // Observing belongs to the session of the moment, so it comes after reset(). In the other
    // order the new session would not be watched.
    model.observeDestination();
    QCOMPARE(model.session()->importDestination(), expected);
    // The value chosen when subscribing is not written back.
    QCOMPARE(m_settings->contains(u"gpxImportLastDestination"_s), !stored.isEmpty());

    // The opposite of the starting value, so that setting it is a real change the observer has to
    // write down.
    const ImportDestination other
        = expected == ImportDestination::library ? ImportDestination::device : ImportDestination::library;
    model.session()->setImportDestination(other);
    QCOMPARE(model.lastDestination(), other == ImportDestination::library ? u"library"_s : u"device"_s);

    // A new run stops remembering until it observes again.
    model.reset();
    model.session()->setImportDestination(expected);
    QCOMPARE(model.lastDestination(), other == ImportDestination::library ? u"library"_s : u"device"_s);
}

namespace {

// A navigator mounted as a volume has a URL but no serial, a system folder but no SD card, and one
// waypoint already on it. mtpNavigator() is the opposite in each of these, so a field that begin()
// mixed up or left over would show.
WizardDeviceContext volumeNavigator(const QString& volume)
{
    WizardDeviceContext context;
    context.identity
        = GarminDeviceIdentity { u"3400000001"_s, u"zūmo XT2"_s, u"zumo XT2"_s, GarminDeviceType::zumoXT2, {} };
    context.capabilities = GPXImportDeviceCapabilities::forDeviceType(GarminDeviceType::zumoXT2);
    context.isSystemFolderAvailable = true;
    context.volumeURL = QUrl::fromLocalFile(volume);
    context.existingWaypoints = { { u"Furka"_s, 46.5, 8.4 } };
    return context;
}

// A navigator reached over MTP is known by its serial and has no volume URL. The serial is the
// same as the one in its identity.
WizardDeviceContext mtpNavigator()
{
    WizardDeviceContext context;
    context.identity = GarminDeviceIdentity { u"3400000002"_s, u"zūmo XT3"_s, {}, GarminDeviceType::zumoXT3, {} };
    context.capabilities = GPXImportDeviceCapabilities::forDeviceType(GarminDeviceType::zumoXT3);
    context.isSDCardAvailable = true;
    context.serial = u"3400000002"_s;
    return context;
}

} // namespace

void tst_GPXImportWizardViewModel::beginPreparesTheRun_data()
{
    QTest::addColumn<QString>("source"); // "volume", "mtp" or "none"
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("modelName");

    // A navigator is present, yet the remembered library wins as destination. The model name still
    // comes from the navigator.
    QTest::newRow("volume, remembered library") << u"volume"_s << u"library"_s << u"library"_s << u"zūmo XT2"_s;
    QTest::newRow("mtp, nothing remembered") << u"mtp"_s << u""_s << u"device"_s << u"zūmo XT3"_s;
    // Without a navigator the library is the only destination, whatever was remembered.
    QTest::newRow("no navigator") << u"none"_s << u"device"_s << u"library"_s << u""_s;
}

void tst_GPXImportWizardViewModel::beginPreparesTheRun()
{
    QFETCH(QString, source);
    QFETCH(QString, remembered);
    QFETCH(QString, destination);
    QFETCH(QString, modelName);
    if (!remembered.isEmpty())
        m_settings->setValue(u"gpxImportLastDestination"_s, remembered);

    GPXImportWizardViewModel model(*m_settings);
    // Made before begin(), since the signal it waits for is sent during that call.
    QSignalSpy device(&model, &GPXImportWizardViewModel::deviceChanged);
    std::optional<WizardDeviceContext> context;
    if (source == u"volume"_s)
        context = volumeNavigator(m_folder->path());
    else if (source == u"mtp"_s)
        context = mtpNavigator();
    model.begin(context);

    const auto& session = *model.session();
    QVERIFY(!device.isEmpty());
    QCOMPARE(model.destination(), destination);
    QCOMPARE(model.deviceModelName(), modelName);
    QCOMPARE(model.isDeviceConnected(), context.has_value());
    QCOMPARE(session.isDeviceConnected(), context.has_value());
    QCOMPARE(model.isMTPSource(), source == u"mtp"_s);
    QCOMPARE(model.volumeURL(), context ? context->volumeURL : std::nullopt);
    QCOMPARE(model.deviceSerial(), context ? context->serial : std::nullopt);
    QCOMPARE(session.deviceIdentity(), context ? context->identity : std::nullopt);
    QCOMPARE(session.deviceCapabilities(), context ? context->capabilities : std::nullopt);
    QCOMPARE(session.isSDCardAvailable(), source == u"mtp"_s);
    QCOMPARE(session.isSystemFolderAvailable(), source == u"volume"_s);
    QCOMPARE(session.existingDeviceWaypoints().size(), source == u"volume"_s ? 1 : 0);

    // With a navigator the rider's choice is remembered for the next run; without, not.
    model.chooseDestination(destination == u"library"_s ? u"device"_s : u"library"_s);
    // chooseDestination() takes effect from the event loop and not within the call, so the events
    // are run before the destination is read.
    QCoreApplication::processEvents();
    if (context) {
        QVERIFY(model.destination() != destination);
        QCOMPARE(model.lastDestination(), model.destination());
    } else {
        QCOMPARE(model.destination(), u"library"_s); // "device" cannot be chosen
        // The setting still holds what was stored at the start. Neither the turn to the library
        // for want of a navigator nor the refused choice may overwrite what the rider chose
        // earlier.
        QCOMPARE(m_settings->string(u"gpxImportLastDestination"_s), std::optional<QString>(remembered));
    }
}

// The window is reopened after a run that was closed in the middle of its import: it starts
// at the first step, with a fresh session and nothing of the old run's progress or result.
void tst_GPXImportWizardViewModel::beginShowsNothingOfThePreviousRun()
{
    GPXImportWizardViewModel model(*m_settings);
    model.begin(volumeNavigator(m_folder->path()));
    loadedFixture(model);
    // The wizard is taken to its last step first, so that starting at the first step later on is a
    // real return.
    model.goToNextStep();
    model.goToNextStep();
    QCOMPARE(model.currentStep(), WizardStep::summaryAndExecution);
    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();
    model.close();
    const auto closed = model.session();

    // begin() drops the old run by itself, without a call of reset() before it. No navigator is
    // given this time, so identity and model name of the first run have to be gone too.
    model.begin(std::nullopt);
    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
    QVERIFY(model.session() != closed);
    QVERIFY(!model.shouldClose());
    QVERIFY(!model.isImporting());
    QVERIFY(model.sourceFileName().isEmpty());
    QVERIFY(model.fileContentLines().isEmpty());
    QVERIFY(!model.session()->deviceIdentity());
    QVERIFY(model.deviceModelName().isEmpty());
    emit import.gate.opened();
    QTRY_VERIFY(import.returned);
    // The coroutine has returned, but what follows in the model may still be queued. The events
    // are run so that a late result would show up in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(model.importResult(), std::nullopt);
    QCOMPARE(model.importProgress(), std::nullopt);
    QVERIFY(model.importResultTitle().isEmpty());
}

void tst_GPXImportWizardViewModel::lostNavigatorTakesTheDestinationToTheLibrary_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("noticed");

    QTest::newRow("device") << u"device"_s << true;
    // Nothing changes for the rider: no notice.
    QTest::newRow("library") << u"library"_s << false;
}

void tst_GPXImportWizardViewModel::lostNavigatorTakesTheDestinationToTheLibrary()
{
    QFETCH(QString, chosen);
    QFETCH(bool, noticed);
    m_settings->setValue(u"gpxImportLastDestination"_s, chosen);
    GPXImportWizardViewModel model(*m_settings);
    model.begin(mtpNavigator());
    QCOMPARE(model.destination(), chosen);
    // Made after begin(), so that it counts just the changes caused by the loss of the navigator.
    QSignalSpy notice(&model, &GPXImportWizardViewModel::deviceDisconnectedNoticeChanged);

    model.deviceDisconnected();
    QCOMPARE(model.destination(), u"library"_s);
    QVERIFY(!model.isDeviceConnected());
    QCOMPARE(model.deviceDisconnectedNotice(), noticed);
    QCOMPARE(notice.size(), noticed ? 1 : 0);
    // The navigator left; the rider did not choose the library.
    QCOMPARE(model.lastDestination(), chosen);
    model.deviceDisconnected(); // already gone: nothing more
    QCOMPARE(notice.size(), noticed ? 1 : 0);
    // The device cannot be chosen again in this run.
    model.chooseDestination(u"device"_s);
    QCoreApplication::processEvents();
    QCOMPARE(model.destination(), u"library"_s);

    // A new run clears the notice.
    model.begin(mtpNavigator());
    QVERIFY(!model.deviceDisconnectedNotice());
    // The remembered choice applies again, so the switch to the library lasted for the one run in
    // which the navigator was lost.
    QCOMPARE(model.destination(), chosen);
}

void tst_GPXImportWizardViewModel::lostNavigatorDuringImportSwitchesWhenItEnds()
{
    GPXImportWizardViewModel model(*m_settings);
    model.begin(mtpNavigator());
    ScriptedImport import;
    import.result = WizardImportResult::failure(u"Transfer failed: the device is gone"_s);
    model.setImportRunner(import.runner());
    model.startImport();

    model.deviceDisconnected();
    // The running import's session is not changed under it.
    QCOMPARE(model.destination(), u"device"_s);
    QVERIFY(!model.deviceDisconnectedNotice());
    // The lost connection is reported at once. Just the destination and the notice wait, because
    // the destination is part of the session the import is working on.
    QVERIFY(!model.isDeviceConnected());

    emit import.gate.opened();
    QTRY_VERIFY(!model.isImporting());
    QCOMPARE(model.importResultTitle(), u"Import failed"_s);
    // By the time the import counts as ended, the switch that was put off has been made: the retry
    // a rider may start from the result screen goes to the library.
    QCOMPARE(model.destination(), u"library"_s);
    QVERIFY(model.deviceDisconnectedNotice());
}

// A file arriving while an import runs never reaches the running session.
void tst_GPXImportWizardViewModel::fileRefusedWhileImporting()
{
    GPXImportWizardViewModel model(*m_settings);
    ScriptedPanel panel;
    model.setFilePanel(panel.panel());
    model.begin(std::nullopt);
    const QUrl first = loadedFixture(model);
    model.goToNextStep();
    model.goToNextStep();
    model.selectFile(); // the panel opens before the import starts ...
    QCOMPARE(panel.shown, 1);
    ScriptedImport import;
    model.setImportRunner(import.runner());
    model.startImport();
    const auto session = model.session();
    // The two steps forward have prepared this configuration. It has to exist here, or the later
    // check that it survived would mean nothing.
    QVERIFY(session->routeConfiguration());

    // ... and answers while it runs.
    const QUrl other = QUrl::fromLocalFile(m_folder->filePath(u"Other.gpx"_s));
    // The import started after the panel was opened, so whether a file may be taken has to be
    // decided when the answer comes, not when the panel is shown.
    panel.done(other);
    QCOMPARE(model.fileRefusalMessage(), GPXImportWizardViewModel::fileRefusedWhileImportingText());
    // Dismissed first, so the message found after the drop must be a new one.
    model.dismissFileRefusal();
    model.loadDroppedFile(other);
    QCOMPARE(model.fileRefusalMessage(), GPXImportWizardViewModel::fileRefusedWhileImportingText());
    // While an import runs no panel is opened at all: shown stays at 1.
    model.selectFile();
    QCOMPARE(panel.shown, 1);
    session->setSourceFileURL(other); // a screen that writes the file first
    model.loadFile();
    QVERIFY(!model.isAnalysing());
    // loadFile() has to refuse before it clears the configurations, which it does at the start of
    // a load, so the prepared ones are still there.
    QVERIFY(session->routeConfiguration());
    QVERIFY(session->parsedDocument());
    QCOMPARE(model.currentStep(), WizardStep::summaryAndExecution);
    QCOMPARE(import.session, session);

    emit import.gate.opened();
    QTRY_VERIFY(!model.isImporting());
    // Once the import has ended, a file is taken again and the message goes.
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadDroppedFile(first);
    // The message goes as the new file is accepted, not once its load has ended. The new file also
    // takes the wizard back to its first step.
    QVERIFY(model.fileRefusalMessage().isEmpty());
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(model.currentStep(), WizardStep::fileAndCheck);
    QVERIFY(model.canProceed());
}

void tst_GPXImportWizardViewModel::noImportWhileAFileLoads()
{
    GPXImportWizardViewModel model(*m_settings);
    ScriptedImport import;
    model.setImportRunner(import.runner());
    // True even for a model without a file: what prevents a start in this test is a running load
    // or a running import, not an empty session.
    QVERIFY(model.canStartImport());
    QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
    model.loadDroppedFile(QUrl::fromLocalFile(copyFixture(u"alps-ride~hand.gpx"_s)));
    QVERIFY(model.isAnalysing());
    QVERIFY(!model.canStartImport());
    // startImport() applies the same condition itself, so a key press that arrives during the load
    // does not reach the runner.
    model.startImport();
    QCOMPARE(import.calls, 0);
    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(model.canStartImport());

    model.startImport();
    QVERIFY(!model.canStartImport());
    model.startImport(); // Return pressed again
    QCOMPARE(import.calls, 1);
    emit import.gate.opened();
    // Once the import has ended a start is possible again, which a retry from the result screen
    // relies on.
    QTRY_VERIFY(model.canStartImport());
}

void tst_GPXImportWizardViewModel::chosenDestinationIsWrittenAfterTheUpdate()
{
    GPXImportWizardViewModel model(*m_settings);
    model.begin(mtpNavigator());
    QCOMPARE(model.destination(), u"device"_s);
    QSignalSpy changed(&model, &GPXImportWizardViewModel::destinationChanged);
    model.chooseDestination(u"library"_s);
    // Directly after the call neither the destination nor the signal has changed. The choice is
    // carried out later, from the event loop.
    QCOMPARE(model.destination(), u"device"_s);
    QCOMPARE(changed.size(), 0);
    QTRY_COMPARE(model.destination(), u"library"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.lastDestination(), u"library"_s);

    // A choice made just before the run ended does not reach the next run.
    model.chooseDestination(u"device"_s);
    model.close();
    model.begin(mtpNavigator());
    // The library chosen above is remembered, so the new run starts with it. A late "device" from
    // the closed run would show as a change against this value.
    const QString started = model.destination();
    QCoreApplication::processEvents();
    QCOMPARE(model.destination(), started);
    // A word that names no destination is ignored and leaves the current one in place.
    model.chooseDestination(u"elsewhere"_s);
    QCoreApplication::processEvents();
    QCOMPARE(model.destination(), started);
}

void tst_GPXImportWizardViewModel::outcomeTexts_data()
{
    QTest::addColumn<WizardImportResult>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("success") << WizardImportResult::success({ u"GPX/Ride.gpx"_s }) << u"Import complete"_s
                             << QStringList { u"Delivered: GPX/Ride.gpx"_s };
    WizardImportResult partial = WizardImportResult::partialSuccess(
        { u"Ride.gpx"_s }, { { u"Ride.trip"_s, u"Disk full"_s } });
    // partialSuccess() takes the delivered and the failed files; those the import never reached
    // are added to the outcome afterwards. They are shown among the failed files, with a reason of
    // their own: Ride.gpi was not tried after Ride.trip had failed.
    std::get<WizardImportResult::PartialSuccess>(partial.outcome).notDelivered = { u"Ride.gpi"_s };
    QTest::newRow("partial") << partial << u"Import partially completed"_s
                             << QStringList { u"Delivered: Ride.gpx"_s, u"Failed: Ride.trip (Disk full)"_s,
                                    u"Failed: Ride.gpi (Not transferred: the import stopped at the failure above.)"_s };
    QTest::newRow("cancelled") << WizardImportResult::cancelled({}) << u"Import cancelled"_s << QStringList {};
    QTest::newRow("failure") << WizardImportResult::failure(u"File generation failed: no space"_s)
                             << u"Import failed"_s << QStringList { u"File generation failed: no space"_s };
}

void tst_GPXImportWizardViewModel::outcomeTexts()
{
    QFETCH(WizardImportResult, result);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    GPXImportWizardViewModel model(*m_settings);
    ScriptedImport import;
    import.result = result;
    model.setImportRunner(import.runner());
    model.startImport();
    // Read while the import waits at the gate, after it has reported the file it is working on.
    QCOMPARE(model.importProgressText(), u"Generating Ride.gpx…"_s);
    emit import.gate.opened();
    QTRY_VERIFY(!model.isImporting());
    QCOMPARE(model.importResultTitle(), title);
    // Collects what a result screen can show, in a fixed order: delivered files, failed files with
    // their reason, then the error of the import as a whole. A failure gives just the last of
    // these, and a cancelled import without files gives no line.
    QStringList shown;
    for (const QString& file : model.transferredFiles())
        shown.append(u"Delivered: "_s + file);
    for (const QVariant& failed : model.failedFiles())
        shown.append(u"Failed: %1 (%2)"_s.arg(failed.toMap().value(u"name"_s).toString(),
            failed.toMap().value(u"error"_s).toString()));
    if (!model.importResultError().isEmpty())
        shown.append(model.importResultError());
    QCOMPARE(shown, lines);
}

WL_TEST_MAIN(tst_GPXImportWizardViewModel)
#include "tst_GPXImportWizardViewModel.moc"
