// The wizard's first and last steps through its model: the file step's display, checklist
// and reference-data warning; the summary's list of files against what an import really
// writes (library, mounted volume, navigator over MTP); the progress and result texts;
// Retry after a partial failure; cancelling during the delivery.
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/SummaryStepViewModel.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::ImportFixture;

namespace {

// In milliseconds, and an upper bound: a wait returns as soon as its signal arrives, so only a
// test that hangs spends the whole time.
constexpr int timeout = 30000;

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    // Hidden entries are included so that files below names beginning with a dot, such as .System,
    // are found. Folders themselves are not listed, so an empty folder leaves no trace and a
    // missing one gives an empty list. The sort makes comparisons independent of the order in
    // which the file system returns entries.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

// Opens when a test lets a scripted import end.
class OutcomeGate : public QObject {
    Q_OBJECT
signals:
    // reportAndWait() and waitThenReturn() suspend on this signal. It must be emitted after
    // startImport() has brought the runner to its wait, because an emission that nobody awaits is
    // lost and the import would then stay suspended.
    void opened();
};

// Two kinds of import drive the model here. Tests with an ImportFixture run the real delivery
// against a simulated navigator, a volume or the library, and compare files on disk. The others
// set a runner that returns a scripted WizardImportResult, so that the texts and the retry
// bookkeeping can be checked without any delivery.
class tst_WizardImportOutcome : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // The models of the tests are built over this object. They are locals of the test functions,
    // so they are gone before cleanup() resets it.
    std::unique_ptr<Settings> m_settings;

    // The wizard's model, its imports carried out by the fixture's executor.
    std::unique_ptr<GPXImportWizardViewModel> wizardOver(ImportFixture& f)
    {
        // The model is returned without begin() having been called: the caller picks the device
        // context first and then fills the session. Callers declare the fixture before the model,
        // so the model is destroyed first and its runner does not outlive the fixture.
        auto model = std::make_unique<GPXImportWizardViewModel>(*m_settings);
        model->setImportRunner(f.importRunner());
        return model;
    }

    // A run over MTP of the fixture's waypoints, route as a trip and track, onto a navigator
    // that refuses trip files.
    std::unique_ptr<GPXImportWizardViewModel> tripsRefusedOverMTP(ImportFixture& f)
    {
        // The delivery goes GPX file, trip, POI file. With trips refused, Alps.gpx arrives, the
        // trip fails and Alps.gpi is not attempted, which gives a partial success with one file
        // delivered and two outstanding. The tests of Retry start from exactly this state.
        auto& navigator = f.device.navigator;
        navigator.addFolder(u".System/Trips"_s);
        navigator.setFaults(QJsonObject { { u"uploadFails"_s, QJsonArray { u"*.trip"_s } } });
        navigator.activate();
        f.storeDeviceData(GarminDeviceType::zumoXT2);
        auto model = wizardOver(f);
        WizardDeviceContext context;
        context.identity = GarminDeviceIdentity { ImportFixture::kDeviceId, u"zumo"_s, {}, GarminDeviceType::zumoXT2, {} };
        context.isSystemFolderAvailable = true;
        context.serial = ImportFixture::kDeviceId;
        model->begin(context);
        // Filled after begin(), on the session the model then holds. The last argument asks for
        // the route as a trip; without a trip there would be nothing for the fault to refuse.
        ImportFixture::fill(*model->session(), ImportDestination::device, true);
        return model;
    }

    // Runs one import to its end and returns false only if importFinished does not come within the
    // timeout. The spy has to exist before startImport(): a runner like returnAtOnce() can finish
    // inside that call, and wait() alone would then miss a signal that has already been sent.
    static bool runImport(GPXImportWizardViewModel& model)
    {
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        model.startImport();
        // An import that does not suspend has ended already.
        return !finished.isEmpty() || finished.wait(timeout);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls this before every test function and again before every data row, so no row
    // sees settings saved by another. The folder is made first because the settings file lies in
    // it.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    }
    void cleanup()
    {
        // The settings write their file when they go, so they go before the folder that holds it.
        m_settings.reset();
        m_folder.reset();
    }

    // ---- The file step ----

    void fileDisplayFollowsTheLoad_data()
    {
        // The error column is compared for emptiness only. The "?" therefore means that some error
        // text is expected, not that the text is a question mark.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("error");
        QTest::newRow("analysed") << test::readFile(test::fixturePath(u"import/alpine-tour~hand.gpx"_s))
                                  << u"analysed"_s << QString();
        QTest::newRow("not XML") << QByteArray("<gpx><wpt") << u"failed"_s << u"?"_s;
    }

    void fileDisplayFollowsTheLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, display);
        QFETCH(QString, error);
        GPXImportWizardViewModel model(*m_settings);
        // Before a file is chosen the step shows the selection. The display then has to pass
        // through "analysing" and end in the state the row names.
        QCOMPARE(model.fileDisplay(), u"selection"_s);
        const QString file = m_folder->filePath(u"Alpine Tour.gpx"_s);
        test::writeFile(file, content);
        model.session()->setSourceFileURL(QUrl::fromLocalFile(file));
        // The spy is set up before the load starts. The state right after loadFile() must already
        // be "analysing", while the outcome arrives later, through the event loop that wait()
        // runs.
        QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
        model.loadFile();
        QCOMPARE(model.fileDisplay(), u"analysing"_s);
        QCOMPARE(model.sourceFileName(), u"Alpine Tour.gpx"_s);
        QVERIFY(finished.wait(timeout));
        QCOMPARE(model.fileDisplay(), display);
        QCOMPARE(model.analysisErrorText().isEmpty(), error.isEmpty());
        if (display == u"analysed"_s) {
            QCOMPARE(model.analysedFileName(), u"Alpine Tour.gpx"_s);
            // One checklist row per hint, in order, with its state's icon and colour.
            const AnalysisChecklistModel* checklist = model.analysisChecklist();
            const QList<AnalysisHint>& hints = model.session()->analysisResult()->hints;
            QCOMPARE(checklist->rowCount(), hints.size());
            QVERIFY(!hints.isEmpty());
            // Values are looked up by role name, the way a view binds to them. A name the model
            // does not offer makes key() return 0, which is Qt::DisplayRole, so a renamed role
            // shows up here as a wrong value rather than as a missing one.
            const QHash<int, QByteArray> roles = checklist->roleNames();
            auto role = [&](const QModelIndex& row, const QByteArray& name) {
                return checklist->data(row, roles.key(name)).toString();
            };
            for (qsizetype i = 0; i < hints.size(); ++i) {
                const AnalysisHint& hint = hints.at(i);
                const QModelIndex row = checklist->index(int(i));
                QCOMPARE(role(row, "title"), hint.key.displayText());
                // A hint without a detail has to read as an empty string, so that a row can be
                // shown without a special case.
                QCOMPARE(role(row, "detail"), hint.detail.value_or(QString()));
                // Two states have an icon of their own, and whatever else a hint can report falls
                // to the warning triangle. The colour below is chosen by the same rule: green,
                // red, otherwise yellow.
                const QString icon = hint.state == AnalysisHint::State::found ? u"checkmark.circle.fill"_s
                    : hint.state == AnalysisHint::State::notFound             ? u"xmark.circle.fill"_s
                                                                              : u"exclamationmark.triangle.fill"_s;
                const QString colour = hint.state == AnalysisHint::State::found ? u"green"_s
                    : hint.state == AnalysisHint::State::notFound               ? u"red"_s
                                                                                : u"yellow"_s;
                QCOMPARE(role(row, "iconName"), icon);
                QCOMPARE(role(row, "iconColor"), colour);
            }
            QVERIFY(model.canProceed());
        }
    }

    // A large file is read in pieces: what a piecewise read gives equals the whole read.
    void aReadFailureIsAFailureNotAShortDocument()
    {
        GPXImportWizardViewModel model(*m_settings);
        // A folder named like a GPX file: it opens, but cannot be read.
        const QString path = m_folder->filePath(u"folder.gpx"_s);
        // The failure has to come through loadFinished like a success does. If the unreadable path
        // merely gave empty content or no signal, either the wait or the display check below would
        // fail.
        QVERIFY(QDir().mkpath(path));
        model.session()->setSourceFileURL(QUrl::fromLocalFile(path));
        QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
        model.loadFile();
        QVERIFY(finished.wait(timeout));
        QCOMPARE(model.fileDisplay(), u"failed"_s);
        QVERIFY(!model.canProceed());
    }

    void droppedFilesMustBeGPX_data()
    {
        // Each row writes the same valid GPX content, so the name alone decides. The extension is
        // compared without regard to case, and a file called just "gpx" has no extension and is
        // refused.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("gpx") << u"Ride.gpx"_s << true;
        QTest::newRow("GPX in capitals") << u"Ride.GPX"_s << true;
        QTest::newRow("kml") << u"Ride.kml"_s << false;
        QTest::newRow("no extension") << u"gpx"_s << false;
    }

    void droppedFilesMustBeGPX()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        GPXImportWizardViewModel model(*m_settings);
        const QString file = m_folder->filePath(name);
        test::writeFile(file, test::readFile(test::fixturePath(u"import/alpine-tour~hand.gpx"_s)));
        QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
        model.loadDroppedFile(QUrl::fromLocalFile(file));
        // An accepted drop starts its load inside loadDroppedFile(), so the model is analysing as
        // soon as the call returns. A refused one must leave no trace: no source URL, and a
        // display still at the selection.
        QCOMPARE(model.isAnalysing(), taken);
        QCOMPARE(model.session()->sourceFileURL().has_value(), taken);
        // Only an accepted file is waited for. For a refused one no load runs, so there is no
        // signal to wait for.
        if (taken)
            QVERIFY(finished.wait(timeout));
        QCOMPARE(model.fileDisplay(), taken ? u"analysed"_s : u"selection"_s);
    }

    void referenceTripWarning_data()
    {
        // A warning needs both conditions: a known navigator, and no stored data for it. Without a
        // navigator there is nothing to warn about, whatever lies on disk.
        QTest::addColumn<bool>("identity");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("warning");
        QTest::newRow("no navigator") << false << true << false;
        QTest::newRow("navigator without data") << true << false << true;
        QTest::newRow("navigator with data") << true << true << false;
    }

    void referenceTripWarning()
    {
        QFETCH(bool, identity);
        QFETCH(bool, stored);
        QFETCH(bool, warning);
        // An id with characters that are not letters or digits: its folder has them as "_".
        const QString deviceId = u"34-000/01"_s;
        // The folder belongs to the shared manager and not to m_folder, so cleanup() does not
        // remove it. The test clears it at the start, in case an earlier row stopped at a failed
        // check, and again at the end.
        const std::optional<QString> folder = ReferenceTripManager::shared().deviceDirectory(deviceId);
        QVERIFY(folder);
        QVERIFY(!folder->endsWith(deviceId));
        QDir(*folder).removeRecursively();
        if (stored) {
            QVERIFY(QDir().mkpath(*folder));
            // An empty JSON object is enough here: the warning goes away because the file is
            // there, without any trip data in it.
            test::writeFile(*folder + u"/device_data.json"_s, "{}");
        }
        GPXImportWizardViewModel model(*m_settings);
        WizardDeviceContext context;
        if (identity)
            context.identity = GarminDeviceIdentity { deviceId, u"zūmo XT2"_s, {}, GarminDeviceType::zumoXT2, {} };
        // The row without an identity passes no context at all, which is how the wizard begins
        // when no navigator is connected.
        model.begin(identity ? std::optional(context) : std::nullopt);
        // Whatever the destination: the library too.
        model.session()->setImportDestination(ImportDestination::library);
        QCOMPARE(model.showsReferenceTripWarning(), warning);
        QDir(*folder).removeRecursively();
    }

    // ---- Progress and result texts ----

    void progressLine_data()
    {
        using P = WizardImportProgress;
        // The phase column is an index into the list in progressLine(): 0 generating, 1
        // transferring, 2 cancelled, 3 failed, 4 complete. A row added here has to keep to that
        // order. The library column matters for phase 1, where the verb is "Writing" instead of
        // "Transferring".
        QTest::addColumn<bool>("library");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("generating") << false << 0 << u"Alps.gpx"_s << u"Generating Alps.gpx…"_s << QString();
        QTest::newRow("writing") << true << 1 << u"Alps.gpx"_s << u"Writing Alps.gpx — 2 of 3"_s << QString();
        QTest::newRow("transferring") << false << 1 << u"Alps.gpx"_s << u"Transferring Alps.gpx — 2 of 3"_s
                                      << QString();
        // A file's name is shown as it is, whatever it holds.
        QTest::newRow("transferring, name with place markers")
            << false << 1 << u"a%1b%2.gpx"_s << u"Transferring a%1b%2.gpx — 2 of 3"_s << QString();
        QTest::newRow("cancelled") << false << 2 << u"Alps.gpx"_s << u"Cancelled"_s << QString();
        QTest::newRow("failed") << false << 3 << u"Alps.gpx"_s << u"Failed: Alps.gpx"_s << u"Disk full"_s;
        QTest::newRow("complete") << false << 4 << u"Alps.gpx"_s << u"Complete"_s << QString();
        Q_UNUSED(P {});
    }

    void progressLine()
    {
        QFETCH(bool, library);
        QFETCH(int, phase);
        QFETCH(QString, file);
        QFETCH(QString, line);
        QFETCH(QString, error);
        // The order must match the phase numbers in the data function. The counts 2 and 3 in the
        // transferring entry are what the rows expect to read as "2 of 3".
        const QList<WizardImportProgress::Phase> phases {
            WizardImportProgress::Generating { file },
            WizardImportProgress::Transferring { file, 2, 3 },
            WizardImportProgress::Cancelled {},
            WizardImportProgress::Failed { file, u"Disk full"_s, {} },
            WizardImportProgress::Complete {},
        };
        GPXImportWizardViewModel model(*m_settings);
        model.session()->setImportDestination(library ? ImportDestination::library : ImportDestination::device);
        // The gate holds the scripted import open after its one report, so that the progress texts
        // can be read while the import is running. The runner refers to this gate and to the
        // report below, which is why the test waits for the import to end before it returns.
        OutcomeGate gate;
        WizardImportProgress report { phases.at(phase) };
        model.setImportRunner([&](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink progress, CancellationToken,
                                  std::optional<QString>) { return reportAndWait(&gate, report, progress); });
        // The text shown as long as no progress has been reported. It has to be read before
        // startImport(), because the runner reports its phase within that call.
        QCOMPARE(model.importProgressText(), u"Preparing import…"_s);
        model.startImport();
        // reportAndWait() reports before it first suspends, so the line is already set here
        // without running the event loop. The row with "a%1b%2.gpx" catches a text put together by
        // chained QString::arg() calls, where a marker inside the file name would be filled by the
        // next argument.
        QCOMPARE(model.importProgressText(), line);
        QCOMPARE(model.importProgressError(), error);
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        emit gate.opened();
        QVERIFY(finished.wait(timeout));
    }

    void resultTexts_data()
    {
        // The outcome column is an index into the list in resultTexts(). Outcomes 1 and 4 are both
        // partial successes and differ in whether a file arrived. With none arrived the title
        // reads "Import failed", although the kind stays "partialSuccess".
        QTest::addColumn<bool>("library");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("listTitle");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("retry");
        QTest::newRow("success, library") << true << 0 << u"success"_s << u"Import complete"_s
                                          << u"Written to Library"_s << QStringList() << false;
        QTest::newRow("success, navigator") << false << 0 << u"success"_s << u"Import complete"_s
                                            << u"Transferred files"_s << QStringList() << false;
        QTest::newRow("partial, library") << true << 1 << u"partialSuccess"_s << u"Import partially completed"_s
                                          << u"Transferred files"_s
                                          << QStringList { u"b.gpi: Disk full"_s,
                                                 u"c.trip: Not transferred: the import stopped at the failure above."_s }
                                          << true;
        QTest::newRow("partial, nothing arrived") << false << 4 << u"partialSuccess"_s << u"Import failed"_s
                                                  << u"Transferred files"_s
                                                  << QStringList { u"a.gpx: Disk full"_s,
                                                         u"b.gpi: Not transferred: the import stopped at the failure "
                                                         u"above."_s }
                                                  << true;
        // A cancelled import offers no Retry, while a failed one does, even though neither has a
        // list of failed files to show.
        QTest::newRow("cancelled") << false << 2 << u"cancelled"_s << u"Import cancelled"_s << u"Transferred files"_s
                                   << QStringList() << false;
        QTest::newRow("failure") << false << 3 << u"failure"_s << u"Import failed"_s << u"Transferred files"_s
                                 << QStringList() << true;
    }

    void resultTexts()
    {
        QFETCH(bool, library);
        QFETCH(int, outcome);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, listTitle);
        QFETCH(QStringList, failed);
        QFETCH(bool, retry);
        // A PartialSuccess holds, in order, the files that arrived, the files that failed with
        // their errors, and the files that were not attempted. The model shows the last two groups
        // as one list and gives each file that was not attempted a fixed text in place of an
        // error.
        const QList<WizardImportResult> results {
            WizardImportResult::success({ u"a.gpx"_s }),
            WizardImportResult { WizardImportResult::PartialSuccess {
                { u"a.gpx"_s }, { { u"b.gpi"_s, u"Disk full"_s } }, { u"c.trip"_s } } },
            WizardImportResult::cancelled({ u"a.gpx"_s }),
            WizardImportResult::failure(u"File generation failed: no room"_s),
            WizardImportResult { WizardImportResult::PartialSuccess {
                {}, { { u"a.gpx"_s, u"Disk full"_s } }, { u"b.gpi"_s } } },
        };
        GPXImportWizardViewModel model(*m_settings);
        model.session()->setImportDestination(library ? ImportDestination::library : ImportDestination::device);
        const WizardImportResult result = results.at(outcome);
        // The result is captured by value and handed to a runner that does not suspend, so this
        // also covers an import that ends inside startImport().
        model.setImportRunner([result](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink, CancellationToken,
                                  std::optional<QString>) { return returnAtOnce(result); });
        QVERIFY(runImport(model));
        QCOMPARE(model.importResultKind(), kind);
        QCOMPARE(model.importResultTitle(), title);
        QCOMPARE(model.transferredFilesTitle(), listTitle);
        // Outcomes 0 to 2 each delivered a.gpx. Outcome 3 failed before anything was written, and
        // outcome 4 is the partial success with an empty list of arrivals.
        QCOMPARE(model.transferredFiles(), outcome >= 3 ? QStringList() : QStringList { u"a.gpx"_s });
        // Each failed file is a map with a name and an error. Flattening it to "name: error" lets
        // one comparison check the names, the texts and their order together, for example "b.gpi:
        // Disk full".
        QStringList failedLines;
        for (const QVariant& entry : model.failedFiles())
            failedLines.append(entry.toMap().value(u"name"_s).toString() + u": "_s
                + entry.toMap().value(u"error"_s).toString());
        QCOMPARE(failedLines, failed);
        QCOMPARE(model.canRetryImport(), retry);
        // The general error is filled for the plain failure alone. A partial success tells its
        // errors file by file instead.
        QCOMPARE(model.importResultError(), outcome == 3 ? u"File generation failed: no room"_s : QString());
    }

    // ---- What the summary lists is what the import writes ----

    void summaryListsWhatTheImportWrites_data()
    {
        // The rows cover the three kinds of target, one file against a split by content type, and
        // typed names or folders that try to climb out with "..". What is compared is where the
        // files end up, so a name that is cleaned in the summary but not in the import, or the
        // other way round, fails.
        QTest::addColumn<QString>("target"); // "library", "volume", "mtp"
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("sdCard");
        QTest::addColumn<QString>("customFolder"); // empty: the standard folder
        QTest::addColumn<QStringList>("libraryFolder");
        QTest::addColumn<bool>("trips");
        QTest::newRow("library, one file") << u"library"_s << u"Alps"_s << false << false << QString()
                                           << QStringList { u"Tours"_s, u"2026"_s } << false;
        QTest::newRow("library, split, unsafe name")
            << u"library"_s << u"../../Alps: a/b"_s << true << false << QString() << QStringList() << false;
        QTest::newRow("volume, custom folder, unsafe")
            << u"volume"_s << u"Alps/../x"_s << false << false << u"../../outside/Rides"_s << QStringList() << false;
        QTest::newRow("navigator, trips, split") << u"mtp"_s << u"Alps"_s << true << false << QString()
                                                 << QStringList() << true;
        // Here the whole typed name is "..", with nothing usable around it. The summary still has
        // to offer a proper file name, and the import has to write that same name.
        QTest::newRow("navigator, SD card, custom folder")
            << u"mtp"_s << u".."_s << false << true << u"My/Rides"_s << QStringList() << true;
    }

    void summaryListsWhatTheImportWrites()
    {
        QFETCH(QString, target);
        QFETCH(QString, typedName);
        QFETCH(bool, split);
        QFETCH(bool, sdCard);
        QFETCH(QString, customFolder);
        QFETCH(QStringList, libraryFolder);
        QFETCH(bool, trips);

        ImportFixture f;
        auto& navigator = f.device.navigator;
        // Two storages, so that the SD card choice can make a difference. The last argument of
        // each is the name under which storagePath() finds that storage's folder when the written
        // files are collected below.
        navigator.description()[u"storages"_s] = QJsonArray {
            test::SimulatedNavigator::storage(65537, u"Internal Storage"_s, u"internal"_s),
            test::SimulatedNavigator::storage(131073, u"SD Card"_s, u"sd"_s),
        };
        navigator.addFolder(u".System/Trips"_s);
        navigator.addFolder(u"."_s, u"sd"_s);
        navigator.activate();
        f.storeDeviceData(GarminDeviceType::zumoXT2);
        const QString volume = f.volume();
        QVERIFY(QDir().mkpath(volume + u"/.System/Trips"_s));

        auto model = wizardOver(f);
        WizardDeviceContext context;
        context.identity = GarminDeviceIdentity { ImportFixture::kDeviceId, u"zumo"_s, {}, GarminDeviceType::zumoXT2, {} };
        // The capabilities are optional, so a value has to be put in before its member can be set.
        // The custom folder rows depend on this capability being on.
        context.capabilities = GPXImportDeviceCapabilities {};
        context.capabilities->canUseCustomFolder = true;
        context.isSystemFolderAvailable = true;
        context.isSDCardAvailable = true;
        // The transport follows from which field is set: a volume URL for a mounted navigator, a
        // serial for one reached over MTP. Just one of the two is given.
        if (target == u"volume"_s)
            context.volumeURL = QUrl::fromLocalFile(volume);
        else
            context.serial = ImportFixture::kDeviceId;
        // A library run begins without a device and names its destination itself. For the other
        // targets the destination that begin() left in the session is kept and passed on to
        // fill().
        model->begin(target == u"library"_s ? std::nullopt : std::optional(context));
        if (target == u"library"_s)
            model->session()->setImportDestination(ImportDestination::library);
        ImportFixture::fill(*model->session(), model->session()->importDestination(), trips);
        model->session()->setIsSystemFolderAvailable(target != u"library"_s);
        // An empty column leaves the session's own folders in place. Otherwise the GPX files and
        // the POI files get the same subfolder, each below its own library root.
        if (!libraryFolder.isEmpty()) {
            model->session()->setLibraryGPXTargetFolder(libraryFolder);
            model->session()->setLibraryPOITargetFolder(libraryFolder);
        }

        // The summary edits the same session the import will read. The choices are made first and
        // committed, and then both the list and the import are taken from that session, so any
        // difference between them lies in how they derive paths.
        SummaryStepViewModel summary(model->session());
        summary.setImportName(typedName);
        summary.setSplitPerContentType(split);
        summary.setUseSDCard(sdCard);
        if (!customFolder.isEmpty()) {
            summary.setCustomFolderName(customFolder);
            summary.setUseCustomFolder(true);
        }
        summary.commit();

        // Typed names become one safe path component.
        QStringList listed;
        for (const OutputFileEntry& entry : summary.outputFiles()) {
            QVERIFY2(!entry.fileName.contains(u'/') && entry.fileName != u".."_s && !entry.fileName.startsWith(u'.'),
                qPrintable(entry.fileName));
            const QStringList folders = entry.directoryComponents();
            for (const QString& folder : folders)
                QVERIFY2(folder != u".."_s && folder != u"."_s, qPrintable(entry.directoryPath));
            QString root;
            QStringList inside = folders;
            if (entry.storageName == u"Library"_s) {
                // Brings the displayed library folder onto the folder on disk. The first component
                // is the library's display name and is replaced: "GPX Files", "Tours", "2026" with
                // the file Alps.gpx becomes "LibraryGPX/Tours/2026/Alps.gpx". Any other first
                // component counts as the POI library.
                root = inside.takeFirst() == u"GPX Files"_s ? u"LibraryGPX"_s : u"LibraryPOI"_s;
            } else if (target == u"mtp"_s) {
                root = entry.storageName == u"SD Card"_s ? u"sd"_s : u"internal"_s;
            }
            // For a mounted volume the root stays empty, so the joined path begins with a slash:
            // folder "GPX" and file "Alps.gpx" give "/GPX/Alps.gpx". The written files of a volume
            // get the same leading slash below, which keeps the two lists comparable.
            listed.append((QStringList { root } + inside + QStringList { entry.fileName }).join(u'/'));
        }
        listed.sort();
        // Guards against a comparison that succeeds because both lists are empty.
        QVERIFY(!listed.isEmpty());

        QVERIFY(runImport(*model));
        QVERIFY2(model->importResultKind() == u"success"_s, qPrintable(ImportFixture::describe(*model->importResult())));
        QCOMPARE(model->transferredFiles().size(), listed.size());

        // The written side is read from the folders themselves and not from the model's result, so
        // a file that was written but not reported, or put in the wrong place, is noticed as well.
        QStringList written;
        if (target == u"library"_s) {
            for (const QString& root : { u"LibraryGPX"_s, u"LibraryPOI"_s })
                for (const QString& file : filesBelow(f.support() + u'/' + root))
                    written.append(root + u'/' + file);
        } else if (target == u"volume"_s) {
            for (const QString& file : filesBelow(volume))
                written.append(u'/' + file);
        } else {
            for (const QString& storage : { u"internal"_s, u"sd"_s })
                for (const QString& file : filesBelow(navigator.storagePath(storage)))
                    written.append(storage + u'/' + file);
        }
        // A trip's number comes from the clock when the file is written: the listed name has
        // the same form, a number of the navigator's clock.
        static const QRegularExpression tripNumber(u"/[0-9]+\\.trip$"_s);
        // Both lists get the same placeholder, so "internal/.System/Trips/123.trip" reads
        // "internal/.System/Trips/<number>.trip" on either side. The pattern takes names made of
        // digits alone; a trip file with any other name is left as it is and has to match exactly.
        for (QStringList* names : { &written, &listed })
            for (QString& file : *names)
                file.replace(tripNumber, u"/<number>.trip"_s);
        // Sorted a second time because the placeholder changes where a name belongs in the order.
        // Duplicates are kept, so two trips still have to be matched by two trips.
        written.sort();
        listed.sort();
        QCOMPARE(written, listed);
        QCOMPARE(f.temporaryLeftovers(), QStringList());
    }

    // ---- Retry after a partial failure; a failure names the file ----

    void retrySendsOnlyWhatDidNotArrive()
    {
        ImportFixture f;
        auto& navigator = f.device.navigator;
        auto model = tripsRefusedOverMTP(f);
        QVERIFY(runImport(*model));
        QCOMPARE(model->importResultKind(), u"partialSuccess"_s);
        QVERIFY(model->canRetryImport());
        QCOMPARE(model->transferredFiles(), QStringList { u"Alps.gpx"_s });
        const QVariantList failed = model->failedFiles();
        // At least the refused trip and the POI file that was not attempted. They are checked from
        // both ends of the list: first the file that failed, last the one that was waiting behind
        // it.
        QVERIFY(failed.size() >= 2);
        const QString trip = failed.first().toMap().value(u"name"_s).toString();
        QVERIFY2(trip.endsWith(u".trip"_s), qPrintable(trip));
        QVERIFY(!failed.first().toMap().value(u"error"_s).toString().isEmpty());
        QCOMPARE(failed.last().toMap().value(u"name"_s).toString(), u"Alps.gpi"_s);
        // A refused upload must not leave an empty or partial trip on the navigator.
        QCOMPARE(f.device.deviceFolder(u".System/Trips"_s), QStringList());

        // The navigator takes the trip again; Retry sends the rest, and only the rest.
        navigator.setFaults(QJsonObject {});
        // The simulated navigator was activated in tripsRefusedOverMTP() with its faults set, so
        // the lifted fault has to be written out before Retry uploads again.
        navigator.write();
        // The first attempt's uploads are in the log too. Without clearing it, the successful
        // upload of Alps.gpx from that attempt would look as if Retry had sent the file again.
        f.device.clearOperations();
        QVERIFY(runImport(*model));
        QVERIFY2(model->importResultKind() == u"success"_s, qPrintable(ImportFixture::describe(*model->importResult())));
        QStringList uploaded;
        // An entry without an "ok" value counts as a successful upload, so the check errs on the
        // side of finding a repeated file.
        for (const QJsonObject& entry : navigator.operations(u"upload"_s))
            if (entry.value(u"ok"_s).toBool(true))
                uploaded.append(entry.value(u"name"_s).toString());
        QVERIFY2(!uploaded.contains(u"Alps.gpx"_s), qPrintable(uploaded.join(u", "_s)));
        QCOMPARE(f.device.deviceFolder(u"GPX"_s), QStringList { u"Alps.gpx"_s });
        QCOMPARE(f.device.deviceFolder(u"POI"_s), QStringList { u"Alps.gpi"_s });
        QCOMPARE(f.device.deviceFolder(u".System/Trips"_s).size(), 1);
        // The result speaks for the whole run: every file once.
        const QStringList transferred = model->transferredFiles();
        // The GPX file, the trip and the POI file, in the order of delivery. The trip in the
        // middle is checked by the count alone, as its name holds a number taken from the clock.
        QCOMPARE(transferred.size(), 3);
        QCOMPARE(transferred.first(), u"Alps.gpx"_s);
        QCOMPARE(transferred.last(), u"Alps.gpi"_s);
        QCOMPARE(model->failedFiles(), QVariantList());
    }

    // Two attempts that each deliver a little more, then one that ends it: each attempt
    // skips exactly what arrived before, and the result lists every file once.
    void everyRetrySkipsWhatArrivedBefore()
    {
        GPXImportWizardViewModel model(*m_settings);
        QList<qsizetype> skipped;
        const QList<WizardImportResult> attempts {
            WizardImportResult { WizardImportResult::PartialSuccess {
                { u"a.gpx"_s }, { { u"b.trip"_s, u"Disk full"_s } }, { u"c.trip"_s, u"d.gpi"_s } } },
            WizardImportResult { WizardImportResult::PartialSuccess {
                { u"b.trip"_s }, { { u"c.trip"_s, u"Disk full"_s } }, { u"d.gpi"_s } } },
            WizardImportResult::failure(u"Failed to connect to MTP device: gone"_s),
            WizardImportResult::success({ u"c.trip"_s, u"d.gpi"_s }),
        };
        // The runner notes how many files the session counts as delivered when an attempt begins.
        // The length of that list then selects the scripted result: after the first append it is
        // 1, which gives attempt 0.
        model.setImportRunner([&](std::shared_ptr<GPXImportSession> session, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink, CancellationToken, std::optional<QString>) {
            skipped.append(session->deliveredFileCount());
            return returnAtOnce(attempts.at(skipped.size() - 1));
        });
        for (int i = 0; i < attempts.size(); ++i)
            QVERIFY(runImport(model));
        // Nothing has arrived before the first attempt. It delivers a.gpx, so the second skips 1;
        // that one delivers b.trip, so the third skips 2. The third fails to connect and adds
        // nothing, but must not reset the count either, so the fourth skips 2 again.
        QCOMPARE(skipped, QList<qsizetype>({ 0, 1, 2, 2 }));
        QCOMPARE(model.importResultKind(), u"success"_s);
        QCOMPARE(model.transferredFiles(), QStringList({ u"a.gpx"_s, u"b.trip"_s, u"c.trip"_s, u"d.gpi"_s }));
    }

    // ---- Cancelling during the delivery ----

    void cancellingDuringDeliveryLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("library");
        QTest::newRow("navigator") << false;
        QTest::newRow("library") << true;
    }

    void cancellingDuringDeliveryLeavesNoPartialFile()
    {
        QFETCH(bool, library);
        ImportFixture f;
        auto& navigator = f.device.navigator;
        // The delay of 300 ms per upload keeps a file under way long enough for the cancellation
        // to fall into the delivery and not after it.
        navigator.setFaults(QJsonObject { { u"delayMilliseconds"_s, QJsonObject { { u"upload"_s, 300 } } } });
        navigator.activate();
        auto model = wizardOver(f);
        WizardDeviceContext context;
        context.identity = GarminDeviceIdentity { ImportFixture::kDeviceId, u"zumo"_s, {}, GarminDeviceType::zumoXT2, {} };
        context.serial = ImportFixture::kDeviceId;
        model->begin(library ? std::nullopt : std::optional(context));
        ImportFixture::fill(
            *model->session(), library ? ImportDestination::library : ImportDestination::device, false);
        model->session()->setIsSystemFolderAvailable(false);

        QSignalSpy finished(model.get(), &GPXImportWizardViewModel::importFinished);
        // Cancelled as soon as the first file is on its way.
        connect(model.get(), &GPXImportWizardViewModel::importProgressChanged, model.get(), [&model] {
            // The progress is optional and its phase is a variant, so both are checked before
            // cancelling. The generating phase is let through, because cancelling there would stop
            // the import before any delivery had begun.
            const auto& progress = model->importProgress();
            if (progress && std::holds_alternative<WizardImportProgress::Transferring>(progress->phase))
                model->cancelImport();
        });
        model->startImport();
        QVERIFY(finished.wait(timeout));
        QCOMPARE(model->importResultKind(), u"cancelled"_s);
        // What arrived is whole; nothing half-written or staged is left anywhere.
        const QStringList transferred = model->transferredFiles();
        // The import has two files, a GPX and a POI file. A cancellation during the first leaves
        // at most that one written.
        QVERIFY(transferred.size() < 2);
        const QStringList onNavigator = filesBelow(navigator.storagePath());
        const QStringList inLibrary = filesBelow(f.support() + u"/LibraryGPX"_s) + filesBelow(f.support() + u"/LibraryPOI"_s);
        const QStringList arrived = library ? inLibrary : onNavigator;
        // The result may claim neither more nor fewer files than are found at the destination.
        QCOMPARE(arrived.size(), transferred.size());
        for (const QString& file : arrived) {
            QVERIFY2(!file.contains(u".tmp"_s), qPrintable(file));
            // At most the first file can have arrived, and the GPX file is delivered first, so a
            // file in the library is looked for below LibraryGPX.
            const QString path = (library ? f.support() + u"/LibraryGPX/"_s : navigator.storagePath() + u'/') + file;
            // The fixture has three waypoints. Parsing the file and counting them shows that it
            // was written to its end, which its mere presence would not.
            QCOMPARE(ImportFixture::parse(test::readFile(path)).waypoints.size(), 3);
        }
        QCOMPARE(QDir(f.device.downloadDirectory()).entryList({ u"WizardImport-*"_s }, QDir::Dirs), QStringList());
        QCOMPARE(f.temporaryLeftovers(), QStringList());
        // Of every file the result says whether it was written.
        QCOMPARE(transferred.size() + model->notWrittenFiles().size(), 2);
        // If nothing was written, the result carries a note. Once a file has arrived the list
        // speaks for itself and the note stays empty.
        QCOMPARE(model->importResultNote().isEmpty(), !transferred.isEmpty());
    }

    // The wizard's own Cancel during the last file: the window stays, says it is cancelling,
    // and the result says the file was finished, rather than a bare "Import complete".
    void cancelDuringTheLastFileSaysItCameTooLate()
    {
        GPXImportWizardViewModel model(*m_settings);
        model.session()->setImportDestination(ImportDestination::library);
        OutcomeGate gate;
        // File 1 of 1: no later file is left at which the cancellation could take effect. The
        // runner ignores its token and succeeds, as a delivery does when the request comes too
        // late.
        const WizardImportProgress last { WizardImportProgress::Transferring { u"Alps.gpx"_s, 1, 1 } };
        model.setImportRunner([&](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink progress, CancellationToken,
                                  std::optional<QString>) { return reportAndWait(&gate, last, progress); });
        model.startImport();
        QVERIFY(!model.isCancelling());
        // During an import, cancel() is a request. The model goes on importing and must not ask to
        // be closed, or the window would vanish before the result could be shown. The same call
        // further down, with no import running, does close the wizard.
        model.cancel();
        QVERIFY(model.isCancelling());
        QVERIFY(!model.shouldClose());
        QVERIFY(model.isImporting());
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        emit gate.opened();
        QVERIFY(finished.wait(timeout));
        QVERIFY(!model.isCancelling());
        QCOMPARE(model.importResultTitle(), u"Import complete"_s);
        QCOMPARE(model.importResultNote(),
            u"Cancel came while the last file was being written. It was finished, so every file was written."_s);
        // Without a running import the wizard's Cancel ends the run.
        model.cancel();
        QVERIFY(model.shouldClose());
    }

    // The navigator went away after the first of its files arrived: the destination becomes
    // the library, and Retry writes every file there, none skipped for what the navigator got.
    void retryAfterTheNavigatorLeftWritesEverythingToTheLibrary()
    {
        ImportFixture f;
        auto model = tripsRefusedOverMTP(f);
        QVERIFY(runImport(*model));
        QCOMPARE(model->importResultKind(), u"partialSuccess"_s);
        QCOMPARE(model->transferredFiles(), QStringList { u"Alps.gpx"_s });
        // Retry would go to the navigator still: nothing to say about it.
        QCOMPARE(model->retryNote(), QString());

        // Created after the first run, so that it counts the changes caused by the disconnection
        // and none from the import before it.
        QSignalSpy noteChanged(model.get(), &GPXImportWizardViewModel::retryNoteChanged);
        model->deviceDisconnected();
        QCOMPARE(model->destination(), u"library"_s);
        QVERIFY(model->canRetryImport());
        // Before Retry writes into the library, the result says that it will.
        QVERIFY(!noteChanged.isEmpty());
        QCOMPARE(
            model->retryNote(), u"The navigator is no longer connected: Retry writes the files into the library."_s);
        QVERIFY(runImport(*model));
        QCOMPARE(model->retryNote(), QString());
        QVERIFY2(model->importResultKind() == u"success"_s, qPrintable(ImportFixture::describe(*model->importResult())));
        QCOMPARE(filesBelow(f.support() + u"/LibraryGPX"_s), QStringList { u"Alps.gpx"_s });
        QCOMPARE(filesBelow(f.support() + u"/LibraryPOI"_s), QStringList { u"Alps.gpi"_s });
        // The result is the library's: what went to the navigator before is not listed as written there.
        const QStringList transferred = model->transferredFiles();
        // The library receives the GPX and the POI file but no trip, hence two and not three. An
        // entry that reads just "Alps.gpx" would be the one left over from the navigator: the
        // library's entries read differently, although the file on disk has that name.
        QCOMPARE(transferred.size(), 2);
        QVERIFY2(!transferred.contains(u"Alps.gpx"_s), qPrintable(transferred.join(u", "_s)));
        QCOMPARE(model->transferredFilesTitle(), u"Written to Library"_s);
    }

    // The navigator left during the transfer: the result says so instead of a refusal, and
    // with nothing arrived it is no partial completion. The app may hear of the unplug
    // before the delivery fails or after.
    void aNavigatorLeavingDuringTheTransferIsSaidSo_data()
    {
        QTest::addColumn<bool>("heardWhileImporting");
        QTest::newRow("heard while importing") << true;
        QTest::newRow("heard after the failure") << false;
    }

    void aNavigatorLeavingDuringTheTransferIsSaidSo()
    {
        // The same disconnection is reported on either side of the failure. Heard during the
        // import, it must be remembered until the result arrives; heard afterwards, it has to
        // change a result that is already being shown. Both have to end in the same texts.
        QFETCH(bool, heardWhileImporting);
        GPXImportWizardViewModel model(*m_settings);
        WizardDeviceContext context;
        context.serial = u"3400000001"_s;
        model.begin(context);
        model.session()->setImportDestination(ImportDestination::device);
        OutcomeGate gate;
        // The text the delivery gives when it does not know that the navigator is gone. The test
        // makes sure this advice is replaced, since trying again would not help with the navigator
        // unplugged.
        const QString refusal = u"The navigator refused the file Alps.gpx. Try again; if it is refused again, connect the navigator again first."_s;
        const WizardImportResult cut { WizardImportResult::PartialSuccess {
            {}, { { u"Alps.gpx"_s, refusal } }, { u"Alps.gpi"_s } } };
        model.setImportRunner([&](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink, CancellationToken,
                                  std::optional<QString>) { return waitThenReturn(&gate, cut); });
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        model.startImport();
        if (heardWhileImporting)
            model.deviceDisconnected();
        emit gate.opened();
        QVERIFY(finished.wait(timeout));
        if (!heardWhileImporting)
            model.deviceDisconnected();
        QCOMPARE(model.importResultTitle(), u"Import failed"_s);
        // Nothing reached the navigator: when it went (before Import or during it) is not known.
        QCOMPARE(model.importResultNote(),
            u"Nothing was written. The navigator was disconnected before any file reached it."_s);
        const QVariantList failed = model.failedFiles();
        // The refused file and the one that was not attempted. Both belong in the list, although
        // the title calls the import failed and not partly completed.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.first().toMap().value(u"error"_s).toString(),
            u"The navigator was disconnected before any file reached it."_s);
        QVERIFY(model.deviceDisconnectedNotice());
    }

    // A delivery that stopped at its first file (a volume gone before Import, a refusal) says
    // why under its title, not only in the folded list of failed files; one that wrote files
    // first has them to show.
    void aDeliveryThatStoppedAtItsFirstFileSaysWhyUnderItsTitle_data()
    {
        // The rows differ only in whether a file arrived before the stop. The reason for the
        // failure is the same in both, but it moves up into the note when there is nothing else to
        // show.
        QTest::addColumn<QStringList>("transferred");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        const QString gone = u"The navigator's volume is no longer there."_s;
        QTest::newRow("nothing written") << QStringList() << u"Import failed"_s << u"Nothing was written. "_s + gone;
        QTest::newRow("one file written") << QStringList { u"Alps.gpx"_s } << u"Import partially completed"_s
                                          << QString();
    }
    void aDeliveryThatStoppedAtItsFirstFileSaysWhyUnderItsTitle()
    {
        QFETCH(QStringList, transferred);
        QFETCH(QString, title);
        QFETCH(QString, note);
        GPXImportWizardViewModel model(*m_settings);
        const WizardImportResult stopped { WizardImportResult::PartialSuccess {
            transferred, { { u"Alps.gpi"_s, u"The navigator's volume is no longer there."_s } }, { u"Alps.trip"_s } } };
        model.setImportRunner([&](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink, CancellationToken,
                                  std::optional<QString>) { return returnAtOnce(stopped); });
        QVERIFY(runImport(model));
        QCOMPARE(model.importResultTitle(), title);
        QCOMPARE(model.importResultNote(), note);
        // The file that failed and the one behind it that was not attempted. The number does not
        // depend on whether anything was transferred before.
        QCOMPARE(model.failedFiles().size(), 2);
    }

    // A failed retry still lists what the run's earlier attempts wrote.
    void aFailedRetryKeepsWhatArrivedBefore()
    {
        GPXImportWizardViewModel model(*m_settings);
        const QList<WizardImportResult> attempts {
            WizardImportResult { WizardImportResult::PartialSuccess {
                { u"a.gpx"_s }, { { u"b.gpi"_s, u"Disk full"_s } }, {} } },
            WizardImportResult::failure(u"Failed to connect to MTP device: gone"_s),
        };
        // Advances with each run of the import, so the second runImport() acts as the retry and
        // gets the connection failure.
        int attempt = 0;
        model.setImportRunner([&](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                                  WizardImportExecutor::ProgressSink, CancellationToken,
                                  std::optional<QString>) { return returnAtOnce(attempts.at(attempt++)); });
        QVERIFY(runImport(model));
        QVERIFY(runImport(model));
        // The title describes the last attempt, while the list of files covers the whole run.
        QCOMPARE(model.importResultTitle(), u"Import failed"_s);
        QCOMPARE(model.transferredFiles(), QStringList { u"a.gpx"_s });
    }

    // ---- The run's own temporary folders ----

    // Closing the wizard (as quitting the app does) while the import still delivers removes
    // the folders the import made, at once: the import may never be resumed to do it.
    void closingDuringTheDeliveryRemovesTheImportsFolders()
    {
        ImportFixture f;
        auto& navigator = f.device.navigator;
        // A delay of 400 ms per upload keeps the import suspended in its delivery while the
        // folders are looked at and the wizard is closed.
        navigator.setFaults(QJsonObject { { u"delayMilliseconds"_s, QJsonObject { { u"upload"_s, 400 } } } });
        navigator.activate();
        auto model = wizardOver(f);
        WizardDeviceContext context;
        context.serial = ImportFixture::kDeviceId;
        model->begin(context);
        ImportFixture::fill(*model->session(), ImportDestination::device, false);
        model->session()->setIsSystemFolderAvailable(false);
        const QString downloads = f.device.downloadDirectory();
        // Reads the folder anew at each call, which lets the same expression be polled until the
        // delivery is under way and checked again after the close.
        auto staging = [&] { return QDir(downloads).entryList({ u"WizardImport-*"_s }, QDir::Dirs); };

        QSignalSpy finished(model.get(), &GPXImportWizardViewModel::importFinished);
        model->startImport();
        // The import's working folder and, once the delivery runs, its staging folder.
        QTRY_VERIFY_WITH_TIMEOUT(staging().size() == 2, timeout);
        QVERIFY(model->isImporting());
        QVERIFY(!f.temporaryLeftovers().isEmpty());

        // The checks follow without returning to the event loop, so the suspended import gets no
        // chance to tidy up after itself. What is gone by then was removed by close().
        model->close();
        QCOMPARE(f.temporaryLeftovers(), QStringList());
        QCOMPARE(staging(), QStringList());
        // The import still has to come to its end. Waiting for it keeps the model and the fixture
        // alive until then.
        QVERIFY(finished.wait(timeout));
    }

    // ---- The file's read ----

    // A GPX 1.0 file's document name is the import's suggested name.
    void aGpx10FileSuggestsItsDocumentName()
    {
        GPXImportWizardViewModel model(*m_settings);
        model.session()->setSourceFileURL(QUrl::fromLocalFile(test::fixturePath(u"import/gpx10-tour~hand.gpx"_s)));
        QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
        model.loadFile();
        QVERIFY(finished.wait(timeout));
        QVERIFY(model.canProceed());
        // Made without a parent, so the caller owns the step. It is declared after the model and
        // therefore destroyed before it.
        const std::unique_ptr<SummaryStepViewModel> summary(model.makeSummaryStep(nullptr));
        QCOMPARE(summary->importName(), u"Lakes loop"_s);
    }

    // A read of a file nobody wants any more is called off; one still wanted is not.
    void aReadNobodyWantsIsCalledOff_data()
    {
        // The first three rows are the ways a read loses its purpose: replaced by another load,
        // the wizard closed, the content found to be broken. The last row is the counterpart,
        // because a token cancelled after every load would pass the other three.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("calledOff");
        QTest::newRow("another file") << u"another file"_s << true;
        QTest::newRow("wizard closed") << u"close"_s << true;
        QTest::newRow("analysis failed") << u"broken"_s << true;
        QTest::newRow("read to its end") << u"wait"_s << false;
    }

    void aReadNobodyWantsIsCalledOff()
    {
        QFETCH(QString, then);
        QFETCH(bool, calledOff);
        GPXImportWizardViewModel model(*m_settings);
        const QString file = m_folder->filePath(u"Alpine Tour.gpx"_s);
        test::writeFile(file,
            then == u"broken"_s ? QByteArray("<gpx><wpt")
                                : test::readFile(test::fixturePath(u"import/alpine-tour~hand.gpx"_s)));
        model.session()->setSourceFileURL(QUrl::fromLocalFile(file));
        QSignalSpy finished(&model, &GPXImportWizardViewModel::loadFinished);
        model.loadFile();
        // The token is taken right after the load starts, so it belongs to that read. It has to be
        // kept here, because a second loadFile() starts a read of its own and the model may then
        // hand out a different token.
        const CancellationToken read = model.loadCancellation();
        if (then == u"another file"_s) {
            // Loading again replaces the running read even though the path is the same.
            model.loadFile();
        } else if (then == u"close"_s) {
            model.close();
        } else {
            // Covers both the broken and the complete file. The difference between them shows in
            // the token: a failed analysis calls the read off, while a successful one leaves it
            // untouched.
            QVERIFY(finished.wait(timeout));
        }
        QCOMPARE(read.isCancelled(), calledOff);
    }

private:
    // The scripted runners are functions and not coroutine lambdas, because a lambda's captures
    // live in the lambda object and not in the coroutine's frame. Parameters taken by value are
    // copied into the frame and stay valid across the suspension. The gate is passed as a pointer,
    // so it has to outlive the wait.
    static QCoro::Task<WizardImportResult> reportAndWait(
        OutcomeGate* gate, WizardImportProgress report, WizardImportExecutor::ProgressSink progress)
    {
        // Reported before the first suspension, and so still inside the caller's startImport().
        // The tests read the progress directly after that call.
        progress(report);
        co_await qCoro(gate, &OutcomeGate::opened);
        co_return WizardImportResult::success({});
    }

    // Reports no progress, so the model sees an import that has started and gives no further sign
    // until the gate opens.
    static QCoro::Task<WizardImportResult> waitThenReturn(OutcomeGate* gate, WizardImportResult result)
    {
        co_await qCoro(gate, &OutcomeGate::opened);
        co_return result;
    }

    // Does not suspend, so the import can end before startImport() returns. That is the case for
    // which runImport() looks at its spy before it waits.
    static QCoro::Task<WizardImportResult> returnAtOnce(WizardImportResult result)
    {
        co_return result;
    }
};

WL_TEST_MAIN(tst_WizardImportOutcome)
#include "tst_WizardImportOutcome.moc"
