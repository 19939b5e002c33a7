#include "device/LocalGPXProvider.h"
#include "device/MTPGPXProvider.h"
#include "platform/UuidText.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/device/InterruptedWrite.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoro/QCoroFuture>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

Q_DECLARE_METATYPE(wl::StoredDeviceInfo)

using namespace wl;
using namespace wl::test;

namespace {

QUrl folderUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

QCoro::Task<> waitFor(QFuture<void> future)
{
    co_await future;
}

StoredDeviceInfo stored(const QString& id, GarminDeviceType type)
{
    return { id, QStringLiteral("Stored ") + id, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), type };
}

} // namespace

class TripListViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TripListFixture> f;
    QTemporaryDir m_files;

    QString makeFolder(const QString& relative)
    {
        const QString path = m_files.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        QVERIFY(m_files.isValid());
        f = std::make_unique<TripListFixture>();
    }
    void cleanup() { f.reset(); }

    // A directory lists its trips by name (Unicode scalar order: upper case first); one
    // without trips keeps the source it had and says so.
    void directorySourcesListTripsByNameAndKeepTheSourceWhenEmpty()
    {
        const QString folder = makeFolder(QStringLiteral("rides"));
        writeFile(folder + QStringLiteral("/one.trip"), TripListFixture::trip(QStringLiteral("alps")));
        writeFile(folder + QStringLiteral("/two.trip"), TripListFixture::trip(QStringLiteral("Coast"), 1));
        writeFile(folder + QStringLiteral("/three.trip"), TripListFixture::trip(QStringLiteral("Black Forest")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(folderUrl(folder)); }));
        QCOMPARE(f->tripNames(), QStringList({ "Black Forest", "Coast", "alps" }));
        QCOMPARE(f->viewModel->activeSource(), TripSource::directory(folderUrl(folder)));
        QCOMPARE(f->viewModel->activeSourceKind(), QStringLiteral("directory"));
        QVERIFY(!f->viewModel->isLoading());
        QVERIFY(!f->viewModel->errorMessage());
        QVERIFY(f->viewModel->trips()->items().at(1).isImported);
        const QModelIndex coast = f->viewModel->trips()->index(1);
        QCOMPARE(coast.data(TripListModel::DetailTextRole).toString(), QStringLiteral("2 waypoints"));
        QCOMPARE(coast.data(TripListModel::IsImportedRole).toBool(), true);

        const QString empty = makeFolder(QStringLiteral("empty"));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(folderUrl(empty)); }));
        QCOMPARE(f->viewModel->errorMessageText(), QStringLiteral("No .trip files found in the selected directory"));
        QVERIFY(f->tripNames().isEmpty());
        QCOMPARE(f->viewModel->activeSource(), TripSource::directory(folderUrl(folder)));
        QVERIFY(!f->viewModel->isLoading());
    }

    void singleFileSources_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("named trip") << "ride.trip" << TripListFixture::trip(QStringLiteral("Dolomites")) << "Dolomites"
                                    << "";
        QTest::newRow("empty name uses the file name")
            << "Sunday loop.trip" << TripListFixture::trip(QString()) << "Sunday loop"
            << "";
        QTest::newRow("missing file") << "" << QByteArray() << ""
                                      << "Failed to parse trip file: The selected file was not found.";
    }
    void singleFileSources()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, error);
        const QString path = m_files.filePath(fileName.isEmpty() ? QStringLiteral("gone.trip") : fileName);
        if (!fileName.isEmpty())
            writeFile(path, bytes);
        QVERIFY(f->load([&] { f->viewModel->loadTripFile(QUrl::fromLocalFile(path)); }));
        if (error.isEmpty()) {
            QCOMPARE(f->tripNames(), QStringList { name });
            QCOMPARE(f->viewModel->activeSource(), TripSource::singleFile(QUrl::fromLocalFile(path)));
            QVERIFY(!f->viewModel->errorMessage());
            QCOMPARE(f->viewModel->trips()->items().constFirst().waypointCount, 2);
        } else {
            QCOMPARE(f->viewModel->errorMessageText(), error);
            QVERIFY(!f->viewModel->hasActiveSource());
            QVERIFY(f->tripNames().isEmpty());
        }
        QVERIFY(!f->viewModel->isLoading());
    }

    // Volumes: the system and vehicle folders found by their fixed names, the bookmark stored
    // whether or not trips are there, and dropped again by a disconnect.
    void volumeSourcesSetTheFolderFlagsAndTheBookmark_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QStringList>("trips");
        QTest::addColumn<QString>("error");
        QTest::newRow("no system folder") << QStringList { "Garmin/Vehicle" } << false << true << QStringList {} << "";
        QTest::newRow("system folder with trips")
            << QStringList { ".System/Trips", "vehicle" } << true << true << QStringList { "Coast" } << "";
        QTest::newRow("plain System without Trips")
            << QStringList { "System" } << true << false << QStringList {}
            << "The Zumo system folder (.system) was not found. Please ensure you selected the correct volume and that "
               "the device is mounted.";
    }
    void volumeSourcesSetTheFolderFlagsAndTheBookmark()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, system);
        QFETCH(bool, vehicle);
        QFETCH(QStringList, trips);
        QFETCH(QString, error);
        const QString name
            = QStringLiteral("NAVIGATOR-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString volume = makeFolder(name);
        for (const QString& folder : folders)
            makeFolder(name + QLatin1Char('/') + folder);
        for (const QString& name : trips)
            writeFile(volume + QStringLiteral("/.System/Trips/") + name + QStringLiteral(".trip"),
                TripListFixture::trip(name));
        QVERIFY(f->load([&] { f->viewModel->loadVolume(folderUrl(volume)); }));
        QCOMPARE(f->viewModel->isSystemFolderAvailable(), system);
        QCOMPARE(f->viewModel->isVehicleFolderAvailable(), vehicle);
        QCOMPARE(f->tripNames(), trips);
        QVERIFY(f->device.settings->contains(SettingsKeys::zumoVolumeBookmark));
        if (error.isEmpty()) {
            QVERIFY(!f->viewModel->errorMessage());
            QCOMPARE(f->viewModel->volumeURL(), folderUrl(volume));
        } else {
            QCOMPARE(f->viewModel->errorMessageText(), error);
            QVERIFY(!f->viewModel->hasActiveSource());
        }

        // Dropping a volume source forgets its bookmark; a volume that never became the
        // source is not dropped, so its bookmark stays until one is.
        f->viewModel->disconnect();
        QCOMPARE(f->device.settings->contains(SettingsKeys::zumoVolumeBookmark), !error.isEmpty());
        QVERIFY(!f->viewModel->hasActiveSource());
        QVERIFY(!f->viewModel->isSystemFolderAvailable());
        QVERIFY(!f->viewModel->isVehicleFolderAvailable());
    }

    // Loads are not serialised: a later load or a disconnect wins, whatever order the
    // results come back in, and a dropped source never comes back. The older load is held on
    // the list's file executor, so it is surely still under way when it loses its place (a
    // load whose reading ends before the load awaits it finishes inside its call, and is then
    // not superseded at all).
    void aSupersededLoadNeverWritesAndADisconnectSticks_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("superseder");
        QTest::newRow("a later folder, results in order") << "folder"
                                                          << "folder";
        QTest::newRow("a later volume, done first") << "folder"
                                                    << "volume";
        QTest::newRow("a disconnect while a folder is listed") << "folder"
                                                               << "disconnect";
        QTest::newRow("a disconnect while a trip file is read") << "file"
                                                                << "disconnect";
    }
    void aSupersededLoadNeverWritesAndADisconnectSticks()
    {
        QFETCH(QString, held);
        QFETCH(QString, superseder);
        const QString earlier = makeFolder(QStringLiteral("earlier"));
        const QString first = makeFolder(QStringLiteral("first"));
        const QString second = makeFolder(QStringLiteral("second"));
        // No system folder: the volume's load reads no trips, so it ends while the file work is held.
        const QString volume = makeFolder(QStringLiteral("NAVIGATOR-later"));
        writeFile(earlier + QStringLiteral("/e.trip"), TripListFixture::trip(QStringLiteral("Earlier")));
        writeFile(first + QStringLiteral("/a.trip"), TripListFixture::trip(QStringLiteral("First")));
        writeFile(second + QStringLiteral("/b.trip"), TripListFixture::trip(QStringLiteral("Second")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(folderUrl(earlier)); }));
        QCOMPARE(f->tripNames(), QStringList { "Earlier" });

        QSignalSpy finished(f->viewModel.get(), &TripListViewModel::loadFinished);
        HeldExecutor fileWork(*f->fileWork);
        if (held == QLatin1String("folder"))
            f->viewModel->loadDirectory(folderUrl(first));
        else
            f->viewModel->loadTripFile(QUrl::fromLocalFile(first + QStringLiteral("/a.trip")));
        QVERIFY(f->viewModel->isLoading());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(f->tripNames(), QStringList { "Earlier" });

        std::optional<TripSource> source;
        QStringList names;
        if (superseder == QLatin1String("folder")) {
            f->viewModel->loadDirectory(folderUrl(second));
            source = TripSource::directory(folderUrl(second));
            names = QStringList { "Second" };
        } else if (superseder == QLatin1String("volume")) {
            f->viewModel->loadVolume(folderUrl(volume));
            QVERIFY(!finished.isEmpty() || finished.wait(20000));
            source = TripSource::volume(folderUrl(volume));
            QCOMPARE(f->viewModel->activeSource(), source);
        } else {
            f->viewModel->disconnect();
            QVERIFY(!f->viewModel->isLoading());
        }
        // Returns once every result of the held work (the older load's first) has come back.
        fileWork.release();
        QCOMPARE(finished.size(), source ? 1 : 0);
        QCOMPARE(f->viewModel->activeSource(), source);
        QCOMPARE(f->tripNames(), names);
        QVERIFY(!f->viewModel->isLoading());
        QCOMPARE(f->viewModel->errorMessageText(), QString());
    }

    // Over MTP: trips downloaded from the navigator and listed by name, the source named by
    // the navigator; without a system folder the navigator is the source with no trips.
    void mtpLoadListsTheNavigatorsTrips_data()
    {
        QTest::addColumn<bool>("systemFolder");
        QTest::newRow("with .System") << true;
        QTest::newRow("without .System") << false;
    }
    void mtpLoadListsTheNavigatorsTrips()
    {
        QFETCH(bool, systemFolder);
        if (systemFolder) {
            f->device.navigator.addFile(".System/Trips/b.trip", TripListFixture::trip(QStringLiteral("Pass road")));
            f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        }
        f->device.navigator.addFolder("Vehicle");
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QCOMPARE(f->viewModel->activeSource(), TripSource::mtp(QStringLiteral("zumo XT2")));
        QCOMPARE(f->viewModel->isSystemFolderAvailable(), systemFolder);
        QVERIFY(f->viewModel->isVehicleFolderAvailable());
        QCOMPARE(f->tripNames(), systemFolder ? QStringList({ "Lake tour", "Pass road" }) : QStringList());
        QVERIFY(!f->viewModel->errorMessage());
        QVERIFY(f->viewModel->lastScannedDevice());
        for (const TripItem& item : f->viewModel->trips()->items()) {
            QVERIFY(item.mtpMetadata);
            QVERIFY(item.fileURL.toLocalFile().startsWith(f->device.downloadDirectory()));
        }
    }

    // Trip files the listing found but did not read (one listed larger than a trip can be, one
    // whose copy fails) are not rows, but the list says which they are and why; they stay on
    // the navigator. A listing that reads every file, and a dropped source, say nothing more.
    void tripFilesNotReadAreNamedWithWhy_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("message");
        const QString tooLarge
            = QString::fromUtf8("The trip file \u201cbig.trip\u201d is 600 MB; trip files over 64 MB are not read.");
        const QString copyFailed = QString::fromUtf8(
            "The trip file \u201cbroken.trip\u201d could not be read: the navigator could not send the file. "
            "Check the navigator's cable and try again.");
        QTest::newRow("one too large") << QStringList { "big.trip" }
                                       << "1 trip file on the navigator is not listed; it stays on the navigator as "
                                          "it is:\n"
                + tooLarge;
        QTest::newRow("one too large, one whose copy fails")
            << QStringList { "big.trip", "broken.trip" }
            << "2 trip files on the navigator are not listed; they stay on the navigator as they are:\n" + tooLarge
                + u'\n' + copyFailed;
    }
    void tripFilesNotReadAreNamedWithWhy()
    {
        QFETCH(QStringList, refused);
        QFETCH(QString, message);
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.addFile(".System/Trips/big.trip", TripListFixture::trip(QStringLiteral("Huge")));
        f->device.navigator.addFile(".System/Trips/broken.trip", TripListFixture::trip(QStringLiteral("Broken")));
        QJsonObject faults { { "listedSizes", QJsonObject { { "big.trip", qint64(600) << 20 } } } };
        if (refused.contains(QStringLiteral("broken.trip")))
            faults.insert("downloadFails", QJsonArray { "broken.trip" });
        f->device.navigator.setFaults(faults);
        f->device.navigator.activate();
        QSignalSpy told(f->viewModel.get(), &TripListViewModel::unreadTripsChanged);
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QStringList listed { "Lake tour" };
        if (!refused.contains(QStringLiteral("broken.trip")))
            listed.append(QStringLiteral("Broken"));
        listed.sort();
        QCOMPARE(f->tripNames(), listed);
        QCOMPARE(f->viewModel->unreadTripsMessage(), message);
        QCOMPARE(told.count(), 1);
        QVERIFY(!f->viewModel->errorMessage());
        // Nothing on the navigator was touched.
        QCOMPARE(f->device.deviceFile(".System/Trips/big.trip"), TripListFixture::trip(QStringLiteral("Huge")));
        QCOMPARE(f->device.deviceFile(".System/Trips/broken.trip"), TripListFixture::trip(QStringLiteral("Broken")));

        // Every file read: no word of unread files is left.
        f->device.navigator.setFaults(QJsonObject {});
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QCOMPARE(f->tripNames(), QStringList({ "Broken", "Huge", "Lake tour" }));
        QCOMPARE(f->viewModel->unreadTripsMessage(), QString());

        // A dropped source takes its word with it.
        f->device.navigator.setFaults(faults);
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QCOMPARE(f->viewModel->unreadTripsMessage(), message);
        f->viewModel->disconnect();
        QCOMPARE(f->viewModel->unreadTripsMessage(), QString());
    }

    // The navigator answers but its Trips folder cannot be listed: the message names that
    // step in plain words with the engine's code after them, the rows listed before stay and
    // their local copies can still be opened; once the folder lists again, so does the list.
    void aFailedListingOfTheTripsKeepsTheRows()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.addFile(".System/Trips/b.trip", TripListFixture::trip(QStringLiteral("Pass road")));
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QCOMPARE(f->tripNames(), QStringList({ "Lake tour", "Pass road" }));
        const QList<TripItem> listed = f->viewModel->trips()->items();

        f->device.navigator.setFaults(QJsonObject { { "listError", QJsonArray { "Trips" } } });
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QCOMPARE(f->viewModel->errorMessageText(),
            QStringLiteral("Listing the trips failed: The navigator could not list the folder. "
                           "Refresh the navigator's files and try again."));
        QCOMPARE(f->viewModel->trips()->items(), listed);
        QVERIFY(f->viewModel->hasActiveSource());
        for (const TripItem& item : listed)
            QVERIFY2(QFileInfo::exists(item.fileURL.toLocalFile()), qPrintable(item.fileURL.toLocalFile()));

        f->device.navigator.addFile(".System/Trips/c.trip", TripListFixture::trip(QStringLiteral("Coast")));
        f->device.navigator.setFaults(QJsonObject {});
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QVERIFY(!f->viewModel->errorMessage());
        QCOMPARE(f->tripNames(), QStringList({ "Coast", "Lake tour", "Pass road" }));
    }

    // Two navigators attached, the second one offered and accepted: its trips are listed and
    // its serial is the accepted one, also when it has no system folder or its listing
    // fails; the Current.gpx read for the source and a refresh are the same navigator's.
    void theAcceptedOfTwoNavigatorsIsTheSource_data()
    {
        QTest::addColumn<QString>("secondTrips");
        QTest::addColumn<bool>("listingFails");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("with trips") << ".System/Trips" << false << QStringList { "Second tour" };
        QTest::newRow("without .System") << "" << false << QStringList();
        QTest::newRow("failed listing") << ".System/Trips" << true << QStringList();
    }
    void theAcceptedOfTwoNavigatorsIsTheSource()
    {
        QFETCH(QString, secondTrips);
        QFETCH(bool, listingFails);
        QFETCH(QStringList, names);
        const QString second = QString::fromLatin1(DeviceServiceFixture::kSecondSerial);
        const QString secondFolder = QString::fromLatin1(DeviceServiceFixture::kSecondFolder);
        SimulatedNavigator& navigators = f->device.navigator;
        navigators.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("First tour")));
        navigators.addFile("GPX/Current.gpx", QByteArray("<gpx>first</gpx>"));
        f->device.addSecondNavigator();
        if (!secondTrips.isEmpty())
            navigators.addFile(secondTrips + "/b.trip", TripListFixture::trip(QStringLiteral("Second tour")), 1700000000,
                secondFolder);
        navigators.addFile("GPX/Current.gpx", QByteArray("<gpx>second</gpx>"), 1700000000, secondFolder);
        if (listingFails)
            navigators.description()["faults"] = QJsonObject { { "listError", QJsonArray { "Trips" } } };
        navigators.activate();

        QVERIFY(f->connectNavigator(second));
        const auto check = [&] {
            QCOMPARE(f->viewModel->activeSource(), TripSource::mtp(QStringLiteral("zumo XT")));
            QCOMPARE(f->viewModel->acceptedDeviceSerial(), std::optional<QString>(second));
            QCOMPARE(f->viewModel->acceptedDeviceSerialText(), second);
            QCOMPARE(f->viewModel->lastScannedDevice()->serialNumber(), second);
            QCOMPARE(f->viewModel->isSystemFolderAvailable(), !secondTrips.isEmpty());
            QCOMPARE(f->tripNames(), names);
            QCOMPARE(f->viewModel->errorMessageText().startsWith(QStringLiteral("Listing the trips failed: ")), listingFails);
        };
        check();
        QCOMPARE(f->viewModel->connectionManager()->state().kind(), DeviceConnectionState::Kind::connected);
        QCOMPARE(awaitTask(f->viewModel->makeGPXProvider()->currentGPXData()),
            std::optional<QByteArray>("<gpx>second</gpx>"));
        // The file manager of the window takes the serial the list accepted.
        FileManagerViewModel fileManager;
        fileManager.setDeviceAccess(f->viewModel->garminService(), simulatedNavigatorClients(navigators.root()));
        fileManager.setAcceptedSerial(f->viewModel->acceptedDeviceSerialText());
        awaitTask(fileManager.loadDevice());
        QVERIFY(fileManager.hasDevice());
        QCOMPARE(fileManager.mtpDevice()->serialNumber(), second);
        awaitTask(fileManager.disconnectDevice());

        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        check();
    }

    // No navigator after three scans: the retry lines, the no-device text, no source, and
    // the connection manager in error.
    void mtpLoadWithoutANavigatorScansThreeTimes()
    {
        f->device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        f->device.navigator.activate();
        QByteArray output;
        output = captureStandardOutput([&] { QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); })); });
        const QString text = QStringLiteral("No Zumo device found over MTP. If the device was just reconnected, try "
                                            "unplugging and re-plugging the USB cable.");
        QCOMPARE(DeviceServiceFixture::serviceLines(output, QStringLiteral("[TripListViewModel]")),
            QStringList({ "[TripListViewModel] MTP scan retry 1/2 after 3s delay",
                "[TripListViewModel] MTP scan retry 2/2 after 3s delay" }));
        QCOMPARE(f->viewModel->errorMessageText(), text);
        QVERIFY(!f->viewModel->hasActiveSource());
        QCOMPARE(f->viewModel->connectionManager()->state(), DeviceConnectionState::error(text));
    }

    // A Retry started while the word of the failed attempt (its connection error) is still on
    // its way: the Retry loads the navigator, and the late word does not bring the failure
    // back over it.
    void aFailedAttemptsLateWordLeavesTheRetryAlone()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.setFaults(QJsonObject { { "scanFails", true } });
        f->device.navigator.activate();
        // MTP work of another screen under way: the Retry's clean-up of the download folder
        // then waits for nothing, so it clears the message before the late word is delivered.
        QPromise<void> held;
        held.start();
        auto hold = [future = held.future()] { return waitFor(future); };
        QCoro::Task<> holding = f->serializer->run(std::move(hold));
        QCOMPARE(f->serializer->inFlight(), 1);

        QStringList failures;
        // The view model hands each published state on through its event queue: a call queued
        // behind the first failure's publication runs once that word has been handled.
        bool lateWordHandled = false;
        const QMetaObject::Connection published
            = connect(f->viewModel->connectionManager(), &DeviceConnectionManager::stateChanged, this, [&] {
                  if (f->viewModel->connectionManager()->state().kind() != DeviceConnectionState::Kind::error)
                      return;
                  QMetaObject::invokeMethod(
                      f->viewModel.get(), [&] { lateWordHandled = true; }, Qt::QueuedConnection);
              });
        QSignalSpy finished(f->viewModel.get(), &TripListViewModel::loadFinished);
        const QMetaObject::Connection retry = connect(f->viewModel.get(), &TripListViewModel::loadFinished, this, [&] {
            if (finished.size() > 1 || !failures.isEmpty())
                return;
            failures.append(f->viewModel->errorMessageText());
            f->device.navigator.setFaults(QJsonObject {});
            f->viewModel->loadFromMTP();
        });
        f->viewModel->loadFromMTP();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
        disconnect(retry);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.constFirst().startsWith(QStringLiteral("MTP connection failed: "))
                || failures.constFirst().startsWith(QStringLiteral("No Zumo device found over MTP.")),
            qPrintable(failures.constFirst()));
        QTRY_VERIFY(lateWordHandled);
        disconnect(published);
        QVERIFY(f->viewModel->hasActiveSource());
        QCOMPARE(f->tripNames(), QStringList { QStringLiteral("Lake tour") });
        QCOMPARE(f->viewModel->errorMessageText(), QString());
        QVERIFY(!f->viewModel->isLoading());

        held.finish();
        QTRY_VERIFY(holding.isReady());
        QCOMPARE(f->serializer->inFlight(), 0);
    }

    // The whole connection: a navigator plugged in is offered, "Connect" loads its trips and
    // marks the connection connected; pulling it drops the source and raises the alert.
    void aConfirmedConnectionLoadsAndAPulledNavigatorIsDropped()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.activate();
        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(f->viewModel->showConnectionDialog());
        QCOMPARE(f->viewModel->detectedDeviceName(), QStringLiteral("zumo XT2"));

        QVERIFY(f->load([&] { f->viewModel->confirmConnection(); }));
        QCOMPARE(f->tripNames(), QStringList { "Lake tour" });
        QCOMPARE(f->viewModel->connectionManager()->state().kind(), DeviceConnectionState::Kind::connected);
        QVERIFY(!f->viewModel->showConnectionDialog());

        f->bus->unplug(TripListFixture::kPort);
        QTRY_VERIFY(!f->viewModel->hasActiveSource());
        QVERIFY(f->viewModel->showDisconnectAlert());
        QVERIFY(f->tripNames().isEmpty());
        QCOMPARE(f->viewModel->connectionManager()->state().kind(), DeviceConnectionState::Kind::idle);
        f->viewModel->dismissDisconnectAlert();
        QVERIFY(!f->viewModel->showDisconnectAlert());
    }

    // A pull that a write's own failure has told the rider of: the navigator is dropped as on
    // any pull, but the "Device Disconnected" alert is never shown over that failure. The next
    // navigator connected and pulled raises it again.
    void aPullToldByAWriteRaisesNoSecondAlert()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.activate();
        QVERIFY(f->connectNavigator());
        bool alerted = false;
        const QMetaObject::Connection watch = connect(f->viewModel.get(), &TripListViewModel::connectionChanged,
            this, [&] { alerted = alerted || f->viewModel->showDisconnectAlert(); });

        f->viewModel->disconnectionTold();
        f->bus->unplug(TripListFixture::kPort);
        QTRY_VERIFY(!f->viewModel->hasActiveSource());
        QTRY_VERIFY(!f->viewModel->connectionManager()->showDisconnectAlert());
        QCOMPARE(f->viewModel->connectionManager()->state().kind(), DeviceConnectionState::Kind::idle);
        QVERIFY(!alerted);
        disconnect(watch);

        QVERIFY(f->connectNavigator());
        QVERIFY(f->viewModel->hasActiveSource());
        f->bus->unplug(TripListFixture::kPort);
        QTRY_VERIFY(!f->viewModel->hasActiveSource());
        QTRY_VERIFY(f->viewModel->showDisconnectAlert());
        f->viewModel->dismissDisconnectAlert();
    }

    // A write an earlier run left with the trip deleted on the navigator: the connect puts the
    // trip back from its backup before listing, and the list says which file it put back.
    void aConnectPutsBackWhatAnInterruptedWriteLeftMissing()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.activate();
        const SafeWriteTransaction entry = wl::test::recordInterruptedWrite(*f->device.journal,
            QStringLiteral("3400000001"), { ".System", "Trips" },
            QStringLiteral("Ride.trip"), f->device.backupDirectory(), TripListFixture::trip(QStringLiteral("Ride back")),
            12345);

        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(f->viewModel->showConnectionDialog());
        QSignalSpy told(f->viewModel.get(), &TripListViewModel::settlementMessageChanged);
        QVERIFY(f->load([&] { f->viewModel->confirmConnection(); }));
        QCOMPARE(told.size(), 1);
        QVERIFY2(f->viewModel->settlementMessage().contains(QStringLiteral("Ride.trip")),
            qPrintable(f->viewModel->settlementMessage()));
        QStringList names = f->tripNames();
        names.sort();
        QCOMPARE(names, QStringList({ "Lake tour", "Ride back" }));
        QVERIFY(f->device.journal->load().isEmpty());
        QVERIFY(!QFileInfo::exists(*entry.localBackupPath));
        f->viewModel->clearSettlementMessage();
        QCOMPARE(f->viewModel->settlementMessage(), QString());
    }

    // The journal of an interrupted write cannot be read any more: the connect keeps the backup
    // it named on this computer and the list tells the rider where, and that the journal was
    // set aside.
    void aConnectTellsWhereTheBackupOfAJournalThatCannotBeReadIsKept()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.activate();
        const SafeWriteTransaction entry = wl::test::recordInterruptedWrite(*f->device.journal,
            QStringLiteral("3400000001"), { ".System", "Trips" }, QStringLiteral("Ride.trip"),
            f->device.backupDirectory(), TripListFixture::trip(QStringLiteral("Ride back")), 12345);
        const QByteArray backup = wl::test::readFile(*entry.localBackupPath);
        f->device.settings->setValue(SettingsKeys::refinedSafeWriteTransactions, QByteArray("[{\"id\""));

        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(f->viewModel->showConnectionDialog());
        QSignalSpy told(f->viewModel.get(), &TripListViewModel::settlementMessageChanged);
        QVERIFY(f->load([&] { f->viewModel->confirmConnection(); }));
        QCOMPARE(told.size(), 1);
        const QString kept = f->device.backupDirectory() + QStringLiteral("/Kept/") + uuidText(entry.id)
            + QStringLiteral("/Ride.trip");
        const QString message = f->viewModel->settlementMessage();
        QVERIFY2(message.contains(kept), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("could not be read")), qPrintable(message));
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QCOMPARE(wl::test::readFile(kept), backup);
    }

    // Pulled while connecting: the manager reports the failure without a new generation; the
    // load of that connection must not bring the navigator back as the source (it is still
    // reachable over MTP here, so only the state check keeps it out).
    void aNavigatorPulledWhileConnectingIsNotLoaded()
    {
        f->device.navigator.addFile(".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")));
        f->device.navigator.activate();
        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(f->viewModel->showConnectionDialog());
        // The load of the connection holds the list's navigator service for as long as it runs.
        const long idle = f->garminService.use_count();
        f->viewModel->confirmConnection();
        f->bus->unplug(TripListFixture::kPort);
        QTRY_COMPARE(f->viewModel->errorMessageText(), QStringLiteral("Device disconnected during connection"));
        QTRY_COMPARE(f->garminService.use_count(), idle);
        QVERIFY(!f->viewModel->hasActiveSource());
        QVERIFY(f->tripNames().isEmpty());
        QVERIFY(!f->viewModel->isLoading());
        QCOMPARE(f->viewModel->errorMessageText(), QStringLiteral("Device disconnected during connection"));
    }

    void recordDeviceMatchesTheNavigatorsModel_data()
    {
        QTest::addColumn<QList<StoredDeviceInfo>>("stored");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("expectedId");
        const StoredDeviceInfo xt = stored(QStringLiteral("XT-1"), GarminDeviceType::zumoXT);
        const StoredDeviceInfo xt2 = stored(QStringLiteral("XT2-1"), GarminDeviceType::zumoXT2);
        const StoredDeviceInfo xt2b = stored(QStringLiteral("XT2-2"), GarminDeviceType::zumoXT2);
        QTest::newRow("nothing stored") << QList<StoredDeviceInfo> {} << "zumo XT2"
                                        << "";
        QTest::newRow("one stored, any name") << QList { xt } << "Some Device"
                                              << "XT-1";
        QTest::newRow("xt2 in any case") << QList { xt, xt2, xt2b } << "ZUMO xT2"
                                         << "XT2-1";
        QTest::newRow("two stored, no name") << QList { xt, xt2 } << ""
                                             << "";
        QTest::newRow("xt3 not stored") << QList { xt2, xt } << "zumo XT3"
                                        << "";
    }
    void recordDeviceMatchesTheNavigatorsModel()
    {
        QFETCH(QList<StoredDeviceInfo>, stored);
        QFETCH(QString, deviceName);
        QFETCH(QString, expectedId);
        f->storedDevices = stored;
        if (!deviceName.isEmpty()) {
            f->device.navigator.description()[QStringLiteral("name")] = deviceName;
            f->device.navigator.description()[QStringLiteral("model")] = deviceName;
            f->device.navigator.activate();
            QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
            QVERIFY(f->viewModel->lastScannedDevice());
        }
        const std::optional<GarminDeviceIdentity> identity = f->viewModel->recordDevice();
        QCOMPARE(identity ? identity->deviceId : QString(), expectedId);
        if (identity) {
            const StoredDeviceInfo* info = nullptr;
            for (const StoredDeviceInfo& s : stored)
                if (s.deviceId == expectedId)
                    info = &s;
            QCOMPARE(identity->displayName, info->deviceDisplayName);
            QCOMPARE(identity->detectedType, info->sourceDeviceType);
            QCOMPARE(identity->lastSeen, info->extractedDate);
        }
    }

    void updateImportedFlagReplacesOnlyThatFlag()
    {
        const QString folder = makeFolder(QStringLiteral("rides"));
        writeFile(folder + QStringLiteral("/one.trip"), TripListFixture::trip(QStringLiteral("Alps"), 1));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(folderUrl(folder)); }));
        const TripItem before = f->viewModel->trips()->items().constFirst();
        QVERIFY(before.isImported);
        QSignalSpy changed(f->viewModel->trips(), &QAbstractItemModel::dataChanged);
        const QByteArray output = captureStandardOutput([&] {
            f->viewModel->updateImportedFlag(QUuid::createUuid(), false);
            f->viewModel->updateImportedFlag(before.id, false);
        });
        QCOMPARE(output, QByteArray("[TripListViewModel] Updated trip 'Alps' isImported: false\n"));
        QCOMPARE(changed.size(), 1);
        const TripItem after = f->viewModel->trips()->items().constFirst();
        QVERIFY(!after.isImported);
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.waypointCount, before.waypointCount);
        QCOMPARE(after.vehicleId, before.vehicleId);
        QCOMPARE(after.mImportedOffset, before.mImportedOffset);
    }

    // Only a navigator has a Current.gpx: a volume's provider reads the volume's file, a
    // folder, a single trip file and no source have none.
    void gpxProvidersOfTheLocalSources()
    {
        QCOMPARE(f->viewModel->makeGPXProvider(), nullptr);

        makeFolder(QStringLiteral("NAVIGATOR/.System/Trips"));
        makeFolder(QStringLiteral("NAVIGATOR/GPX"));
        const QString volume = m_files.filePath(QStringLiteral("NAVIGATOR"));
        writeFile(volume + QStringLiteral("/GPX/Current.gpx"), QByteArray("<gpx>volume</gpx>"));
        QVERIFY(f->load([&] { f->viewModel->loadVolume(folderUrl(volume)); }));
        const std::shared_ptr<GPXDataProvider> provider = f->viewModel->makeGPXProvider();
        const auto* local = dynamic_cast<const LocalGPXProvider*>(provider.get());
        QVERIFY(local);
        QCOMPARE(QDir(local->volumeURL()).canonicalPath(), QDir(volume).canonicalPath());
        QCOMPARE(awaitTask(provider->currentGPXData()), std::optional<QByteArray>("<gpx>volume</gpx>"));

        const QString rides = makeFolder(QStringLiteral("rides"));
        writeFile(rides + QStringLiteral("/one.trip"), TripListFixture::trip(QStringLiteral("Alps")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(folderUrl(rides)); }));
        QCOMPARE(f->viewModel->makeGPXProvider(), nullptr);
        QVERIFY(f->load([&] { f->viewModel->loadTripFile(QUrl::fromLocalFile(rides + QStringLiteral("/one.trip"))); }));
        QCOMPARE(f->viewModel->activeSourceKind(), QStringLiteral("singleFile"));
        QCOMPARE(f->viewModel->makeGPXProvider(), nullptr);
        f->viewModel->disconnect();
        QCOMPARE(f->viewModel->makeGPXProvider(), nullptr);
    }

    // Over MTP the file is downloaded once per connection and shared by every provider of
    // the list; a replacement of the navigator's file through the list's device service
    // drops the copy, so the next read fetches the new file.
    void mtpGPXProvidersShareOneCopyUntilTheFileIsReplaced()
    {
        f->device.navigator.addFile("GPX/Current.gpx", QByteArray("<gpx>first</gpx>"));
        f->device.navigator.activate();
        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(f->viewModel->showConnectionDialog());
        QVERIFY(f->load([&] { f->viewModel->confirmConnection(); }));
        const auto downloads = [&] { return f->device.navigator.operations(QStringLiteral("download")).size(); };
        const qsizetype before = downloads();

        const std::shared_ptr<GPXDataProvider> routes = f->viewModel->makeGPXProvider();
        const std::shared_ptr<GPXDataProvider> waypoints = f->viewModel->makeGPXProvider();
        QVERIFY(dynamic_cast<const MTPGPXProvider*>(routes.get()));
        QVERIFY(routes != waypoints);
        QCOMPARE(awaitTask(routes->currentGPXData()), std::optional<QByteArray>("<gpx>first</gpx>"));
        f->device.navigator.addFile("GPX/Current.gpx", QByteArray("<gpx>second</gpx>"));
        QCOMPARE(awaitTask(waypoints->currentGPXData()), std::optional<QByteArray>("<gpx>first</gpx>"));
        QCOMPARE(downloads(), before + 1);

        awaitTask(f->viewModel->garminService()->uploadGPXFile(
            f->device.stage(QStringLiteral("Current.gpx"), QByteArray("<gpx>written</gpx>")),
            StorageTarget::internalStorage, std::nullopt, f->device.downloadDirectory()));
        const qsizetype written = downloads();
        QCOMPARE(awaitTask(waypoints->currentGPXData()), std::optional<QByteArray>("<gpx>written</gpx>"));
        QCOMPARE(awaitTask(routes->currentGPXData()), std::optional<QByteArray>("<gpx>written</gpx>"));
        QCOMPARE(downloads(), written + 1);
    }

    void waypointCountTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 waypoints";
        QTest::newRow("one") << qint64(1) << "1 waypoint";
        QTest::newRow("many") << qint64(12) << "12 waypoints";
    }
    void waypointCountTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(TripListModel::waypointCountText(count), text);
    }
};

WL_TEST_GUI_MAIN(TripListViewModelTest)
#include "tst_TripListViewModel.moc"
