// The snapshot sheet's model over a simulated zumo XT3 reached through the built engine
// library: the folder rows of a selection, the destination panel, progress into rows and
// counters, failed files, cancelling, a new run after a cancel, and reset.
#include "explore/DeviceSnapshotService.h"
#include "explore/SnapshotSelection.h"
#include "mtp/MTPDeviceMonitor.h"
#include "screens/explore/DeviceSnapshotViewModel.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/screens/explore/SnapshotNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

// Lets a selection be stored in a QVariant, which the data columns and QFETCH below depend on. It
// has to stand outside any namespace.
Q_DECLARE_METATYPE(wl::SnapshotSelection)

using namespace wl;
using namespace wl::test;
using Kind = SnapshotProgressEvent::Kind;

namespace {

// One fixed moment for all selections. Cut-offs are derived from it, so two selections made
// separately from it have equal ones and can be compared.
const QDateTime creation = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);

// Builds a selection with just the given fields set. It starts from the defaults, clears the six
// folders that are on by default and then sets each field through its member pointer. A folder
// that becomes a default later must be cleared here too, or it would slip into every selection
// made this way. An empty list gives a selection without folders.
SnapshotSelection only(std::initializer_list<bool SnapshotSelection::*> fields)
{
    SnapshotSelection selection(creation);
    selection.garmin = selection.trips = selection.sqlite = selection.systemGPX = selection.gpx = selection.vehicle
        = false;
    for (bool SnapshotSelection::*field : fields)
        selection.*field = true;
    return selection;
}

// Keeps the order of the rows, so comparing the result checks the order as well as the content.
QStringList rowIds(const DeviceSnapshotViewModel& model)
{
    QStringList ids;
    for (const SnapshotFolderStatus& row : model.folderStatus())
        ids.append(row.id);
    return ids;
}

// A missing row gives an empty optional, which equals no state, so a comparison with an expected
// state fails instead of passing by accident.
std::optional<FolderTransferState> stateOf(const DeviceSnapshotViewModel& model, const QString& id)
{
    for (const SnapshotFolderStatus& row : model.folderStatus()) {
        if (row.id == id)
            return row.state;
    }
    return std::nullopt;
}

// Scans once and takes the first device, blocking until the scan is done. Without a device none of
// the following steps makes sense, so the whole test program stops here instead of failing later
// in a less clear place.
dravon::MTPDevice scannedDevice(const QString& downloads)
{
    const std::vector<dravon::MTPDevice> devices
        = awaitTask(dravon::MTPDeviceMonitor::create(downloads)->scanOnce());
    if (devices.empty())
        qFatal("the simulated navigator was not found");
    return devices.front();
}

} // namespace

// Each test gets a new navigator, destination, panel and model, built in init(). The usual path
// is: adjust the navigator, prepare() to scan it and set the selection, start() to answer the
// panel and begin, then wait for the phase to change.
class DeviceSnapshotViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<SimulatedNavigator> m_navigator;
    std::unique_ptr<QTemporaryDir> m_destination;
    std::unique_ptr<ScriptedFileChooser> m_chooser;
    std::unique_ptr<DeviceSnapshotViewModel> m_model;

    QString destination() const { return m_destination->path(); }

    // The model with the navigator of a scan, choosing `folder` in the panel.
    void prepare(const SnapshotSelection& selection)
    {
        // The navigator has to be active before the scan, or there would be nothing to find. Tests
        // that need faults or a changed description set them before calling this.
        m_navigator->activate();
        m_model->setDevice(scannedDevice(m_home.filePath(QStringLiteral("downloads"))));
        m_model->setSelection(selection);
    }

    // The answer is queued before the panel is asked for, so the choice is made within the call.
    // When this returns, the model has already left idle: it is connecting, or has failed for want
    // of a device. The copying itself goes on in the background.
    void start(const QString& folder)
    {
        m_chooser->answers.push_back(QUrl::fromLocalFile(folder));
        m_model->chooseDestinationAndStart();
    }

    // A run that was cancelled or has just finished may still be in the serializer. This runs the
    // event loop until it is empty and gives false after 60 seconds.
    static bool waitUntilSettled()
    {
        return QTest::qWaitFor([] { return MTPSessionSerializer::shared()->inFlight() == 0; }, 60000);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_home.isValid());
        // Redirected before any model or scan exists, so that what they store under the home or
        // cache folder lands in the temporary one.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
    }

    void init()
    {
        m_navigator = std::make_unique<SimulatedNavigator>();
        fillSnapshotNavigator(*m_navigator);
        m_destination = std::make_unique<QTemporaryDir>();
        m_chooser = std::make_unique<ScriptedFileChooser>();
        m_model = std::make_unique<DeviceSnapshotViewModel>();
        // The model gets a plain pointer, so the panel has to outlive it. Resetting the model in
        // cleanup() keeps to that, as the next init() replaces the panel.
        m_model->setFileChooser(m_chooser.get());
    }

    void cleanup()
    {
        // The run still reads from the navigator and writes to the destination, and both are
        // replaced by the next init(). Waiting first also keeps one test's run from reaching into
        // the next.
        QVERIFY(waitUntilSettled());
        m_model.reset();
    }

    void folderRowsFollowTheSelection_data()
    {
        QTest::addColumn<SnapshotSelection>("selection");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("default") << SnapshotSelection(creation)
                                 << QStringList { "garmin", "trips", "sqlite", "systemGPX", "gpx", "vehicle" }
                                 << QStringList { "Garmin/", ".System/Trips/", ".System/SQLite/", ".System/GPX/",
                                        "GPX/", "Vehicle/" };
        QTest::newRow("poi alone") << only({ &SnapshotSelection::poi }) << QStringList { "poi" }
                                   << QStringList { "POI/" };
        // The fields are given with Vehicle first, yet Themes is expected first: the rows have a
        // fixed order that does not depend on how the selection was put together.
        QTest::newRow("themes and vehicle")
            << only({ &SnapshotSelection::vehicle, &SnapshotSelection::themes }) << QStringList { "themes", "vehicle" }
            << QStringList { "Themes/", "Vehicle/" };
    }

    void folderRowsFollowTheSelection()
    {
        QFETCH(SnapshotSelection, selection);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, names);
        m_model->setSelection(selection);
        // Works out the rows from the selection alone. Neither a device nor a run is needed, and
        // each row starts as pending.
        const QList<SnapshotFolderStatus> rows = m_model->makeFolderStatuses();
        QStringList gotIds, gotNames;
        for (const SnapshotFolderStatus& row : rows) {
            gotIds.append(row.id);
            gotNames.append(row.displayName);
            QCOMPARE(row.state, FolderTransferState::pending);
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotNames, names);
    }

    void hasSelectionCountsFoldersOnly_data()
    {
        QTest::addColumn<SnapshotSelection>("selection");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << only({}) << false;
        // A sub-option without its folder copies nothing, so the three cases here must not allow a
        // start.
        QTest::newRow("copy all alone") << only({ &SnapshotSelection::sqliteCopyAll }) << false;
        QTest::newRow("themes date alone") << only({ &SnapshotSelection::themesDateFilter }) << false;
        QTest::newRow("poi date alone") << only({ &SnapshotSelection::poiDateFilter }) << false;
        QTest::newRow("themes") << only({ &SnapshotSelection::themes }) << true;
        QTest::newRow("vehicle") << only({ &SnapshotSelection::vehicle }) << true;
        QTest::newRow("default") << SnapshotSelection(creation) << true;
    }

    void hasSelectionCountsFoldersOnly()
    {
        QFETCH(SnapshotSelection, selection);
        QFETCH(bool, expected);
        m_model->setSelection(selection);
        QCOMPARE(m_model->hasSelection(), expected);
    }

    // The panel asks for a folder first; a dismissed panel changes nothing, and without a
    // device the choice ends in "No device available", leaving rows and counters alone.
    void thePanelComesFirstAndADeviceIsNeeded()
    {
        // Puts the counter at 1 by hand. A real start would set it back to 0, so finding 1 at the
        // end shows that the attempt without a device gave up before clearing anything.
        m_model->handleProgress(SnapshotProgressEvent::fileCompleted(1));
        // No answer is queued, which stands for a dismissed panel: the request is recorded and the
        // phase stays idle.
        m_model->chooseDestinationAndStart();
        QCOMPARE(m_chooser->requests.size(), 1);
        const FileChooserRequest request = m_chooser->requests.front();
        QCOMPARE(request.kind, FileChooserRequest::Kind::openFolder);
        QCOMPARE(request.acceptLabel, QStringLiteral("Choose Destination"));
        QCOMPARE(request.title, QStringLiteral("Select the folder where the device snapshot will be saved."));
        QCOMPARE(m_model->phase(), SnapshotPhase::idle());

        // This time a folder is chosen, so the missing device is what stops the run.
        start(destination());
        QCOMPARE(m_model->phase(), SnapshotPhase::failed(QStringLiteral("No device available")));
        QCOMPARE(m_model->phaseName(), QStringLiteral("failed"));
        QCOMPARE(m_model->failureText(), QStringLiteral("No device available"));
        QVERIFY(m_model->folderStatus().isEmpty());
        QCOMPARE(m_model->filesTransferred(), 1);
        QVERIFY(QDir(destination()).isEmpty());
    }

    // A run of two folders and a missing one: the phases, the rows' final states, the counter,
    // the last file's name, and the same files on both sides; no mark of an unfinished run.
    void aRunCopiesTheFoldersAndFinishes()
    {
        prepare(only({ &SnapshotSelection::gpx, &SnapshotSelection::poi, &SnapshotSelection::vehicle }));
        QSignalSpy phases(m_model.get(), &DeviceSnapshotViewModel::phaseChanged);
        QStringList seen;
        // Connected before the start because the change to "connecting" happens inside that call
        // and would be missed otherwise.
        connect(m_model.get(), &DeviceSnapshotViewModel::phaseChanged, this,
            [&] { seen.append(m_model->phaseName()); });
        start(destination());
        // Phase and rows are already in place when start() returns, before the event loop has run.
        QCOMPARE(m_model->phase(), SnapshotPhase::connecting());
        QCOMPARE(rowIds(*m_model), (QStringList { "gpx", "poi", "vehicle" }));
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("finished"), 30000);
        QCOMPARE(seen, (QStringList { "connecting", "transferring", "finished" }));
        // Three GPX files and two Vehicle files make 5. The navigator has no POI folder, which is
        // skipped and counts neither as a file nor as an error.
        QCOMPARE(m_model->phase(), SnapshotPhase::finished(5, 0));
        QCOMPARE(m_model->filesTransferred(), 5);
        QCOMPARE(stateOf(*m_model, "gpx"), FolderTransferState::completed);
        QCOMPARE(stateOf(*m_model, "poi"), FolderTransferState::skipped);
        QCOMPARE(stateOf(*m_model, "vehicle"), FolderTransferState::completed);
        // The name of the last file stays after the end. Vehicle is the last folder, but which of
        // its two files comes last is left open.
        QVERIFY(QStringList({ "Tourer.srf", "Enduro.srf" }).contains(m_model->currentFileName()));
        QVERIFY(m_model->errors().isEmpty());

        QStringList expected;
        // The expected list is read from the simulated storage, so it follows the navigator's
        // content. A file in the destination that the navigator does not have would fail the
        // comparison too.
        for (const QString& file : filesBelow(m_navigator->storagePath() + QStringLiteral("/GPX")))
            expected.append(QStringLiteral("GPX/") + file);
        for (const QString& file : filesBelow(m_navigator->storagePath() + QStringLiteral("/Vehicle")))
            expected.append(QStringLiteral("Vehicle/") + file);
        expected.sort();
        QCOMPARE(filesBelow(destination()), expected);
        // One file is compared by content, since equal names alone would also be found with empty
        // or mixed-up files.
        QCOMPARE(readFile(destination() + QStringLiteral("/GPX/Archive/2026-05-02.gpx")),
            QByteArray("<gpx>archive 2</gpx>"));
    }

    // A file that cannot be fetched is listed with its path and the engine's message; the
    // others are copied, and the folder ends failed.
    void failedFilesAreListedAndCounted()
    {
        m_navigator->setFaults(QJsonObject { { "downloadFails", QJsonArray { "Enduro.srf" } } });
        prepare(only({ &SnapshotSelection::gpx, &SnapshotSelection::vehicle }));
        start(destination());
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("finished"), 30000);
        // Of the five files one fails: 4 are transferred and 1 is an error. The run still ends as
        // finished, because a failed file does not stop it.
        QCOMPARE(m_model->phase(), SnapshotPhase::finished(4, 1));
        QCOMPARE(m_model->errors().size(), 1);
        QCOMPARE(m_model->errors().front().path, QStringLiteral("Vehicle/Enduro.srf"));
        // The wording comes from the engine, so all that is asked is that there is some.
        QVERIFY(!m_model->errors().front().message.isEmpty());
        // The same errors in the form the QML list uses, as maps with a "path" entry.
        QCOMPARE(m_model->errorRows().size(), 1);
        QCOMPARE(m_model->errorRows().front().toMap().value("path").toString(), QStringLiteral("Vehicle/Enduro.srf"));
        QCOMPARE(stateOf(*m_model, "gpx"), FolderTransferState::completed);
        QCOMPARE(stateOf(*m_model, "vehicle"), FolderTransferState::failed);
        QVERIFY(!QFileInfo::exists(destination() + QStringLiteral("/Vehicle/Enduro.srf")));
        QVERIFY(QFileInfo::exists(destination() + QStringLiteral("/Vehicle/Tourer.srf")));
    }

    void aDeviceWithoutStorageFails()
    {
        // The device is still found by the scan, so the run gets past the device check and fails
        // later, when it looks for a storage.
        m_navigator->description()["storages"] = QJsonArray {};
        prepare(only({ &SnapshotSelection::gpx }));
        start(destination());
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("failed"), 30000);
        QCOMPARE(m_model->failureText(), QStringLiteral("Device has no accessible storage"));
    }

    // Events for rows the run does not have change nothing; a later event for a row wins;
    // every fileError adds one entry with an id of its own.
    void progressEventsApplyToTheirRows()
    {
        prepare(only({ &SnapshotSelection::gpx, &SnapshotSelection::vehicle }));
        start(destination());
        // A finished run supplies real rows. The events below are then handed in directly, with no
        // run left to interfere.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("finished"), 30000);
        const QList<SnapshotFolderStatus> before = m_model->folderStatus();
        m_model->handleProgress(SnapshotProgressEvent::folder(Kind::folderFailed, "poi"));
        // Row ids are matched exactly, case included: "GPX" is not the row "gpx".
        m_model->handleProgress(SnapshotProgressEvent::folder(Kind::folderFailed, "GPX"));
        QCOMPARE(m_model->folderStatus(), before);
        m_model->handleProgress(SnapshotProgressEvent::folder(Kind::folderFailed, "gpx"));
        // Skipped replaces failed, so no state is ranked above another. The list model has to show
        // the same result, as text.
        m_model->handleProgress(SnapshotProgressEvent::folder(Kind::folderSkipped, "gpx"));
        QCOMPARE(stateOf(*m_model, "gpx"), FolderTransferState::skipped);
        QCOMPARE(m_model->folderStatusModel()->data(m_model->folderStatusModel()->index(0),
                     SnapshotFolderListModel::stateRole),
            QVariant(QStringLiteral("skipped")));

        const qint64 count = m_model->filesTransferred();
        // Each event carries 1 and they add up, here from 5 to 8. Read as a running total, they
        // would have left the counter at 1.
        for (int i = 0; i < 3; ++i)
            m_model->handleProgress(SnapshotProgressEvent::fileCompleted(1));
        QCOMPARE(m_model->filesTransferred(), count + 3);
        // The same path and message twice still give two entries. Since the content is equal, the
        // id is what tells them apart.
        m_model->handleProgress(SnapshotProgressEvent::fileError("a", "x"));
        m_model->handleProgress(SnapshotProgressEvent::fileError("a", "x"));
        QCOMPARE(m_model->errors().size(), 2);
        QVERIFY(m_model->errors()[0].id != m_model->errors()[1].id);
        // The phase carries the counts of the run's end, not the live counters.
        QCOMPARE(m_model->phase(), SnapshotPhase::finished(5, 0));
    }

    // Cancelling shows the form at once; nothing of the cancelled run arrives afterwards,
    // and the destination keeps the mark of an unfinished snapshot.
    void aCancelledRunStaysSilent()
    {
        addManyFiles(*m_navigator, QStringLiteral("GPX/Many"), 30);
        // With 33 GPX files at 60 ms each the run lasts about two seconds, long enough to be
        // caught after the third file.
        m_navigator->setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 60 } } } });
        prepare(only({ &SnapshotSelection::gpx }));
        start(destination());
        QTRY_VERIFY_WITH_TIMEOUT(m_model->filesTransferred() >= 3, 30000);
        m_model->cancel();
        QCOMPARE(m_model->phase(), SnapshotPhase::idle());
        // These values are read right after the cancel, before the event loop runs again, so
        // nothing queued by the run can have changed them. They are the reference for the checks
        // after the wait.
        const qint64 transferred = m_model->filesTransferred();
        const QList<SnapshotFolderStatus> rows = m_model->folderStatus();
        const QString name = m_model->currentFileName();
        // Cancelling does not touch the rows: the folder stays in progress and is not turned into
        // failed or skipped.
        QCOMPARE(stateOf(*m_model, "gpx"), FolderTransferState::inProgress);

        // The run, once out of the serializer, has queued its last word: let that be heard.
        QVERIFY(waitUntilSettled());
        test::runQueued();
        QCOMPARE(m_model->phase(), SnapshotPhase::idle());
        QCOMPARE(m_model->filesTransferred(), transferred);
        QCOMPARE(m_model->folderStatus(), rows);
        QCOMPARE(m_model->currentFileName(), name);
        QVERIFY(QFileInfo::exists(destination() + QLatin1Char('/') + DeviceSnapshotService::incompleteMarkerName));
        // A full copy would be 33 files plus the mark, 34 in all. Fewer means that the cancel
        // really cut the run short.
        QVERIFY(filesBelow(destination()).size() < 34);
    }

    // A run started right after a cancel, while the old one still works on its file: only
    // the new run's files, rows and counts are ever shown.
    void aRunAfterACancelShowsOnlyItsOwnEvents()
    {
        addManyFiles(*m_navigator, QStringLiteral("GPX/Many"), 30);
        m_navigator->setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 60 } } } });
        prepare(only({ &SnapshotSelection::gpx }));
        start(destination());
        QTRY_VERIFY_WITH_TIMEOUT(m_model->filesTransferred() >= 2, 30000);
        m_model->cancel();

        // Both recorders are connected after the cancel, so whatever they hear comes from the new
        // start or is a late event of the old run, which the comparisons below would expose.
        QStringList names;
        connect(m_model.get(), &DeviceSnapshotViewModel::currentFileNameChanged, this,
            [&] { names.append(m_model->currentFileName()); });
        QList<qint64> counts;
        connect(m_model.get(), &DeviceSnapshotViewModel::filesTransferredChanged, this,
            [&] { counts.append(m_model->filesTransferred()); });
        m_model->setSelection(only({ &SnapshotSelection::vehicle }));
        QTemporaryDir second;
        start(second.path());
        // The new rows replace the old ones within start(), so the "gpx" row of the cancelled run
        // is gone at once.
        QCOMPARE(rowIds(*m_model), QStringList { "vehicle" });
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("finished"), 30000);
        QCOMPARE(m_model->phase(), SnapshotPhase::finished(2, 0));
        // The reset to "" of the start, then the vehicle files only.
        names.removeAll(QString());
        names.sort();
        QCOMPARE(names, (QStringList { "Enduro.srf", "Tourer.srf" }));
        // The counter stood at 2 or more when the old run was cancelled. The start sets it to 0
        // and each Vehicle file adds one; a late event of the old run would add a further entry.
        QCOMPARE(counts, (QList<qint64> { 0, 1, 2 }));
        QCOMPARE(m_model->filesTransferred(), 2);
        QCOMPARE(stateOf(*m_model, "vehicle"), FolderTransferState::completed);
        QCOMPARE(filesBelow(second.path()), (QStringList { "Vehicle/Enduro.srf", "Vehicle/Tourer.srf" }));
    }

    // Reset clears the run's traces and keeps the ticks and the device.
    void resetKeepsSelectionAndDevice()
    {
        SnapshotSelection selection = only({ &SnapshotSelection::vehicle, &SnapshotSelection::themes });
        // Neither this nor Themes is on by default, so a reset that went back to the defaults
        // would be noticed.
        selection.themesDateFilter = true;
        // The failed file makes sure that there is an error for the reset to clear.
        m_navigator->setFaults(QJsonObject { { "downloadFails", QJsonArray { "Enduro.srf" } } });
        prepare(selection);
        start(destination());
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phaseName(), QStringLiteral("finished"), 30000);
        QCOMPARE(m_model->errors().size(), 1);
        m_model->reset();
        QCOMPARE(m_model->phase(), SnapshotPhase::idle());
        QVERIFY(m_model->folderStatus().isEmpty());
        QVERIFY(m_model->errors().isEmpty());
        QCOMPARE(m_model->currentFileName(), QString());
        QCOMPARE(m_model->filesTransferred(), 0);
        QCOMPARE(m_model->totalFilesScanned(), 0);
        QVERIFY(m_model->hasDevice());
        QVERIFY(m_model->themes() && m_model->themesDateFilter() && m_model->vehicle() && !m_model->gpx());
        QCOMPARE(m_model->selection().themesDateCutoff, selection.themesDateCutoff);
    }

    // The picker sets the day and keeps the cut-off's time of day.
    void aPickedDayKeepsTheTimeOfDay()
    {
        m_model->setSelection(SnapshotSelection(creation));
        // Compared in local time, as the setter takes a local day. The time of day has to survive
        // a change of date into another month.
        const QTime time = m_model->selection().poiDateCutoff.toLocalTime().time();
        m_model->setPoiCutoffDate(QDate(2026, 2, 3));
        QCOMPARE(m_model->poiCutoffDate(), QDate(2026, 2, 3));
        QCOMPARE(m_model->selection().poiDateCutoff.toLocalTime().time(), time);
        // Both cut-offs derive from the same creation time, so a fresh selection tells what the
        // untouched Themes cut-off must still be.
        QCOMPARE(m_model->selection().themesDateCutoff, SnapshotSelection(creation).themesDateCutoff);
    }
};

QTEST_MAIN(DeviceSnapshotViewModelTest)
#include "tst_DeviceSnapshotViewModel.moc"
