/*
 * Runs TripFileService against real files in temporary folders and checks what it returns, throws
 * and leaves on disk. Tests build trips as bytes with the fixture helpers, write them, pass the
 * service's tasks to awaitTask and compare the items or the error kind. Listing reports an
 * unreadable entry as an item with a parsingWarning, while loading or patching the same path
 * throws a TripFileServiceError. The patch tests also compare the bytes and the folder's entries
 * afterwards, so a partial write or a leftover file shows up.
 */
#include "formats/trip/TripFileService.h"
#include "formats/trip/TripFileServiceError.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wl;
using namespace wl::test;
using namespace wl::test::trip;

namespace {

// Builds a trip whose values the tests rely on: two empty location blocks give a waypointCount of
// 2, and the vehicle id is 4. The stored name can differ from the file name, which lets a test
// tell which of the two ended up in an item.
QByteArray namedTrip(const QString& name, quint8 imported = 0)
{
    return tripFile({ stringRecord("mTripName", name), boolRecord("mImported", imported),
        locationsRecord({ locationBlock({}, 0), locationBlock({}, 0) }), cardinalRecord("mVehicleId", 4) });
}

// Creates missing parent folders too, and succeeds if the folder already exists.
void makeFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path));
}

// Sorting makes comparisons independent of the order in which the service lists files. The sort is
// case-sensitive, so expected lists put capitals first: "A", "Folder", "garbage".
QStringList namesOf(QList<TripItem> items)
{
    QStringList names;
    for (const TripItem& item : items)
        names.append(item.name);
    names.sort();
    return names;
}

// The work must throw a TripFileServiceError. Other exception types pass through, and if nothing
// is thrown qFatal ends the whole test program, not just the current test.
TripFileServiceError::Kind errorKind(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TripFileServiceError& error) {
        return error.kind();
    }
    qFatal("no TripFileServiceError was thrown");
}

// Hidden entries are included so that a temporary file with a leading dot, left behind by a patch,
// would be noticed.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test that touches files makes its own QTemporaryDir, which is
// deleted at the end of the scope, so no test depends on files from another.
class TestTripFileService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Only the spelling of the two folder names varies. On a case-sensitive file system just that
    // one spelling exists, so the service has to find the folders without regard to case.
    void listsVolumeTrips_data()
    {
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<QString>("tripsName");
        QTest::newRow("as the navigator writes it") << QStringLiteral(".System") << QStringLiteral("Trips");
        QTest::newRow("lower case") << QStringLiteral(".system") << QStringLiteral("trips");
        QTest::newRow("upper case") << QStringLiteral(".SYSTEM") << QStringLiteral("TRIPS");
    }
    void listsVolumeTrips()
    {
        QFETCH(QString, systemName);
        QFETCH(QString, tripsName);
        QTemporaryDir volume;
        const QString trips = volume.filePath(systemName + u'/' + tripsName);
        makeFolder(trips);
        // The file name is a number and the stored name is "Alps", so finding "Alps" in the list
        // proves that the name comes from the file's content.
        writeFile(trips + QStringLiteral("/1135000000.trip"), namedTrip(QStringLiteral("Alps"), 1));
        // Without an mTripName record the item falls back to the file name minus its extension and
        // carries a warning.
        writeFile(trips + QStringLiteral("/Nameless.trip"), tripFile({ boolRecord("mImported", 0) }));
        // This file and the next three must stay out of the list. The extension has to be exactly
        // .trip in lower case and at the very end, which rules out .TRIP, .trip.tmp and .trip.bak.
        writeFile(trips + QStringLiteral("/Loud.TRIP"), namedTrip(QStringLiteral("Loud")));
        writeFile(trips + QStringLiteral("/Ride.trip.tmp"), namedTrip(QStringLiteral("Tmp")));
        writeFile(trips + QStringLiteral("/Ride.trip.bak"), namedTrip(QStringLiteral("Bak")));
        writeFile(trips + QStringLiteral("/notes.txt"), "x");

        TripFileService service;
        const QList<TripItem> items = awaitTask(service.listVolumeTrips(volume.path()));
        QCOMPARE(namesOf(items), (QStringList { QStringLiteral("Alps"), QStringLiteral("Nameless") }));
        // The name comparison above guarantees a match, so the iterator can be dereferenced
        // without comparing it with end().
        const auto alps = std::find_if(
            items.begin(), items.end(), [](const TripItem& i) { return i.name == QLatin1String("Alps"); });
        QCOMPARE(alps->fileURL, QUrl::fromLocalFile(trips + QStringLiteral("/1135000000.trip")));
        QCOMPARE(alps->isImported, true);
        QVERIFY(alps->mImportedOffset);
        QCOMPARE(alps->waypointCount, std::optional<qint64>(2));
        QCOMPARE(alps->vehicleId, std::optional<quint32>(4));
        QVERIFY(!alps->parsingWarning);
        // Device details stay unset for a trip that was listed from a folder.
        QVERIFY(!alps->deviceType);
        QVERIFY(!alps->mtpMetadata);
        const auto nameless = std::find_if(
            items.begin(), items.end(), [](const TripItem& i) { return i.name == QLatin1String("Nameless"); });
        QCOMPARE(
            nameless->parsingWarning, std::optional<QString>(QStringLiteral("Could not parse trip name from file")));
    }

    // One volume passes through three states, so the order of the steps matters: no .System, then
    // .System as a plain file, then .System as a folder without Trips.
    void missingVolumeFolders()
    {
        QTemporaryDir volume;
        TripFileService service;
        // A Trips folder at the root of the volume does not count; it has to lie inside the system
        // folder.
        makeFolder(volume.filePath(QStringLiteral("Trips")));
        QCOMPARE(errorKind([&] { awaitTask(service.listVolumeTrips(volume.path())); }),
            TripFileServiceError::Kind::systemFolderNotFound);
        writeFile(volume.filePath(QStringLiteral(".System")), "a file, not a folder");
        QCOMPARE(errorKind([&] { awaitTask(service.listVolumeTrips(volume.path())); }),
            TripFileServiceError::Kind::systemFolderNotFound);
        // The plain file has to go first, because a folder of the same name cannot be created
        // beside it.
        QVERIFY(QFile::remove(volume.filePath(QStringLiteral(".System"))));
        makeFolder(volume.filePath(QStringLiteral(".System/GPX")));
        // Caught by hand instead of through errorKind, because the description is checked as well
        // as the kind.
        try {
            awaitTask(service.listVolumeTrips(volume.path()));
            QFAIL("listed a volume without a Trips folder");
        } catch (const TripFileServiceError& error) {
            QCOMPARE(error.kind(), TripFileServiceError::Kind::tripsFolderNotFound);
            QCOMPARE(error.description(),
                QStringLiteral("The Trips folder (.system/Trips) was not found on the selected volume."));
        }
    }

    // A folder that holds no trips gives an empty list and no error, unlike a folder that is
    // missing.
    void emptyFoldersListNothing()
    {
        QTemporaryDir volume;
        makeFolder(volume.filePath(QStringLiteral(".System/Trips")));
        writeFile(volume.filePath(QStringLiteral(".System/Trips/readme.txt")), "x");
        TripFileService service;
        QVERIFY(awaitTask(service.listVolumeTrips(volume.path())).isEmpty());
        QVERIFY(awaitTask(service.listDirectoryTrips(volume.filePath(QStringLiteral(".System/Trips")))).isEmpty());
    }

    void directoryListing()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("a.trip")), namedTrip(QStringLiteral("A")));
        writeFile(folder.filePath(QStringLiteral("garbage.trip")), "not a trip at all");
        // A folder named like a trip is still listed, with a warning in place of trip data.
        makeFolder(folder.filePath(QStringLiteral("Folder.trip")));
        makeFolder(folder.filePath(QStringLiteral(".System/Trips")));
        // "Deep" is missing from the expected names: a directory listing stays at the top level
        // and does not descend into .System/Trips.
        writeFile(folder.filePath(QStringLiteral(".System/Trips/deep.trip")), namedTrip(QStringLiteral("Deep")));
        TripFileService service;
        const QList<TripItem> items = awaitTask(service.listDirectoryTrips(folder.path()));
        QCOMPARE(
            namesOf(items), (QStringList { QStringLiteral("A"), QStringLiteral("Folder"), QStringLiteral("garbage") }));
        // The two warnings mark different failures. The folder cannot be read as a file at all,
        // whereas the garbage file is read but yields no trip name.
        for (const TripItem& item : items) {
            if (item.name == QLatin1String("Folder"))
                QVERIFY2(
                    item.parsingWarning && item.parsingWarning->startsWith(QStringLiteral("Failed to parse file: ")),
                    qPrintable(item.parsingWarning.value_or(QString())));
            if (item.name == QLatin1String("garbage"))
                QCOMPARE(
                    item.parsingWarning, std::optional<QString>(QStringLiteral("Could not parse trip name from file")));
        }
        // Every listing makes new items.
        const QList<TripItem> again = awaitTask(service.listDirectoryTrips(folder.path()));
        for (const TripItem& item : again)
            QVERIFY(std::none_of(items.begin(), items.end(), [&](const TripItem& old) { return old.id == item.id; }));

        // A path that does not exist and a path that leads to a file give the same error kind.
        QCOMPARE(errorKind([&] { awaitTask(service.listDirectoryTrips(folder.filePath(QStringLiteral("nowhere")))); }),
            TripFileServiceError::Kind::directoryNotFound);
        QCOMPARE(errorKind([&] { awaitTask(service.listDirectoryTrips(folder.filePath(QStringLiteral("a.trip")))); }),
            TripFileServiceError::Kind::directoryNotFound);
    }

    void specialFilesAreNeverOpened()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("a.trip")), namedTrip(QStringLiteral("A")));
        // Nothing precedes the extension here, so the file is left out of the list although its
        // content is a valid trip.
        writeFile(folder.filePath(QStringLiteral(".trip")), namedTrip(QStringLiteral("No name")));
        const QString fifo = folder.filePath(QStringLiteral("Pipe.trip"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A link to the FIFO is no more a trip than the FIFO itself.
        QVERIFY(QFile::link(fifo, folder.filePath(QStringLiteral("Linked.trip"))));
        // The watch needs an existing FIFO and has to be in place before the service runs. Opening
        // a FIFO for reading normally blocks until a writer appears, so a service that opened one
        // could hang.
        FifoWatch watch(fifo);

        TripFileService service;
        const QList<TripItem> items = awaitTask(service.listDirectoryTrips(folder.path()));
        QCOMPARE(
            namesOf(items), (QStringList { QStringLiteral("A"), QStringLiteral("Linked"), QStringLiteral("Pipe") }));
        for (const TripItem& item : items) {
            if (item.name == QLatin1String("A"))
                continue;
            QCOMPARE(item.parsingWarning,
                std::optional<QString>(QStringLiteral("Failed to parse file: Not a regular file.")));
            // The count is unset rather than 0, so an unread file cannot be mistaken for a trip
            // without waypoints.
            QCOMPARE(item.waypointCount, std::optional<qint64>());
        }
        // Loading and patching are tried as well, since each receives the path directly and not
        // through a listing.
        QCOMPARE(errorKind([&] { awaitTask(service.loadTrip(fifo)); }), TripFileServiceError::Kind::fileSystemError);
        QCOMPARE(errorKind([&] {
            awaitTask(service.applyModifications(fifo, { { 0, 1 } }));
        }),
            TripFileServiceError::Kind::fileSystemError);
        // Checked last, so that it covers the listing, the load and the patch together.
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
    }

    // A trip of a volume that is no regular file of the volume is listed under its file's
    // name with the reason, never opened; a link leading off the volume is not followed, not
    // even to a trip.
    void volumeTripsThatAreNoFilesOfTheVolumeAreNamed_data() { addHostileEntryRows(HostileRows::insideAFolder); }
    void volumeTripsThatAreNoFilesOfTheVolumeAreNamed()
    {
        QFETCH(HostileEntry, entry);
        QTemporaryDir volume;
        const QString trips = volume.filePath(QStringLiteral(".System/Trips"));
        makeFolder(trips);
        writeFile(trips + QStringLiteral("/Good.trip"), namedTrip(QStringLiteral("Good")));
        const QString path = trips + QStringLiteral("/Odd.trip");
        // The trip content carries the name "Elsewhere". If the service followed a link to it,
        // that name would replace "Odd" in the list below.
        WL_MAKE_HOSTILE_ENTRY(entry, path, namedTrip(QStringLiteral("Elsewhere")));
        // The pointer is null for entries that have no FIFO to watch, hence the null test in the
        // last check.
        const std::unique_ptr<FifoWatch> watch = watchHostileEntry(entry, path);

        TripFileService service;
        const QList<TripItem> items = awaitTask(service.listVolumeTrips(volume.path()));
        QCOMPARE(namesOf(items), (QStringList { QStringLiteral("Good"), QStringLiteral("Odd") }));
        const auto odd = std::find_if(
            items.begin(), items.end(), [](const TripItem& i) { return i.name == QLatin1String("Odd"); });
        QCOMPARE(odd->parsingWarning,
            std::optional<QString>(QStringLiteral("Failed to parse file: ") + hostileEntryReason(entry, volume.path())));
        QCOMPARE(odd->waypointCount, std::optional<qint64>());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The guarded read that the other readers of chosen files share: up to its cap a file
    // is read whole, one byte more is refused with the reason.
    void theGuardedReadKeepsToItsCap()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        // Ten bytes that are no trip will do, because this read returns raw bytes and does not
        // parse them.
        writeFile(path, "0123456789");
        QCOMPARE(TripFileService::readTripFile(path, 10), QByteArray("0123456789"));
        try {
            TripFileService::readTripFile(path, 9);
            QFAIL("a file over the cap was read");
        } catch (const TripFileServiceError& error) {
            QCOMPARE(error.kind(), TripFileServiceError::Kind::fileSystemError);
            QVERIFY2(error.description().contains(QStringLiteral("too large")), error.what());
        }
    }

    void hugeFilesAreNotRead()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("huge.trip"));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // The file starts with a valid trip named "Huge". The item is expected as "huge", the file
        // name, which shows that the content was not used.
        QVERIFY(huge.write(namedTrip(QStringLiteral("Huge"))) > 0);
        // One byte over the limit is the smallest size that has to be refused.
        QVERIFY(huge.resize(TripFileService::maxTripFileSize + 1)); // sparse, nothing is written
        huge.close();
        TripFileService service;
        const QList<TripItem> items = awaitTask(service.listDirectoryTrips(folder.path()));
        // The size is checked first because items[0] needs an element to exist.
        QCOMPARE(items.size(), qsizetype(1));
        QCOMPARE(items[0].name, QStringLiteral("huge"));
        QVERIFY(items[0].parsingWarning && items[0].parsingWarning->contains(QStringLiteral("too large")));
        QCOMPARE(errorKind([&] { awaitTask(service.loadTrip(path)); }), TripFileServiceError::Kind::fileSystemError);
    }

    void loadOneTrip()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        writeFile(path, namedTrip(QStringLiteral("Col")));
        TripFileService service;
        const TripItem item = awaitTask(service.loadTrip(path));
        QCOMPARE(item.name, QStringLiteral("Col"));
        QCOMPARE(item.fileURL, QUrl::fromLocalFile(path));
        // A missing file has its own error kind, while a folder at the path, checked next, counts
        // as a file system error.
        QCOMPARE(errorKind([&] { awaitTask(service.loadTrip(folder.filePath(QStringLiteral("gone.trip")))); }),
            TripFileServiceError::Kind::fileNotFound);
        makeFolder(folder.filePath(QStringLiteral("dir.trip")));
        QCOMPARE(errorKind([&] { awaitTask(service.loadTrip(folder.filePath(QStringLiteral("dir.trip")))); }),
            TripFileServiceError::Kind::fileSystemError);
    }

    void applyPatches()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        // The imported flag starts as 1, so clearing it through the patch changes a byte.
        const QByteArray original = namedTrip(QStringLiteral("Ride"), 1);
        writeFile(path, original);
        TripFileService service;
        const TripItem before = awaitTask(service.loadTrip(path));
        QVERIFY(before.isImported);

        // The offset counts from the start of the file, as its use as an index into the expected
        // bytes below shows.
        const qint64 offset = *before.mImportedOffset;
        QByteArray out = captureStandardOutput([&] {
            // The same offset appears twice on purpose. Modifications apply in order, so the byte
            // becomes 7 and then 0, and the last value wins. The logged count is still 3, although
            // only two different bytes are touched.
            awaitTask(service.applyModifications(path, { { offset, 7 }, { 0, 'X' }, { offset, 0 } }));
        });
        QCOMPARE(out, QByteArray("[TripFileService] Applied 3 modifications to Ride.trip\n"));
        QByteArray expected = original;
        expected[qsizetype(offset)] = 0;
        expected[0] = 'X';
        QCOMPARE(readFile(path), expected);
        // The trip must be the only entry left, with no working copy beside it.
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Ride.trip") });

        // An empty list of modifications succeeds, logs nothing and leaves the bytes as they were.
        out = captureStandardOutput([&] { awaitTask(service.applyModifications(path, {})); });
        QVERIFY(out.isEmpty());
        QCOMPARE(readFile(path), expected);
    }

    void invalidOffsetsChangeNothing_data()
    {
        QTest::addColumn<qint64>("badOffset");
        // The value -2 is a marker that the test replaces with the real file length, which is not
        // known here. That is the first offset past the end, since the last valid one is the
        // length minus 1.
        QTest::newRow("file length") << qint64(-2);
        QTest::newRow("negative") << qint64(-1);
        // 1 << 40 does not fit in 32 bits and would become 0, a valid offset, if it were cut down
        // to them. The row therefore also checks that the full 64-bit value is compared.
        QTest::newRow("far") << (qint64(1) << 40);
    }
    void invalidOffsetsChangeNothing()
    {
        QFETCH(qint64, badOffset);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        const QByteArray original = namedTrip(QStringLiteral("Ride"));
        writeFile(path, original);
        const qint64 offset = badOffset == -2 ? original.size() : badOffset;
        TripFileService service;
        try {
            // The valid change to byte 0 comes first, so the unchanged file below proves that one
            // bad offset rejects the whole batch.
            awaitTask(service.applyModifications(path, { { 0, 'X' }, { offset, 1 } }));
            QFAIL("an offset outside the file was accepted");
        } catch (const TripFileServiceError& error) {
            QCOMPARE(error.kind(), TripFileServiceError::Kind::invalidOffset);
            QCOMPARE(error.description(), QStringLiteral("Invalid file offset for mImported flag."));
        }
        QCOMPARE(readFile(path), original);
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Ride.trip") });
    }

    void failedWriteLeavesTheTripUntouched()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        const QByteArray original = namedTrip(QStringLiteral("Ride"));
        writeFile(path, original);
        // A file size limit makes the write of the patched copy fail, whoever runs the test.
        TripFileService service;
        // Starts with a kind other than the expected one, so the comparison below fails if nothing
        // is thrown.
        TripFileServiceError::Kind kind = TripFileServiceError::Kind::fileReadError;
        QString description;
        try {
            // The limit is scoped to the try block, so it covers the patch but not the checks that
            // follow.
            const FileSizeLimit limit(16);
            awaitTask(service.applyModifications(path, { { 0, 'X' } }));
        } catch (const TripFileServiceError& error) {
            kind = error.kind();
            description = error.description();
        }
        QCOMPARE(kind, TripFileServiceError::Kind::fileSystemError);
        // The message has to name the trip that could not be written.
        QVERIFY2(description.contains(QStringLiteral("Ride.trip")), qPrintable(description));
        QCOMPARE(readFile(path), original);
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Ride.trip") });
    }

    // Patching a missing file reports a file system error, where loadTrip reports fileNotFound.
    // The folder must also stay empty, so the failed patch may not create the file.
    void missingFileToPatch()
    {
        QTemporaryDir folder;
        TripFileService service;
        QCOMPARE(errorKind([&] {
            awaitTask(service.applyModifications(folder.filePath(QStringLiteral("x.trip")), { { 0, 1 } }));
        }),
            TripFileServiceError::Kind::fileSystemError);
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it;
// without that the meta-object code would be missing at link time.
WL_TEST_MAIN(TestTripFileService)
#include "tst_TripFileService.moc"
