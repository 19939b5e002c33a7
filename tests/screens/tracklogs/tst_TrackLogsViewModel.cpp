/*
 * Drives a TrackLogsViewModel through loadTrackLogs() and checks what it then publishes: load
 * state, sessions, list rows, error text and selection. The volume tests build a temporary folder,
 * load it through loadVolume() and need no device service; the MTP tests set up a simulated
 * navigator, activate it and pass in a service with its temporary file manager. The fixtures
 * differ in their number of sessions, two in the navigator log and one in the extensions log, so a
 * session count also tells which file was read. The tests of overtaken and reset loads hold back
 * the file work, act while the load is pending, then release it and await its end before the last
 * checks.
 */
#include "formats/gpx/TrackLogParserError.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace wl;
using namespace wl::test;

namespace {

QByteArray fixture(const QString& name)
{
    return readFile(fixturePath(QStringLiteral("gpx/") + name));
}

// A mounted navigator: a folder with the given files below its root.
class Volume {
public:
    // Makes the parent folders before writing, since a new volume is an empty folder. A path such
    // as "GPX/CurrentTrackLog.gpx" therefore needs no further set-up, and a test chooses the
    // spelling of folder and file freely.
    void add(const QString& relativePath, const QByteArray& bytes)
    {
        const QString path = m_root.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
    }
    QUrl url() const { return QUrl::fromLocalFile(m_root.path()); }

private:
    // The folder is deleted together with the Volume, so a Volume has to outlive every load that
    // reads from it.
    QTemporaryDir m_root;
};

// Loads without service, file manager or separate volume URL, so the path inside the source
// decides what is read. It returns once the task has ended, which lets callers check the outcome
// on the next line.
void loadVolume(TrackLogsViewModel& vm, const Volume& volume)
{
    awaitTask(vm.loadTrackLogs(TripSource::volume(volume.url()), nullptr, nullptr, std::nullopt, 0));
}

} // namespace

class TrackLogsViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        prepareEnvironment();
    }

    void volumeLoads_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("pathOnVolume");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("sessions");

        // The columns are the fixture, the path it is written to, the expected load state and the
        // expected number of sessions.
        QTest::newRow("navigator form") << "tracklog-navigator~hand.gpx"
                                        << "GPX/CurrentTrackLog.gpx"
                                        << "loaded" << 2;
        QTest::newRow("extensions under other prefixes") << "tracklog-extensions~hand.gpx"
                                                         << "GPX/CurrentTrackLog.gpx"
                                                         << "loaded" << 1;
        // The log is found by its name without regard to case. These two rows matter on file
        // systems that tell "currenttracklog.gpx" and "CurrentTrackLog.gpx" apart, where opening
        // the usual spelling would fail.
        QTest::newRow("second spelling") << "tracklog-navigator~hand.gpx"
                                         << "GPX/currenttracklog.gpx"
                                         << "loaded" << 2;
        QTest::newRow("third spelling") << "tracklog-extensions~hand.gpx"
                                        << "GPX/CURRENTTRACKLOG.GPX"
                                        << "loaded" << 1;
        // A log that was read but holds no session is "empty", which is a different state from
        // "missing", where there is no log to read.
        QTest::newRow("no session") << "tracklog-empty~hand.gpx"
                                    << "GPX/CurrentTrackLog.gpx"
                                    << "empty" << 0;
        QTest::newRow("damaged") << "tracklog-damaged~hand.gpx"
                                 << "GPX/CurrentTrackLog.gpx"
                                 << "error" << 0;
        // Current.gpx is another file of the navigator and does not stand in for the track log,
        // even though it lies in the right folder.
        QTest::newRow("only Current.gpx") << "current-navigator~hand.gpx"
                                          << "GPX/Current.gpx"
                                          << "missing" << 0;
        QTest::newRow("no GPX folder") << "tracklog-navigator~hand.gpx"
                                       << "Garmin/CurrentTrackLog.gpx"
                                       << "missing" << 0;
        // The path makes CurrentTrackLog.gpx a folder, as add() creates every parent of inner.gpx.
        // A match by name alone would take that folder for the log. The empty fixture name means
        // that the inner file gets a placeholder byte.
        QTest::newRow("a folder of that name") << ""
                                               << "GPX/CurrentTrackLog.gpx/inner.gpx"
                                               << "missing" << 0;
    }

    // Every outcome ends in the load state; the loading flag falls back at the end.
    void volumeLoads()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, pathOnVolume);
        QFETCH(QString, state);
        QFETCH(int, sessions);
        Volume volume;
        volume.add(pathOnVolume, fixtureName.isEmpty() ? QByteArray("x") : fixture(fixtureName));
        TrackLogsViewModel vm;
        // Both spies have to exist before the load starts, or they would miss its first signals
        // and the counts below would be too low.
        QSignalSpy loading(&vm, &TrackLogsViewModel::isLoadingChanged);
        QSignalSpy finished(&vm, &TrackLogsViewModel::loadFinished);

        loadVolume(vm, volume);

        QCOMPARE(vm.loadStateText(), state);
        QCOMPARE(vm.sessionCount(), sessions);
        QCOMPARE(vm.sessionModel()->rowCount(), sessions);
        QCOMPARE(vm.isLoading(), false);
        // One change to true at the start and one back to false at the end, for a missing or
        // damaged log just as for a loaded one. A further change would make a busy indicator
        // flicker.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(finished.count(), 1);
        // The fixed prefix is compared and the parser's own words after it are left open. In the
        // other states the message has to be empty.
        if (state == QStringLiteral("error"))
            QVERIFY2(vm.errorMessage().startsWith(QStringLiteral("Failed to parse track log: ")),
                qPrintable(vm.errorMessage()));
        else
            QCOMPARE(vm.errorMessage(), QString());
    }

    // A track log of a volume that is no regular file of the volume is never opened and the
    // volume has no log; a link leading off the volume is not followed, not even to a log.
    void volumeLogsThatAreNoFilesOfTheVolumeAreMissing_data()
    {
        addHostileEntryRows(HostileRows::insideAFolder);
    }
    void volumeLogsThatAreNoFilesOfTheVolumeAreMissing()
    {
        QFETCH(HostileEntry, entry);
        Volume volume;
        // This file brings the GPX folder into being. Without it the entry below would have no
        // place, and "missing" could come from the absent folder rather than from the entry.
        volume.add(QStringLiteral("GPX/readme.txt"), "x");
        const QString path = volume.url().toLocalFile() + QStringLiteral("/GPX/CurrentTrackLog.gpx");
        // The entry is given a valid log of two sessions to work with, so a load that reads that
        // log shows up as "loaded" with two sessions instead of passing unnoticed.
        WL_MAKE_HOSTILE_ENTRY(entry, path, fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        // The watch has to stand before the load begins to notice an opening. It is null for
        // entries that need none, hence the test for null at the end. Opening a FIFO matters in
        // itself: a blocking open for reading waits until someone opens it for writing.
        const std::unique_ptr<FifoWatch> watch = watchHostileEntry(entry, path);
        TrackLogsViewModel vm;

        loadVolume(vm, volume);

        QCOMPARE(vm.loadStateText(), QStringLiteral("missing"));
        QCOMPARE(vm.sessionCount(), 0);
        QCOMPARE(vm.errorMessage(), QString());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // Values that are not numbers are left out of the points and of the statistics.
    void navigatorSessionsAndStatistics()
    {
        Volume volume;
        volume.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        loadVolume(vm, volume);
        // A failed QCOMPARE leaves the test function, so this check also guards the at(0) and
        // at(1) below against a list that is too short.
        QCOMPARE(vm.sessionCount(), 2);

        const TrackLogSession& ride = vm.sessions().at(0);
        QCOMPARE(ride.name, std::optional<QString>(QStringLiteral("Morning Ride")));
        QCOMPARE(ride.points.size(), 4);
        // The distance is a sum of floating-point results, so it is compared within a centimetre
        // rather than exactly.
        QVERIFY2(std::fabs(ride.totalDistance - 333.958) < 0.01, qPrintable(QString::number(ride.totalDistance)));
        QCOMPARE(ride.duration, std::optional<double>(90.0));
        // This point has lost its elevation, speed and lean but keeps its course of 92: a bad
        // value costs that value alone, not the point, which still counts among the four.
        const TrackLogPoint& odd = ride.points.at(2);
        QCOMPARE(odd.elevation, std::nullopt);
        QCOMPARE(odd.speed, std::nullopt);
        QCOMPARE(odd.lean, std::nullopt);
        QCOMPARE(odd.course, std::optional<double>(92.0));
        const TrackLogStatistics& s = ride.statistics;
        // Lean to the left is negative and lean to the right positive, so the greatest left lean
        // is the lowest value, here -40, and the greatest right lean the highest, here 30.
        QCOMPARE(s.maxSpeed, std::optional<double>(20.0));
        QCOMPARE(s.maxLeanLeft, std::optional<double>(-40.0));
        QCOMPARE(s.maxLeanRight, std::optional<double>(30.0));
        QCOMPARE(s.highestElevation, std::optional<double>(140.0));
        QCOMPARE(s.lowestElevation, std::optional<double>(90.0));

        // A session without name and duration keeps its points, and the gaps stay nullopt in the
        // data. The title shown in their place belongs to the list model, as the rows below show.
        const TrackLogSession& unnamed = vm.sessions().at(1);
        QCOMPARE(unnamed.name, std::nullopt);
        QCOMPARE(unnamed.duration, std::nullopt);
        QCOMPARE(unnamed.points.size(), 2);

        // The rows the list shows.
        const QModelIndex first = vm.sessionModel()->index(0);
        const QModelIndex second = vm.sessionModel()->index(1);
        QCOMPARE(first.data(TrackLogSessionListModel::TitleRole).toString(), QStringLiteral("Morning Ride"));
        // The texts round differently: 333.958 metres become "334 m", while 90 seconds become "1
        // min", as started minutes are not counted.
        QCOMPARE(first.data(TrackLogSessionListModel::DistanceTextRole).toString(), QStringLiteral("334 m"));
        QCOMPARE(first.data(TrackLogSessionListModel::DurationTextRole).toString(), QStringLiteral("1 min"));
        // The row falls back to "Track Session" for the missing name, and an unknown duration
        // gives an empty text rather than a zero.
        QCOMPARE(second.data(TrackLogSessionListModel::TitleRole).toString(), QStringLiteral("Track Session"));
        QCOMPARE(second.data(TrackLogSessionListModel::DurationTextRole).toString(), QString());
    }

    void sourcesWithoutTrackLogAreMissing_data()
    {
        QTest::addColumn<bool>("singleFile");
        QTest::newRow("directory") << false;
        QTest::newRow("single file") << true;
    }

    // Only a navigator has a track log: a directory or a file source is never read.
    void sourcesWithoutTrackLogAreMissing()
    {
        QFETCH(bool, singleFile);
        Volume volume;
        // A valid log lies where a volume would have it, so "missing" can come from the kind of
        // source alone.
        volume.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        const TripSource source = singleFile
            ? TripSource::singleFile(QUrl::fromLocalFile(volume.url().toLocalFile() + "/GPX/CurrentTrackLog.gpx"))
            : TripSource::directory(volume.url());
        // The volume URL is handed over as well and points at the folder with the log. It must not
        // turn a directory or file source into a volume.
        awaitTask(vm.loadTrackLogs(source, nullptr, nullptr, volume.url(), 0));
        QCOMPARE(vm.loadStateText(), QStringLiteral("missing"));
        QCOMPARE(vm.sessionCount(), 0);
        QCOMPARE(vm.isLoading(), false);
    }

    void volumeURLWinsOverTheSourcePath()
    {
        // The two volumes hold logs with different numbers of sessions: one in the volume given as
        // URL, two in the one the source names. The count at the end thus tells which was read.
        Volume given;
        given.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-extensions~hand.gpx")));
        Volume other;
        other.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        awaitTask(vm.loadTrackLogs(TripSource::volume(other.url()), nullptr, nullptr, given.url(), 0));
        QCOMPARE(vm.sessionCount(), 1);
    }

    // A load that a newer one overtook publishes nothing, even when it ends last.
    void aSupersededLoadIsDropped()
    {
        Volume volume;
        volume.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        QSignalSpy finished(&vm, &TrackLogsViewModel::loadFinished);
        // Keeps the file work from running until release(), so the first load is certain to be
        // still under way when the second one starts.
        HeldPool held;
        // The task is kept instead of awaited: it runs up to its first wait at once, which is why
        // isLoading() already holds on the next line.
        QCoro::Task<> first = vm.loadTrackLogs(TripSource::volume(volume.url()), nullptr, nullptr, std::nullopt, 0);
        QVERIFY(vm.isLoading());
        // The newer load needs no file work: it ends before the first one resumes.
        awaitTask(vm.loadTrackLogs(TripSource::directory(volume.url()), nullptr, nullptr, std::nullopt, 0));
        QCOMPARE(vm.loadStateText(), QStringLiteral("missing"));
        // The first load now gets its file work done and finds two sessions. It has to be awaited
        // before the checks, which would otherwise pass merely because it had not ended yet.
        held.release();
        awaitTask(std::move(first));
        QCOMPARE(vm.loadStateText(), QStringLiteral("missing"));
        QCOMPARE(vm.sessionCount(), 0);
        QCOMPARE(vm.isLoading(), false);
        // The one signal is the newer load's; the overtaken load ends without announcing itself,
        // so nobody waiting for loadFinished takes it for a result.
        QCOMPARE(finished.count(), 1);
    }

    // reset() while a load runs: empty and idle at once, and the load's outcome never lands.
    void resetDropsTheRunningLoad()
    {
        Volume volume;
        volume.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        // A finished load and a selection come first, so that reset() has sessions and a selected
        // session to clear as well as a running load to drop.
        loadVolume(vm, volume);
        vm.setSelectedSession(vm.sessions().at(0));
        // Taken after the first load on purpose: held earlier, it would keep loadVolume() from
        // ending.
        HeldPool held;
        QCoro::Task<> load = vm.loadTrackLogs(TripSource::volume(volume.url()), nullptr, nullptr, std::nullopt, 0);
        QVERIFY(vm.isLoading());
        // The checks that follow run before the held work is released, so they prove that reset()
        // does not wait for the load. The same checks after the release prove that the late result
        // changes nothing.
        vm.reset();
        QCOMPARE(vm.loadStateText(), QStringLiteral("idle"));
        QCOMPARE(vm.sessionCount(), 0);
        QVERIFY(!vm.hasSelection());
        QCOMPARE(vm.isLoading(), false);
        held.release();
        awaitTask(std::move(load));
        QCOMPARE(vm.loadStateText(), QStringLiteral("idle"));
        QCOMPARE(vm.sessionCount(), 0);
        QCOMPARE(vm.isLoading(), false);
    }

    // The list's writes land after the current update, in the order they were made; a reload
    // keeps the old selection, which then names no row.
    void selectionWritesAreDeferred()
    {
        Volume volume;
        volume.add(QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        TrackLogsViewModel vm;
        loadVolume(vm, volume);
        // Created after the load, so it counts just the selection changes made below.
        QSignalSpy changed(&vm, &TrackLogsViewModel::selectedSessionChanged);

        // The selection is still empty right after the call and appears once the event loop runs,
        // hence QTRY_VERIFY on the second check.
        vm.selectRowLater(1);
        QVERIFY(!vm.hasSelection());
        QTRY_VERIFY(vm.hasSelection());
        QCOMPARE(vm.selectedSession()->id, vm.sessions().at(1).id);
        QCOMPARE(vm.selectedRow(), 1);
        QCOMPARE(vm.selectedTitle(), QStringLiteral("Track Session"));

        vm.selectRowLater(0);
        vm.selectRowLater(1);
        vm.selectRowLater(0);
        // The count is one change from the first selection plus three from these calls. Writes
        // waiting together are not merged into the last one, and row 0 wins because it was asked
        // for last.
        QTRY_COMPARE(changed.count(), 4);
        QCOMPARE(vm.selectedRow(), 0);
        QCOMPARE(vm.selectedTitle(), QStringLiteral("Morning Ride"));
        QCOMPARE(vm.selectedDistanceText(), QStringLiteral("334 m"));
        QCOMPARE(vm.selectedDurationText(), QStringLiteral("1 min"));

        // The selection is held as a session, not as a row number. The same file is read again and
        // gives the same two sessions, yet neither counts as the selected one, so selectedRow() is
        // -1 while hasSelection() stays true.
        const QUuid before = vm.selectedSession()->id;
        loadVolume(vm, volume);
        QVERIFY(vm.hasSelection());
        QCOMPARE(vm.selectedSession()->id, before);
        QCOMPARE(vm.selectedRow(), -1);

        // Row -1 clears the selection, and this write is deferred like the others: the old
        // selection is still there on the next line.
        vm.selectRowLater(-1);
        QVERIFY(vm.hasSelection());
        QTRY_VERIFY(!vm.hasSelection());
    }

    // The last column is the file name the load announces, in the device's own spelling. An empty
    // one means that neither an announcement nor a copy is expected.
    void mtpLoads_data()
    {
        QTest::addColumn<QString>("pathOnDevice");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("downloaded");

        QTest::newRow("navigator spelling") << "GPX/CurrentTrackLog.gpx"
                                            << "loaded"
                                            << "CurrentTrackLog.gpx";
        QTest::newRow("other letter cases") << "Gpx/CurrentTrackLog.GPX"
                                            << "loaded"
                                            << "CurrentTrackLog.GPX";
        QTest::newRow("no track log") << "GPX/Current.gpx"
                                      << "missing"
                                      << "";
        QTest::newRow("no GPX folder") << "Garmin/CurrentTrackLog.gpx"
                                       << "missing"
                                       << "";
    }

    // Over MTP the file is found without regard to case, announced, and copied into the
    // download folder as "CurrentTrackLog.gpx".
    void mtpLoads()
    {
        QFETCH(QString, pathOnDevice);
        QFETCH(QString, state);
        QFETCH(QString, downloaded);
        DeviceServiceFixture device;
        device.navigator.addFile(pathOnDevice, fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        device.navigator.activate();
        // The load takes shared ownership of its service, so it gets a copy of the fixture's
        // service under a shared pointer.
        const auto service = std::make_shared<GarminDeviceService>(*device.service);
        TrackLogsViewModel vm;

        // The load is awaited inside the capture, so everything it prints up to its end lands in
        // the output.
        const QByteArray output = captureStandardOutput([&] {
            awaitTask(vm.loadTrackLogs(TripSource::mtp(QStringLiteral("zumo XT2")), service,
                service->temporaryFileManager(), std::nullopt, 1));
        });

        QCOMPARE(vm.loadStateText(), state);
        QCOMPARE(vm.sessionCount(), state == QStringLiteral("loaded") ? 2 : 0);
        const QStringList lines = DeviceServiceFixture::serviceLines(output, QStringLiteral("[TrackLogsViewModel]"));
        // The copy has a fixed name whatever the device calls the file: "CurrentTrackLog.GPX" is
        // announced in that spelling but stored as "CurrentTrackLog.gpx".
        const QString copy = QDir(device.downloadDirectory()).filePath(QStringLiteral("CurrentTrackLog.gpx"));
        if (downloaded.isEmpty()) {
            QCOMPARE(lines, QStringList());
            QVERIFY(!QFile::exists(copy));
        } else {
            QCOMPARE(lines, QStringList { QStringLiteral("[TrackLogsViewModel] Downloading ") + downloaded });
            QCOMPARE(readFile(copy), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        }
    }

    // With two navigators attached the track log is read from the one whose serial is given
    // (the one the user accepted), not from the first one found.
    void mtpLoadsTheAcceptedNavigatorsTrackLog()
    {
        DeviceServiceFixture device;
        device.navigator.addFile(
            QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        device.addSecondNavigator();
        // The second navigator has a log at the same path, but with other content. The bytes of
        // the downloaded copy then tell which of the two was read.
        device.navigator.addFile(QStringLiteral("GPX/CurrentTrackLog.gpx"),
            fixture(QStringLiteral("tracklog-extensions~hand.gpx")), 1700000000,
            QString::fromLatin1(DeviceServiceFixture::kSecondFolder));
        device.navigator.activate();
        const auto service = std::make_shared<GarminDeviceService>(*device.service);
        TrackLogsViewModel vm;
        captureStandardOutput([&] {
            awaitTask(vm.loadTrackLogs(TripSource::mtp(QStringLiteral("zumo XT")), service,
                service->temporaryFileManager(), std::nullopt, 1,
                QString::fromLatin1(DeviceServiceFixture::kSecondSerial)));
        });
        QCOMPARE(vm.loadStateText(), QStringLiteral("loaded"));
        QCOMPARE(readFile(QDir(device.downloadDirectory()).filePath(QStringLiteral("CurrentTrackLog.gpx"))),
            fixture(QStringLiteral("tracklog-extensions~hand.gpx")));
    }

    // One download per connection generation: the same generation parses the copy again,
    // a new one downloads afresh.
    void mtpDownloadsOncePerGeneration()
    {
        DeviceServiceFixture device;
        device.navigator.addFile(
            QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        device.navigator.activate();
        const auto service = std::make_shared<GarminDeviceService>(*device.service);
        TrackLogsViewModel vm;
        const auto load = [&](quint64 generation) {
            awaitTask(vm.loadTrackLogs(TripSource::mtp(QStringLiteral("zumo XT2")), service,
                service->temporaryFileManager(), std::nullopt, generation));
        };

        load(4);
        QCOMPARE(device.operationNames(QStringLiteral("download")).size(), 1);
        // The log on the device is replaced by one with a single session. The next load of
        // generation 4 must still give two, from the copy made before; generation 5 downloads
        // again and gives one.
        device.navigator.addFile(
            QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-extensions~hand.gpx")));
        load(4);
        QCOMPARE(device.operationNames(QStringLiteral("download")).size(), 1);
        QCOMPARE(vm.sessionCount(), 2);
        load(5);
        QCOMPARE(device.operationNames(QStringLiteral("download")).size(), 2);
        QCOMPARE(vm.sessionCount(), 1);
        QCOMPARE(vm.loadStateText(), QStringLiteral("loaded"));
    }

    // A failed download is an error with the engine's description, and the next load tries again.
    void mtpDownloadFailureIsRetried()
    {
        DeviceServiceFixture device;
        device.navigator.addFile(
            QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        // The fault applies to the download of this one file, so the log is still found and the
        // load fails at the copying step, not as "missing".
        device.navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "CurrentTrackLog.gpx" } } });
        device.navigator.activate();
        const auto service = std::make_shared<GarminDeviceService>(*device.service);
        TrackLogsViewModel vm;
        // Both loads use generation 1. A failed download must therefore not count as that
        // generation's one download, or the second load would have no copy to parse.
        const auto load = [&] {
            awaitTask(vm.loadTrackLogs(TripSource::mtp(QStringLiteral("zumo XT2")), service,
                service->temporaryFileManager(), std::nullopt, 1));
        };

        load();
        QCOMPARE(vm.loadStateText(), QStringLiteral("error"));
        QVERIFY(!vm.errorMessage().isEmpty());
        QCOMPARE(vm.sessionCount(), 0);

        // An empty object clears the faults, and the retry needs no new connection to succeed.
        device.navigator.setFaults(QJsonObject {});
        load();
        QCOMPARE(vm.loadStateText(), QStringLiteral("loaded"));
        QCOMPARE(vm.sessionCount(), 2);
    }

    void mtpWithoutNavigatorIsMissing()
    {
        DeviceServiceFixture device;
        // With another vendor id the attached device does not count as a navigator. The id is
        // changed before activate(), and the device does hold a log, so "missing" comes from the
        // id.
        device.navigator.description()[QStringLiteral("vendorId")] = 0x1234;
        device.navigator.addFile(
            QStringLiteral("GPX/CurrentTrackLog.gpx"), fixture(QStringLiteral("tracklog-navigator~hand.gpx")));
        device.navigator.activate();
        const auto service = std::make_shared<GarminDeviceService>(*device.service);
        TrackLogsViewModel vm;
        awaitTask(vm.loadTrackLogs(
            TripSource::mtp(QStringLiteral("zumo XT2")), service, service->temporaryFileManager(), std::nullopt, 1));
        QCOMPARE(vm.loadStateText(), QStringLiteral("missing"));
        // No folder was listed, so the device was ruled out before its files were looked at.
        QCOMPARE(device.navigator.operations(QStringLiteral("list")).size(), 0);
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TrackLogsViewModelTest)
#include "tst_TrackLogsViewModel.moc"
