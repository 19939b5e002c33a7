// Sending a library GPX file to a simulated zumo XT2 over MTP and to a mounted volume:
// the GPX file, one new trip file per route (read back by the trip reader), trip names that
// never take an existing file's name, and the outcome texts of failures and partial sends.
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "formats/trip/TripFileParser.h"
#include "platform/WorkPool.h"
#include "screens/library/LibraryGPXToDeviceViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QJsonArray>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;

namespace {

// storeDeviceData() files the device data under this id and identity() presents the same one. If
// the two differed, a send with trips would end with "No device data found for device".
const QString kDeviceId = QStringLiteral("3400000001");

// Read from disk at each call and used both to write the library file and as the expected result,
// so the comparisons are byte for byte. The ride holds two routes, hence the two trip files in the
// outcome texts.
QByteArray alpsRide()
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx")));
}

// One library file, one simulated navigator and the model between them. The model is declared last
// and so destroyed first, before the services whose raw pointers it was given.
struct Transfer {
    wl::test::DeviceServiceFixture device;
    QTemporaryDir library;
    std::unique_ptr<ReferenceTripManager> referenceTrips;
    // The number source is fixed at 1000, which makes the new names predictable. With 1000.trip
    // already on the navigator, two routes get 1001.trip and 1002.trip.
    TripFileNamer namer { [] { return quint32(1000); } };
    LibraryGPXToDeviceViewModel model;

    Transfer()
    {
        referenceTrips = std::make_unique<ReferenceTripManager>(library.filePath(QStringLiteral("support")));
        // The fixture owns the service, so the shared pointer handed to the model has a deleter
        // that does nothing. A normal deleter would free the service a second time.
        model.setServices({ std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) {}),
            referenceTrips.get(), &namer, device.settings.get(), device.downloadDirectory() });
        device.navigator.addFolder(QStringLiteral(".System/Trips"));
        // This file sits on the very number the namer offers first, so a send over MTP has to step
        // past it.
        device.navigator.addFile(QStringLiteral(".System/Trips/1000.trip"), "existing trip");
        wl::test::writeFile(gpxPath(), alpsRide());
    }

    QString gpxPath() const { return library.filePath(QStringLiteral("alps.gpx")); }

    // Stores what trip generation needs to know about the device. It is kept apart from the
    // constructor so that a test can leave it out, and it waits for the store to finish so that a
    // following transfer finds the data.
    void storeDeviceData()
    {
        ExtractedDeviceData data;
        data.avoidancesChangedTimeAtSave = 1081000000;
        data.insertProfile({ 5, 1005, QStringLiteral("Scout"), 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 });
        awaitTask(referenceTrips->storeDeviceData(
            data, kDeviceId, QStringLiteral("zumo XT2"), GarminDeviceType::zumoXT2, std::nullopt));
    }

    static GarminDeviceIdentity identity()
    {
        return { kDeviceId, QStringLiteral("zumo XT2"), QStringLiteral("zumo XT2"), GarminDeviceType::zumoXT2, {} };
    }

    // Runs one transfer to its end. Without a volume it goes over MTP; with one, the path is that
    // of a mounted volume. Files and faults for the simulated navigator are set up before the
    // call, because the navigator is activated here. The system folder is reported as available,
    // so a test of the other case calls transfer() itself.
    void send(LibraryGPXTransferOptions options, std::optional<QString> volume = std::nullopt)
    {
        device.navigator.activate();
        awaitTask(model.transfer({ gpxPath(), library.path() }, options, volume, identity(), true, std::nullopt));
        QVERIFY(!model.isTransferring());
    }

    // Looks at the simulated navigator, not at a mounted volume; the volume tests list their own
    // temporary folder.
    QStringList trips() const { return device.deviceFolder(QStringLiteral(".System/Trips")); }
};

// Leaves the other options at their defaults, with which the GPX file goes over MTP into the
// folder GPX.
LibraryGPXTransferOptions withTrips()
{
    LibraryGPXTransferOptions options;
    options.generateTripFile = true;
    return options;
}

} // namespace

class TestLibraryGPXToDeviceViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs initTestCase() before the first test, so this is in force for all of them.
        wl::test::failOnWarnings();
    }

    void sendsTheFileAndOneNewTripPerRouteOverMTP()
    {
        Transfer t;
        t.storeDeviceData();
        t.send(withTrips());
        QCOMPARE(t.model.transferResult(), QStringLiteral("GPX file and 2 trip files saved to device."));
        QCOMPARE(t.device.deviceFile(QStringLiteral("GPX/alps.gpx")), alpsRide());
        // The existing trip keeps its name and bytes; the new ones take the next free names.
        QCOMPARE(t.trips(), (QStringList { "1000.trip", "1001.trip", "1002.trip" }));
        QCOMPARE(t.device.deviceFile(QStringLiteral(".System/Trips/1000.trip")), QByteArray("existing trip"));
        // The trips are parsed from the bytes that arrived on the navigator, so a file cut short
        // or damaged on the way would show here and not just a wrong name.
        for (const QString& name : { QStringLiteral("1001.trip"), QStringLiteral("1002.trip") }) {
            const ParsedTripFile parsed
                = TripFileParser::parseSummary(t.device.deviceFile(QStringLiteral(".System/Trips/") + name), name);
            QVERIFY2(parsed.name.endsWith(QStringLiteral(" - Trip")), qPrintable(parsed.name));
        }
        // Only the trial upload's own file is removed again.
        for (const QString& deleted : t.device.operationNames(QStringLiteral("delete")))
            QVERIFY2(deleted.startsWith(QStringLiteral("wanderloom-check-")), qPrintable(deleted));
        // The listing of the top folder is compared whole, so a trial file or an extra folder left
        // there would fail the test.
        QCOMPARE(t.device.deviceFolder(QString()), (QStringList { ".System", "GPX" }));
        // Nothing stays behind in the download folder.
        QVERIFY(QDir(t.device.downloadDirectory()).entryList({ QStringLiteral("LibraryGPX-*") }, QDir::Dirs).isEmpty());
    }

    void failedUploadLeavesTheNavigatorUnchanged()
    {
        Transfer t;
        t.storeDeviceData();
        // The file it would replace stays: nothing is deleted while uploads fail.
        t.device.navigator.addFile(QStringLiteral("GPX/alps.gpx"), "the navigator's own copy");
        // The asterisk stands for all uploads, where the partial send below names a single file.
        // The fault is set before send() activates the navigator.
        t.device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } } });
        t.send(withTrips());
        QVERIFY2(t.model.transferResult().startsWith(QStringLiteral("Transfer failed: ")),
            qPrintable(t.model.transferResult()));
        // The failure text has two forms. With nothing stored it says that nothing was changed,
        // and the list of saved files must be absent.
        QVERIFY(!t.model.transferResult().contains(QStringLiteral("Saved on the device")));
        QVERIFY(t.model.transferResult().contains(QStringLiteral("nothing was changed on it")));
        QCOMPARE(t.device.deviceFile(QStringLiteral("GPX/alps.gpx")), QByteArray("the navigator's own copy"));
        // A replaced file has to survive until its successor can be stored. A delete recorded here
        // would mean the old copy was put at risk before an upload had worked.
        QVERIFY(t.device.operationNames(QStringLiteral("delete")).isEmpty());
        QCOMPARE(t.device.deviceFolder(QString()), (QStringList { ".System", "GPX" }));
        QCOMPARE(t.trips(), (QStringList { "1000.trip" }));
    }

    void partialSendSaysWhatWasSavedAndWhatWasNot()
    {
        Transfer t;
        t.storeDeviceData();
        // The namer skips 1000, so the first route becomes 1001.trip and the second 1002.trip.
        // Failing just the latter stops the send after the GPX file and one trip have arrived.
        t.device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "1002.trip" } } });
        t.send(withTrips());
        const QString text = t.model.transferResult();
        QVERIFY2(text.startsWith(QStringLiteral("Transfer failed: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Saved on the device: the GPX file and the trip ")), qPrintable(text));
        // The text ends on the quoted name of a trip, not on its file name: the user knows the
        // trip by the name it shows.
        QVERIFY2(text.endsWith(QStringLiteral(" - Trip\".")), qPrintable(text));
        // The trip that did arrive is kept; a later failure does not roll it back.
        QCOMPARE(t.trips(), (QStringList { "1000.trip", "1001.trip" }));
    }

    void withoutDeviceDataNothingIsWritten()
    {
        Transfer t;
        // storeDeviceData() is left out on purpose. The GPX file alone would need no device data,
        // but trips were asked for, so the transfer stops before its first write.
        t.send(withTrips());
        QCOMPARE(t.model.transferResult(),
            QStringLiteral("Transfer failed: No device data found for device: 3400000001. Connect the device and "
                           "extract data once via Settings or the import sheet."));
        // The fixture answers with this text for a file that is not there, which keeps a missing
        // file apart from an empty one.
        QCOMPARE(t.device.deviceFile(QStringLiteral("GPX/alps.gpx")), QByteArray("<missing>"));
    }

    // A link leading out of the library is refused too, even to a GPX file.
    void hostileFilesAreRefusedBeforeAnythingIsWritten_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void hostileFilesAreRefusedBeforeAnythingIsWritten()
    {
        QFETCH(wl::test::HostileEntry, entry);
        Transfer t;
        // The constructor has put an ordinary GPX file at this path. It has to go before the
        // hostile entry can take the same name.
        QVERIFY(QFile::remove(t.gpxPath()));
        WL_MAKE_HOSTILE_ENTRY(entry, t.gpxPath(), alpsRide());
        // The watch starts before the send so that it sees an open made during it. It is null for
        // entries that have no FIFO to watch, which the last check allows for.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, t.gpxPath());
        // Default options ask for no trips, so the missing device data cannot be the reason for
        // the refusal.
        t.send({});
        QCOMPARE(t.model.transferResult(),
            QStringLiteral("Transfer failed: The file \u201calps.gpx\u201d couldn\u2019t be read: ")
                + wl::test::hostileEntryReason(entry, t.library.path()));
        QCOMPARE(t.device.deviceFile(QStringLiteral("GPX/alps.gpx")), QByteArray("<missing>"));
        // Opening a FIFO for reading can block until a writer comes, so the file's kind has to be
        // found out without opening it.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void outcomeSaysWhetherTripsWereMade_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<QString>("result");
        QTest::newRow("not asked") << false << true << "GPX file saved to device.";
        // A missing system folder does not fail the send: the GPX file still goes, and the outcome
        // adds why the trips did not.
        QTest::newRow("no system folder")
            << true << false << "GPX file saved to device. No trip file was made: the navigator's system folder is "
                                "not available.";
    }

    void outcomeSaysWhetherTripsWereMade()
    {
        QFETCH(bool, generate);
        QFETCH(bool, systemFolder);
        QFETCH(QString, result);
        Transfer t;
        t.storeDeviceData();
        LibraryGPXTransferOptions options;
        options.generateTripFile = generate;
        t.device.navigator.activate();
        // Called directly because send() passes true for the system folder. That is also why the
        // navigator is activated by hand just above.
        awaitTask(t.model.transfer(t.gpxPath(), options, std::nullopt, Transfer::identity(), systemFolder, std::nullopt));
        QCOMPARE(t.model.transferResult(), result);
        // Neither row may add a trip: in one none was asked for, in the other there is no place
        // for it.
        QCOMPARE(t.trips(), (QStringList { "1000.trip" }));
    }

    void routelessFileMakesNoTripAndSaysSo()
    {
        Transfer t;
        t.storeDeviceData();
        // Replaces the ride written by the constructor with a valid file that holds one waypoint
        // and no route.
        wl::test::writeFile(t.gpxPath(),
            "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
            "<wpt lat=\"47.1\" lon=\"8.5\"><name>A</name></wpt></gpx>");
        // The log line goes to standard output, so the send runs inside the capture. It shows that
        // the file was parsed and found to hold no route, not that trip generation was skipped.
        const QByteArray log = wl::test::captureStandardOutput([&] { t.send(withTrips()); });
        QCOMPARE(t.model.transferResult(),
            QStringLiteral("GPX file saved to device. The file holds no route, so no trip file was made."));
        QVERIFY(log.contains("[LibraryGPXToDevice] Parsed 0 route(s) from GPX for trip generation"));
    }

    void volumeFolders_data()
    {
        QTest::addColumn<bool>("sdCard");
        // A null string and an empty one differ here: the test sets a custom folder for anything
        // that is not null.
        QTest::addColumn<QString>("custom"); // null: the standard folder
        QTest::addColumn<QString>("folder");
        QTest::newRow("internal") << false << QString() << "GPX";
        QTest::newRow("sd card") << true << QString() << "Garmin/GPX";
        // The outer spaces, the leading dots, the slashes and the colon all go, and what remains
        // is joined into one name at the top of the volume.
        QTest::newRow("custom with separators") << false << " ../Rides/2024: " << "Rides2024";
        // Nothing usable is left of this name, so the fallback is taken. It lies at the top of the
        // card, not under Garmin as the standard folder does.
        QTest::newRow("custom of forbidden characters only") << true << " /:*? " << "GPXImport";
    }

    void volumeFolders()
    {
        QFETCH(bool, sdCard);
        QFETCH(QString, custom);
        QFETCH(QString, folder);
        Transfer t;
        t.storeDeviceData();
        QTemporaryDir volume;
        QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips")));
        // On the volume 1000 is free and 1001 is taken, so the two new trips become 1000.trip and
        // 1002.trip, with the existing file between them.
        wl::test::writeFile(volume.filePath(QStringLiteral(".System/Trips/1001.trip")), "mine");
        LibraryGPXTransferOptions options = withTrips();
        options.storageTarget = sdCard ? StorageTarget::sdCard : StorageTarget::internalStorage;
        if (!custom.isNull())
            options.folderMode = GPXDestinationSettings::FolderMode::custom(custom);
        t.send(options, volume.path());
        // The folder is named in the outcome just for a custom one; the standard folders go
        // without that sentence.
        QCOMPARE(t.model.transferResult(),
            QStringLiteral("GPX file and 2 trip files saved to device.")
                + (custom.isNull() ? QString()
                                   : QStringLiteral(" The GPX file is in the folder \u201C") + folder
                            + QStringLiteral("\u201D.")));
        QCOMPARE(wl::test::readFile(volume.filePath(folder + QStringLiteral("/alps.gpx"))), alpsRide());
        QCOMPARE(QDir(volume.filePath(QStringLiteral(".System/Trips"))).entryList(QDir::Files, QDir::Name),
            (QStringList { "1000.trip", "1001.trip", "1002.trip" }));
        QCOMPARE(wl::test::readFile(volume.filePath(QStringLiteral(".System/Trips/1001.trip"))), QByteArray("mine"));
        // Nothing is written beside the volume.
        QCOMPARE(QDir(volume.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            (QStringList { QStringLiteral(".System"), folder.section(QLatin1Char('/'), 0, 0) }));
    }

    // A custom folder is named by one rule over MTP and on a volume: never hidden, never "..",
    // without invisible or control characters, never cut inside a character.
    void customFolderNamesAreAlikeOnBothPaths_data()
    {
        QTest::addColumn<bool>("overMTP");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("folder");
        const QString motorcycle = QStringLiteral("\U0001F3CD");
        // Control characters become an underscore, while invisible characters and slashes are
        // dropped. The emoji takes four bytes in UTF-8, so the typed name has 1 + 62 * 4 = 249
        // bytes and the expected one 1 + 55 * 4 = 221; a 56th emoji would make 225.
        const struct {
            const char* row;
            QString custom;
            QString folder;
        } names[] {
            { "leading dot", QStringLiteral(".Rides"), QStringLiteral("Rides") },
            { "tab", QStringLiteral("Rides\t2024"), QStringLiteral("Rides_2024") },
            { "line break", QStringLiteral("Rides\n2024"), QStringLiteral("Rides_2024") },
            { "right-to-left override", QStringLiteral("Rides\u202E4202"), QStringLiteral("Rides4202") },
            { "zero-width space", QStringLiteral("Ri\u200Bdes"), QStringLiteral("Rides") },
            { "dot dot", QStringLiteral(".."), QStringLiteral("GPXImport") },
            { "slash", QStringLiteral("GPX/Alps 2026"), QStringLiteral("GPXAlps 2026") },
            // 63 UTF-16 units end inside the 32nd emoji; 63 scalars are too long in bytes.
            { "emoji", QStringLiteral("x") + motorcycle.repeated(62),
                QStringLiteral("x") + motorcycle.repeated(55) },
        };
        // Both paths get the same typed name and the same expected folder, so a rule changed for
        // one of them fails in its own row.
        for (const auto& name : names) {
            QTest::addRow("MTP, %s", name.row) << true << name.custom << name.folder;
            QTest::addRow("volume, %s", name.row) << false << name.custom << name.folder;
        }
    }

    void customFolderNamesAreAlikeOnBothPaths()
    {
        QFETCH(bool, overMTP);
        QFETCH(QString, custom);
        QFETCH(QString, folder);
        Transfer t;
        LibraryGPXTransferOptions options;
        options.folderMode = GPXDestinationSettings::FolderMode::custom(custom);
        QTemporaryDir volume;
        if (overMTP) {
            t.send(options);
        } else {
            QDir().mkpath(volume.filePath(QStringLiteral(".System")));
            t.send(options, volume.path());
        }
        // The outcome names the folder the file went into.
        QCOMPARE(t.model.transferResult(),
            QStringLiteral("GPX file saved to device. The GPX file is in the folder \u201C") + folder
                + QStringLiteral("\u201D."));
        // The static function has to give the name the transfer really used, since the two would
        // otherwise tell the user different folders.
        QCOMPARE(LibraryGPXToDeviceViewModel::customFolderOnDevice(custom), folder);
        if (overMTP) {
            QCOMPARE(t.device.deviceFolder(QString()), (QStringList { ".System", folder }));
            QCOMPARE(t.device.deviceFile(folder + QStringLiteral("/alps.gpx")), alpsRide());
        } else {
            QCOMPARE(QDir(volume.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                (QStringList { ".System", folder }));
            QCOMPARE(wl::test::readFile(volume.filePath(folder + QStringLiteral("/alps.gpx"))), alpsRide());
        }
    }

    // Before the save, the sheet says which one folder at the top of the navigator a typed
    // name saves into, and why a slash makes no folder inside another.
    void customFolderNoteNamesTheFolderMade_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("note");
        // Spaces alone count as nothing typed, so no note is shown, although a transfer would fall
        // back to GPXImport for a name with nothing usable in it.
        QTest::newRow("nothing typed") << "  " << QString();
        QTest::newRow("plain") << "Alps 2026"
                               << "Saves into the folder \u201CAlps 2026\u201D at the top of the device.";
        // A slash gets its own explanation, because someone typing it probably expects a nested
        // folder. Other dropped characters share the general sentence in the row below.
        QTest::newRow("slash") << "GPX/Alps 2026"
                               << "Saves into the folder \u201CGPXAlps 2026\u201D at the top of the device. A folder "
                                  "name cannot hold \u201C/\u201D, so no folder is made inside another.";
        QTest::newRow("colon") << "Rides: 2024"
                               << "Saves into the folder \u201CRides 2024\u201D at the top of the device. "
                                  "Characters a folder name cannot hold are left out.";
    }

    void customFolderNoteNamesTheFolderMade()
    {
        QFETCH(QString, typed);
        QFETCH(QString, note);
        Transfer t;
        QCOMPARE(t.model.customFolderNote(typed), note);
    }

    // Another writer takes a new trip's name between the listing and the write: its file is
    // left as it is, and the outcome says what went where.
    void volumeTripWriteLeavesAFileItDidNotMake()
    {
        Transfer t;
        t.storeDeviceData();
        QTemporaryDir volume;
        const QString trips = volume.filePath(QStringLiteral(".System/Trips"));
        QVERIFY(QDir().mkpath(trips));
        const QString taken = QDir(trips).filePath(QStringLiteral("2000.trip"));
        // The number source doubles as the other writer: it is asked for a number once the
        // transfer is choosing names, and it creates the file at that moment. The existence check
        // keeps it from writing the file again if it is asked more than once.
        TripFileNamer racing([taken] {
            if (!QFileInfo::exists(taken))
                wl::test::writeFile(taken, "another writer's trip");
            return quint32(2000);
        });
        // The services are set again as a whole to replace the fixed namer from the constructor;
        // the rest are the same objects.
        t.model.setServices({ std::shared_ptr<GarminDeviceService>(t.device.service.get(), [](GarminDeviceService*) {}),
            t.referenceTrips.get(), &racing, t.device.settings.get(), t.device.downloadDirectory() });
        t.send(withTrips(), volume.path());
        const QString text = t.model.transferResult();
        QVERIFY2(text.startsWith(QStringLiteral("Transfer failed: The trip file 2000.trip couldn't be written")),
            qPrintable(text));
        // Both trips count as not saved: the first met the other writer's file, and the second is
        // not written after that failure.
        QVERIFY2(text.contains(QStringLiteral("Saved on the device: the GPX file. Not saved: the trips ")), qPrintable(text));
        QCOMPARE(wl::test::readFile(taken), QByteArray("another writer's trip"));
        QCOMPARE(wl::test::readFile(volume.filePath(QStringLiteral("GPX/alps.gpx"))), alpsRide());
        // Hidden files are included, so a temporary file left from the refused write would show up
        // as well.
        QCOMPARE(QDir(trips).entryList(QDir::Files | QDir::Hidden), QStringList { "2000.trip" });
    }

    // The writes onto a mounted volume run on the thread pool: while the pool is held up the
    // window's thread goes on and nothing is written yet.
    void volumeWritesLeaveTheWindowsThreadFree()
    {
        Transfer t;
        QTemporaryDir volume;
        QThreadPool* pool = wl::workPool();
        // The pool is shared with the code under test, so its thread count is remembered and put
        // back by the guard.
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore first;
        QSemaphore holding;
        QSemaphore release;
        // A failed check returns early while tasks may still be waiting. The destructor therefore
        // releases both semaphores first, then waits for the tasks, which hold references to these
        // locals, and restores the thread count last. Waiting before releasing would never end.
        // After a normal run the extra releases have no effect.
        struct Guard {
            QSemaphore& first;
            QSemaphore& release;
            QThreadPool* pool;
            int threads;
            ~Guard()
            {
                first.release();
                release.release();
                pool->waitForDone();
                pool->setMaxThreadCount(threads);
            }
        } guard { first, release, pool, threads };
        // The pool's one thread waits first, so that the read of the library file queues behind
        // it (a read done before the transfer awaits it would let the write start at once), and
        // the hold queues behind the read: once the hold runs the read is done, and the write
        // the transfer asks for next waits behind the hold.
        auto wait = [&first] { first.acquire(); };
        const QFuture<void> waited = QtConcurrent::run(pool, std::move(wait));
        // The coroutine starts at once and runs on this thread up to its first wait, so its read
        // is queued between the two tasks of this test.
        QCoro::Task<> transfer = t.model.transfer(
            t.gpxPath(), LibraryGPXTransferOptions {}, volume.path(), Transfer::identity(), true, std::nullopt);
        auto hold = [&holding, &release] {
            holding.release();
            release.acquire();
        };
        const QFuture<void> held = QtConcurrent::run(pool, std::move(hold));
        // Lets the waiting task end. The single thread then takes the read and after it the hold,
        // whose signal is awaited on the next line; its arrival proves that the read is over.
        first.release();
        holding.acquire();
        // The read has ended, and its word to the transfer is queued here: let the transfer
        // take its next step (a write done on this thread would be done by then).
        wl::test::runQueued();
        QVERIFY2(t.model.isTransferring(), qPrintable(t.model.transferResult()));
        QVERIFY2(!QFileInfo::exists(volume.filePath(QStringLiteral("GPX/alps.gpx"))),
            "the volume was written on the window's thread");
        // The hold ends here and frees the pool's thread for the write. Without this the wait on
        // the next line would never finish.
        release.release();
        awaitTask(std::move(transfer));
        QCOMPARE(t.model.transferResult(), QStringLiteral("GPX file saved to device."));
        QCOMPARE(wl::test::readFile(volume.filePath(QStringLiteral("GPX/alps.gpx"))), alpsRide());
    }
};

WL_TEST_MAIN(TestLibraryGPXToDeviceViewModel)
#include "tst_LibraryGPXToDeviceViewModel.moc"
