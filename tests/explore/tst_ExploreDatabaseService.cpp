// The Explore database service over a database built from SQL: finding and copying it
// from a volume or a simulated navigator, the queries, and the decoding of item rows.
#include "device/SQLiteError.h"
#include "explore/ExploreDatabaseError.h"
#include "explore/ExploreDatabaseService.h"
#include "explore/ExploreRowDecoder.h"
#include "explore/MTPExploreDatabaseDownloader.h"
#include "platform/CancellationToken.h"
#include "tests/device/SqlFixture.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/explore/TrackBlobBuilder.h"
#include "platform/GuardedFileRead.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace wl;
using namespace wl::test;

namespace {
// The simulated navigator's serial number: the navigator the user accepted.
const QString kSerial = QStringLiteral("3400000001");
} // namespace

// QTest keeps each data column by its metatype, so the optional device type is declared one here.
// The macro specialises a Qt template and has to stand at global scope, which is why the anonymous
// namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(std::optional<wl::GarminDeviceType>)

namespace {

// The inserts in this file give their values by position, so a column added or moved here shifts
// all of them. An item may stand in several collections: tags joins the two tables, and a row
// there counts as membership only when included is set.
const char* schema = R"(
CREATE TABLE collections (id INTEGER PRIMARY KEY, name TEXT, show_on_map INTEGER);
CREATE TABLE items (id INTEGER PRIMARY KEY, type INTEGER, name TEXT, lat INTEGER, lon INTEGER,
                    track_points BLOB, route_points TEXT, color INTEGER, icon INTEGER, uuid BLOB, metadata TEXT);
CREATE TABLE tags (item_id INTEGER, collection_id INTEGER, included INTEGER);
)";

// Writes bytes as an SQL blob literal, so "AB" becomes X'4142'. Hex keeps zero bytes and quotes in
// a track from breaking the SQL text around them.
QString hexLiteral(const QByteArray& bytes)
{
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

// Two collections, a waypoint, a track, a route and an item in no collection.
QString sampleDatabase(const QString& firstCollection = QStringLiteral("Alps"))
{
    // Coordinates are stored as integers where 2147483647 stands for 180 degrees, so 536870912 is
    // about 45 degrees. The second record lies 1000 units further north, which lets a test tell
    // the two points apart.
    const QByteArray track
        = xt2Blob({ movingRecord(536870912, 134217728, 100), movingRecord(536871912, 134217728, 101) });
    // Each arg() fills only the literal it is attached to, so the collection name and the track
    // blob cannot take each other's %1. The name goes between the SQL quotes as it is and must
    // hold no apostrophe. Item 11 is in two collections, item 13 has no tags row, and item 14 has
    // one with included 0.
    return QString::fromLatin1(schema)
        + QStringLiteral("INSERT INTO collections VALUES (1, '%1', 1), (2, 'Coast', 0), (3, 'Bare', 5);\n")
              .arg(firstCollection)
        + QStringLiteral(
            "INSERT INTO items VALUES (10, 1, 'fuel stop', 536870912, -268435456, NULL, NULL, 9, 42, "
            "X'000102030405060708090a0b0c0d0e0f', NULL);\n"
            "INSERT INTO items VALUES (11, 2, 'Morning ride', 0, 0, %1, NULL, 18, 5, NULL, NULL);\n"
            "INSERT INTO items VALUES (12, 4, 'b route', 0, 0, NULL, "
            "'[{\"Lat\":48.1,\"Lon\":11.5,\"Type\":1},{\"Lat\":48.2},{\"Lat\":48.3,\"Lon\":11.7,\"Name\":\"B\"}]', "
            "3, NULL, NULL, '{\"RoutePrefData\":{\"RoutePrefUdbMethods\":[1,257],\"RoutePrefAdventurousScenicRoads\":"
            "[true,false]}}');\n"
            "INSERT INTO items VALUES (13, 1, 'Untagged', 0, 0, NULL, NULL, 0, NULL, NULL, NULL);\n"
            "INSERT INTO items VALUES (14, 1, 'Excluded', 0, 0, NULL, NULL, 0, NULL, NULL, NULL);\n"
            "INSERT INTO tags VALUES (10, 1, 1), (11, 1, 1), (12, 1, 1), (11, 2, 1), (14, 1, 0);\n")
              .arg(hexLiteral(track));
}

// Runs the task to its end and gives the kind of the ExploreDatabaseError it threw, so that a test
// can compare it in one line. An exception of another type passes through to the test. The task is
// taken over, so a task held in a variable has to be moved in.
template <typename T> ExploreDatabaseError::Kind exploreFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ExploreDatabaseError& error) {
        return error.kind();
    }
    // QFAIL returns without a value and cannot be used in a function that has a result. qFatal
    // ends the whole test program instead, so a task that wrongly succeeds cannot go unnoticed.
    qFatal("the operation did not fail");
}

// Builds a row for the decoder without a database. The decoder reads by position, so the nine
// values follow the order of the items table from id to icon. The id is fixed at 5 and the color
// at 2; a uuid would be the tenth value, which tests append themselves.
SQLiteDatabase::Row itemRow(SQLiteValue type, SQLiteValue name, SQLiteValue lat, SQLiteValue lon,
    SQLiteValue trackPoints = {}, SQLiteValue routePoints = {}, SQLiteValue icon = {})
{
    return { SQLiteValue::fromInteger(5), type, name, lat, lon, trackPoints, routePoints, SQLiteValue::fromInteger(2),
        icon };
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot also shows up in
    // the clean-up checks. A folder that does not exist gives an empty list, as an empty folder
    // does.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Writes a database for the service, after letting the service be closed meanwhile (as a
// rider leaving the Explore area while the navigator is still being read).
// A transfer that waits until the test lets it go, and then fails.
class HeldDownloader : public QObject, public ExploreDatabaseDownloader {
    Q_OBJECT
public:
    // The transfer has begun and waits to be let go.
    bool waiting = false;

    // The destination is ignored and no file is written, so what the load has made by then is only
    // what the service prepared itself.
    QCoro::Task<> download(QString) override
    {
        waiting = true;
        // The signal has to come after this suspension, or it is lost and the task waits for good.
        // Setting waiting just before is enough: no event loop runs between the two lines, so a
        // test on the same thread that sees the flag finds the coroutine already listening.
        co_await qCoro(this, &HeldDownloader::released);
        throw ExploreDatabaseError(ExploreDatabaseError::Kind::fileOperationFailed, QStringLiteral("cut off"));
    }

signals:
    // Emitted by the test from outside, not by this class.
    void released();
};

// Closes the service in the middle of the load that called it, then delivers a complete database
// all the same. The load thus gets a good file that nobody wants any more.
class OvertakenDownloader : public ExploreDatabaseDownloader {
public:
    // Not owned and used without a check: the test sets it before the load starts and keeps the
    // service alive until the load has ended.
    ExploreDatabaseService* service = nullptr;
    // Stays empty until the database has been built, so a test can tell that the download ran to
    // its end, and where it wrote.
    QString written;

    QCoro::Task<> download(QString destination) override
    {
        // The load is still waiting for this download, so a close() that waited for the load to
        // finish would hang here. The file is built only after close() is done, which leaves its
        // removal to the overtaken load.
        co_await service->close();
        buildDatabase(destination, sampleDatabase());
        written = destination;
    }
};

// The tests share one temporary root, in which nearly every service makes its copies. Each test
// has to leave it without copies, since later tests count the entries there and cleanupTestCase()
// expects it to be empty.
class ExploreDatabaseServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temporaryRoot;

    QString temporaryRoot() const { return m_temporaryRoot.path(); }

    // A volume holding the sample database at each of the given places.
    static void addDatabase(const QTemporaryDir& volume, const QString& place, const QString& sql)
    {
        // SQLite creates a database file but not the folders above it, so these are made first.
        // Repeated calls on one volume put databases in several places.
        const QString path = volume.filePath(place);
        QDir().mkpath(QFileInfo(path).path());
        buildDatabase(path, sql);
    }

    // Gives a service with its copy already open. The copy lives as long as the returned service,
    // so a caller that looks at the copy's file has to keep the pointer. A volume needs no
    // downloader, hence the nullptr; a failed load throws out of here into the test.
    std::unique_ptr<ExploreDatabaseService> loadedService(
        const QTemporaryDir& volume, std::optional<GarminDeviceType> deviceType = std::nullopt)
    {
        auto service = std::make_unique<ExploreDatabaseService>(temporaryRoot());
        awaitTask(service->loadDatabase(TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, deviceType));
        return service;
    }

    // The description of the failed download of the navigator's Explore.db, which leaves
    // neither the transfer's file nor a copy behind; empty when the load did not fail so.
    QString downloadFailure(SimulatedNavigator& navigator) const
    {
        // The caller has set up files and faults by now; the navigator is activated once that is
        // complete.
        navigator.activate();
        QTemporaryDir downloads;
        auto files = std::make_shared<dravon::MTPTemporaryFileManager>(downloads.path());
        auto downloader = std::make_shared<MTPExploreDatabaseDownloader>(downloads.path(), files, files, kSerial);
        ExploreDatabaseService service(temporaryRoot());
        // Stays empty when the load succeeds or fails with another kind, so the callers' checks
        // for a given text fail in those cases too.
        QString description;
        try {
            awaitTask(service.loadDatabase(TripSource::mtp("zumo"), downloader, std::nullopt));
        } catch (const ExploreDatabaseError& error) {
            if (error.kind() == ExploreDatabaseError::Kind::downloadFailed)
                description = error.description();
        }
        // The service is still alive here, so it is the failed load itself that must have cleaned
        // up, not the destructor. A leftover replaces the description, which makes the caller's
        // comparison fail and print the cause.
        if (!entriesOf(downloads.path()).filter("Explore_").isEmpty()
            || !entriesOf(temporaryRoot()).filter("WanderloomExplore_").isEmpty())
            return QStringLiteral("files were left behind");
        return description;
    }

private slots:
    void initTestCase()
    {
        // QTest runs this slot once before the first test, so what is set here holds for the whole
        // run.
        wl::test::failOnWarnings();
    }

    // An empty expected path means that nothing may be found. In the row with two databases the
    // losing folder is made first, so being created earlier gives no precedence.
    void findsTheDatabaseOnAVolume_data()
    {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-case system folder, lower-case sqlite")
            << QStringList { ".System/sqlite/Explore.db" } << ".System/sqlite/Explore.db";
        QTest::newRow(".system wins over .System")
            << QStringList { ".System/SQLite/Explore.db", ".system/SQLite/Explore.db" } << ".system/SQLite/Explore.db";
        QTest::newRow("System/SQlite") << QStringList { "System/SQlite/Explore.db" } << "System/SQlite/Explore.db";
        QTest::newRow("not in a known folder") << QStringList { "Garmin/SQLite/Explore.db" } << QString();
    }
    void findsTheDatabaseOnAVolume()
    {
        QFETCH(QStringList, places);
        QFETCH(QString, expected);
        QTemporaryDir volume;
        // Each database gets its own place as the name of its first collection, which later shows
        // which of several files was opened.
        for (const QString& place : places)
            addDatabase(volume, place, sampleDatabase(place));
        const std::optional<QString> found = ExploreDatabaseService::findOnVolume(volume.path());
        // Compared before the value is used, so a wrong miss or a wrong find fails here and the
        // branches below can rely on the row's expectation.
        QCOMPARE(found.has_value(), !expected.isEmpty());
        if (found) {
            // The canonical form resolves symbolic links, as a temporary folder may itself be
            // reached through one and the two paths would then differ in spelling alone.
            QCOMPARE(QFileInfo(*found).canonicalFilePath(), QFileInfo(volume.filePath(expected)).canonicalFilePath());
            // The copy that is opened is the one found: a collection names the place.
            auto service = loadedService(volume);
            const QList<ExploreCollection> collections = awaitTask(service->fetchCollections());
            QVERIFY(std::any_of(collections.begin(), collections.end(),
                [&](const ExploreCollection& c) { return c.name == expected; }));
        } else {
            ExploreDatabaseService service(temporaryRoot());
            // Finding and loading have to agree: where findOnVolume() gives nothing, the load says
            // that there is no database rather than failing in some other way.
            QCOMPARE(exploreFailure(service.loadDatabase(
                         TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, std::nullopt)),
                ExploreDatabaseError::Kind::databaseNotFound);
        }
    }

    // What is no regular file is passed over for the next place, never copied: copying a FIFO
    // would wait for good and every later load would queue behind it. With no database in
    // another place the load is refused with the entry's reason, not taken for a navigator
    // without Explore.
    void hostileEntriesAreNotTheDatabase_data() { addHostileEntryRows(); }
    void hostileEntriesAreNotTheDatabase()
    {
        QFETCH(HostileEntry, entry);
        QTemporaryDir volume;
        // The entry is put in .system, which is searched before .System. The good database added
        // further down is therefore reached only by passing over this entry.
        const QString hostile = volume.filePath(QStringLiteral(".system/SQLite/Explore.db"));
        QVERIFY(QDir().mkpath(QFileInfo(hostile).path()));
        WL_MAKE_HOSTILE_ENTRY(entry, hostile);
        // Null for entries that are not watched, which the last check allows for.
        const std::unique_ptr<FifoWatch> watch = watchHostileEntry(entry, hostile);

        ExploreDatabaseService service(temporaryRoot());
        const TripSource source = TripSource::volume(QUrl::fromLocalFile(volume.path()));
        // For the unreadable entry only the kind of the error is checked; neither findOnVolume()
        // nor the move to the next place is asserted.
        if (entry == HostileEntry::unreadable) {
            QCOMPARE(exploreFailure(service.loadDatabase(source, nullptr, std::nullopt)),
                ExploreDatabaseError::Kind::fileOperationFailed);
        } else {
            // findOnVolume() has no way to say why an entry was passed over. The reason comes from
            // loadDatabase(), so both are asked.
            QCOMPARE(ExploreDatabaseService::findOnVolume(volume.path()), std::nullopt);
            try {
                awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
                QFAIL("loaded");
            } catch (const ExploreDatabaseError& error) {
                QCOMPARE(error.kind(), ExploreDatabaseError::Kind::fileOperationFailed);
                // A link is followed only inside the volume.
                const QString reason = entry == HostileEntry::linkToDevZero ? linkLeadsOutReason(volume.path())
                                                                           : hostileEntryReason(entry);
                // The whole text is compared, typographic quotes included, so a change of wording
                // in the service has to be made here too.
                QCOMPARE(error.description(),
                    QStringLiteral("The file \u201cExplore.db\u201d couldn\u2019t be read: %1").arg(reason));
            }
            // The entry stays where it is and the same service loads again. This shows both that
            // the search goes on to the next place and that a refused load leaves the service
            // usable.
            addDatabase(volume, QStringLiteral(".System/SQLite/Explore.db"), sampleDatabase(QStringLiteral("Next")));
            awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
            const QList<ExploreCollection> collections = awaitTask(service.fetchCollections());
            QVERIFY(std::any_of(collections.begin(), collections.end(),
                [](const ExploreCollection& c) { return c.name == QStringLiteral("Next"); }));
        }
        // Checked last, so that it covers the refused load as well as the one that found the next
        // place.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A database larger than any navigator keeps is refused by its size, uncopied: the load
    // fails at once and says why, and the next load does not wait behind a long copy.
    void aDatabasePastTheLimitIsNotCopied_data() { addSizeRows(ExploreDatabaseService::maxDatabaseSize); }
    void aDatabasePastTheLimitIsNotCopied()
    {
        QFETCH(qint64, size);
        QTemporaryDir volume;
        const QString path = volume.filePath(QStringLiteral(".System/SQLite/Explore.db"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The sparse file has the full size but takes up hardly any disk space. It starts with the
        // text of an SQLite header, so that its size and not its first bytes gets it refused.
        makeSparseFile(path, size, "SQLite format 3");
        QTemporaryDir copies;
        ExploreDatabaseService service(copies.path());
        const TripSource source = TripSource::volume(QUrl::fromLocalFile(volume.path()));
        try {
            awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
            QFAIL("copied");
        } catch (const ExploreDatabaseError& error) {
            QCOMPARE(error.kind(), ExploreDatabaseError::Kind::fileOperationFailed);
            // Only the reason is looked for, since the description has further text around it.
            QVERIFY2(error.description().contains(fileTooLargeReason(ExploreDatabaseService::maxDatabaseSize)),
                qPrintable(error.description()));
        }
        // Looked at while the service still exists: the refused load may not even leave behind an
        // empty folder meant for the copy.
        QCOMPARE(QDir(copies.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // The large file has to go first, or the sample database would be built into it at the
        // same path.
        QVERIFY(QFile::remove(path));
        addDatabase(volume, QStringLiteral(".System/SQLite/Explore.db"), sampleDatabase(QStringLiteral("Next")));
        awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
        const QList<ExploreCollection> collections = awaitTask(service.fetchCollections());
        QVERIFY(std::any_of(collections.begin(), collections.end(),
            [](const ExploreCollection& c) { return c.name == QStringLiteral("Next"); }));
    }

    // The kind travels as an int because QTest knows that type without a metatype declaration; the
    // test turns it back into a source.
    void sourcesWithoutADatabase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("volume without Explore.db") << int(TripSource::Kind::volume);
        QTest::newRow("directory") << int(TripSource::Kind::directory);
        QTest::newRow("single file") << int(TripSource::Kind::singleFile);
    }
    void sourcesWithoutADatabase()
    {
        QFETCH(int, kind);
        QTemporaryDir folder;
        const QUrl url = QUrl::fromLocalFile(folder.path());
        // All three sources point at the same empty folder, even the single file. None of them may
        // end in an error about reading a file: having no database is an ordinary outcome with its
        // own kind.
        const TripSource source = kind == int(TripSource::Kind::volume) ? TripSource::volume(url)
            : kind == int(TripSource::Kind::directory)                  ? TripSource::directory(url)
                                                                        : TripSource::singleFile(url);
        ExploreDatabaseService service(temporaryRoot());
        QCOMPARE(exploreFailure(service.loadDatabase(source, nullptr, std::nullopt)),
            ExploreDatabaseError::Kind::databaseNotFound);
        // A refused load leaves no path behind, so a caller cannot mistake it for an open copy.
        QCOMPARE(awaitTask(service.tempFilePath()), std::nullopt);
    }

    void readsCollectionsAndItems()
    {
        QTemporaryDir volume;
        addDatabase(volume, ".System/SQLite/Explore.db", sampleDatabase());
        auto service = loadedService(volume);

        // The expected order is alphabetical and not by id: 1, 3, 2. Any stored value other than 0
        // is meant to show on the map, as the 5 of "Bare" proves by reading as true.
        QCOMPARE(awaitTask(service->fetchCollections()),
            (QList<ExploreCollection> { { 1, "Alps", true }, { 3, "Bare", true }, { 2, "Coast", false } }));

        const QList<ExploreItem> items = awaitTask(service->fetchItems(1));
        QStringList names;
        for (const ExploreItem& item : items)
            names.append(item.name);
        QCOMPARE(names, (QStringList { "b route", "fuel stop", "Morning ride" })); // case-blind order, 14 excluded

        // The indexes from here on rest on the name order just checked. In plain byte order the
        // capital M would have put "Morning ride" first.
        const ExploreItem& route = items[0];
        QCOMPARE(route.type, ExploreItemType::route);
        // Three points are stored, but the middle one has no Lon and is left out alone. Index 1 is
        // therefore the third stored point, the one named "B".
        QCOMPARE(route.routePoints.size(), 2);
        QCOMPARE(route.routePoints[0].coordinate, (Coordinate { 48.1, 11.5 }));
        // Type 1 marks a via point. The other remaining point has no Type at all and counts as not
        // being one.
        QVERIFY(route.routePoints[0].isViaPoint);
        QCOMPARE(route.routePoints[0].name, std::nullopt);
        QCOMPARE(route.routePoints[1].name, QStringLiteral("B"));
        QVERIFY(!route.routePoints[1].isViaPoint);
        QVERIFY(route.routePrefData);
        // Methods are kept in eight bits: the stored 257 becomes 257 - 256 = 1.
        QCOMPARE(route.routePrefData->routingMethods, (QList<quint8> { 1, 1 }));
        QCOMPARE(route.routePrefData->scenicRoads, (QList<bool> { true, false }));
        // The key is absent from the metadata, which gives an empty list while the other
        // preferences are still read.
        QVERIFY(route.routePrefData->adventurousModes.isEmpty());
        // The route is stored at 0, 0, which stands for having no position of its own.
        QCOMPARE(route.coordinate, std::nullopt);

        const ExploreItem& waypoint = items[1];
        QCOMPARE(waypoint.type, ExploreItemType::waypoint);
        // The divisor is 2147483647 and not 2147483648, so the latitude comes out a trace above 45
        // and the longitude a trace below -22.5. Comparing with the round numbers would fail.
        QCOMPARE(
            waypoint.coordinate, (Coordinate { 536870912 * 180.0 / 2147483647.0, -268435456 * 180.0 / 2147483647.0 }));
        QCOMPARE(waypoint.icon, 42);
        QCOMPARE(waypoint.color, 9);
        // The 16 bytes are written in their stored order, in groups of 4, 2, 2, 2 and 6, without
        // swapping any of them.
        QCOMPARE(waypoint.uuid, QStringLiteral("00010203-0405-0607-0809-0a0b0c0d0e0f"));

        const ExploreItem& track = items[2];
        QCOMPARE(track.type, ExploreItemType::track);
        QCOMPARE(track.icon, std::nullopt); // stored 5, but only waypoints carry icons
        // No device type was given to the load, so the layout was detected from the blob itself.
        QCOMPARE(track.trackPoints.format(), TrackPointsFormat::xt2);
        QCOMPARE(track.trackPoints.count(), 2);
        QCOMPARE(track.trackPoints.points()[1].coordinate.latitude, 536871912 * 180.0 / 2147483647.0);

        // Untagged means in no collection with included set: item 13 has no tags row and item 14
        // only one with included 0. Item 11, tagged twice, must not appear.
        QCOMPARE(awaitTask(service->countUntaggedItems()), 2);
        const QList<ExploreItem> untagged = awaitTask(service->fetchUntaggedItems());
        QCOMPARE(untagged.size(), 2);
        QCOMPARE(untagged[0].name, QStringLiteral("Excluded"));
        QCOMPARE(untagged[1].name, QStringLiteral("Untagged"));
        QCOMPARE(untagged[1].coordinate, std::nullopt); // stored 0, 0
        // A collection that does not exist gives an empty list and no error.
        QCOMPARE(awaitTask(service->fetchItems(-7)).size(), 0);
    }

    // The device type fixes the layout of every track; without one each blob is detected.
    void deviceTypeFixesTheTrackLayout_data()
    {
        QTest::addColumn<std::optional<GarminDeviceType>>("deviceType");
        QTest::addColumn<int>("expectedPoints");
        QTest::newRow("no device type") << std::optional<GarminDeviceType>() << 2;
        QTest::newRow("zumo XT") << std::optional(GarminDeviceType::zumoXT) << 2;
        QTest::newRow("zumo XT2") << std::optional(GarminDeviceType::zumoXT2) << 2;
        // Read as xt3, the xt2 blob's count field is the first record's zero-filled bytes.
        QTest::newRow("zumo XT3") << std::optional(GarminDeviceType::zumoXT3) << 0;
    }
    void deviceTypeFixesTheTrackLayout()
    {
        QFETCH(std::optional<GarminDeviceType>, deviceType);
        QFETCH(int, expectedPoints);
        QTemporaryDir volume;
        // The records are left at their defaults on purpose. Read with the xt3 layout, the zeros
        // at the start of the first record are taken for the count and give 0 points; with other
        // bytes there the last row would expect something else.
        const QByteArray blob = xt2Blob({ TrackRecord(), TrackRecord() });
        addDatabase(volume, ".System/SQLite/Explore.db",
            QString::fromLatin1(schema)
                + QStringLiteral("INSERT INTO items VALUES (1, 2, 't', 0, 0, %1, NULL, 0, NULL, NULL, NULL);")
                      .arg(hexLiteral(blob)));
        auto service = loadedService(volume, deviceType);
        // The item has no tags row, so the untagged query is the one that returns it.
        const QList<ExploreItem> items = awaitTask(service->fetchUntaggedItems());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].trackPoints.points().size(), expectedPoints);
    }

    void closeRemovesTheCopy()
    {
        QTemporaryDir volume;
        addDatabase(volume, ".System/SQLite/Explore.db", sampleDatabase());
        ExploreDatabaseService service(temporaryRoot());
        // Before the first load there is nothing to query, and the service says so rather than
        // giving an empty list that would look like an empty database.
        QCOMPARE(exploreFailure(service.fetchCollections()), ExploreDatabaseError::Kind::databaseNotLoaded);

        awaitTask(service.loadDatabase(TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, std::nullopt));
        const std::optional<QString> copy = awaitTask(service.tempFilePath());
        QVERIFY(copy);
        // path() is the folder of the copy, so this checks that each copy has a folder of its own
        // directly in the root. Removing a copy means removing that folder as well.
        QVERIFY(QFileInfo(*copy).path().startsWith(temporaryRoot() + "/WanderloomExplore_"));
        QVERIFY(QFileInfo::exists(*copy));

        // A second load replaces the first copy.
        awaitTask(service.loadDatabase(TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, std::nullopt));
        const std::optional<QString> second = awaitTask(service.tempFilePath());
        // The path has to differ, or the next check could not tell the removed first copy from the
        // new one.
        QVERIFY(second && *second != *copy);
        QVERIFY(!QFileInfo::exists(QFileInfo(*copy).path()));

        // After close() the service is back in the state before its first load: the file and its
        // folder are gone, and each of the four queries fails in the same way as at the start.
        awaitTask(service.close());
        QVERIFY(!QFileInfo::exists(*second));
        QVERIFY(!QFileInfo::exists(QFileInfo(*second).path()));
        QCOMPARE(exploreFailure(service.fetchCollections()), ExploreDatabaseError::Kind::databaseNotLoaded);
        QCOMPARE(exploreFailure(service.fetchItems(1)), ExploreDatabaseError::Kind::databaseNotLoaded);
        QCOMPARE(exploreFailure(service.countUntaggedItems()), ExploreDatabaseError::Kind::databaseNotLoaded);
        QCOMPARE(exploreFailure(service.fetchUntaggedItems()), ExploreDatabaseError::Kind::databaseNotLoaded);
        // The navigator's own file is untouched.
        QVERIFY(QFileInfo::exists(volume.filePath(".System/SQLite/Explore.db")));
    }

    // A file that is not a database is opened, but every query says what is wrong.
    void damagedDatabaseFailsWithTheDatabaseError()
    {
        QTemporaryDir volume;
        QDir().mkpath(volume.filePath(".System/SQLite"));
        // 4096 bytes without an SQLite header. SQLite does not read a file when it opens it, so
        // the load succeeds and the damage shows only when the first statement is prepared.
        writeFile(volume.filePath(".System/SQLite/Explore.db"), QByteArray(4096, 'x'));
        auto service = loadedService(volume);
        try {
            awaitTask(service->fetchCollections());
            QFAIL("a damaged database gave collections");
        } catch (const SQLiteError& error) {
            // The query lets the SQLiteError through instead of wrapping it in an
            // ExploreDatabaseError, so callers of the queries have to expect both types.
            QCOMPARE(error.kind(), SQLiteError::Kind::prepareFailed);
            QCOMPARE(error.description(), QStringLiteral("Failed to prepare SQL statement: file is not a database"));
        }
        // The failed query does not close the database: the copy stays and has to be removed by
        // close() as usual.
        const std::optional<QString> copy = awaitTask(service->tempFilePath());
        QVERIFY(copy);
        awaitTask(service->close());
        QVERIFY(!QFileInfo::exists(*copy));
    }

    void overtakenLoadIsDropped()
    {
        ExploreDatabaseService service(temporaryRoot());
        auto downloader = std::make_shared<OvertakenDownloader>();
        downloader->service = &service;
        // An overtaken load ends as cancelled, not as failed, so a caller can tell a rider who has
        // left from a navigator that could not be read.
        QVERIFY_THROWS_EXCEPTION(
            CancelledError, awaitTask(service.loadDatabase(TripSource::mtp("zumo"), downloader, std::nullopt)));
        // Makes sure that the download went on past close() and wrote its file; without this the
        // next check could pass with nothing there to remove.
        QVERIFY(!downloader->written.isEmpty());
        QVERIFY(!QFileInfo::exists(QFileInfo(downloader->written).path()));
        // The complete file that arrived must not be opened after all: the service stays closed.
        QCOMPARE(awaitTask(service.tempFilePath()), std::nullopt);
        QCOMPARE(exploreFailure(service.fetchCollections()), ExploreDatabaseError::Kind::databaseNotLoaded);
    }

    // The copy of a load whose file is still on its way when the process ends goes with the
    // process; a copy open as the database stays until it is closed.
    void copiesOfUnfinishedLoadsGoAsTheProcessEnds()
    {
        QTemporaryDir volume;
        addDatabase(volume, ".System/SQLite/Explore.db", sampleDatabase());
        // This service finishes its load, so its copy counts as open and has to survive the
        // removal below.
        ExploreDatabaseService loaded(temporaryRoot());
        awaitTask(loaded.loadDatabase(TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, std::nullopt));
        const std::optional<QString> open = awaitTask(loaded.tempFilePath());
        QVERIFY(open);

        ExploreDatabaseService held(temporaryRoot());
        auto downloader = std::make_shared<HeldDownloader>();
        // Not awaited: a QCoro task starts running when it is called and goes on until it first
        // has to wait. The handle is kept so that its outcome can be checked at the end.
        QCoro::Task<> load = held.loadDatabase(TripSource::mtp("zumo"), downloader, std::nullopt);
        // Runs the event loop until the transfer has begun, since the load may have to wait for
        // other steps before it calls the downloader.
        QTRY_VERIFY(downloader->waiting);
        // One folder for the open copy and one for the load still under way: the folder is made
        // before the transfer delivers anything.
        QCOMPARE(entriesOf(temporaryRoot()).filter("WanderloomExplore_").size(), 2);

        // A static call, so it reaches the loads of every service in the process without being
        // given one.
        ExploreDatabaseService::removeUnsettledCopies();
        // The entry left must be the folder of the open copy, whose name is the last part of that
        // file's parent path. Comparing the whole list also shows that nothing else remained.
        QCOMPARE(entriesOf(temporaryRoot()).filter("WanderloomExplore_"),
            QStringList { QFileInfo(QFileInfo(*open).path()).fileName() });
        QVERIFY(QFileInfo::exists(*open));

        emit downloader->released();
        // The load still ends with the transfer's own error, although its folder has already been
        // taken away under it.
        QCOMPARE(exploreFailure(std::move(load)), ExploreDatabaseError::Kind::fileOperationFailed);
        awaitTask(loaded.close());
        // The second service has not been closed or destroyed yet, so its failed load has left
        // nothing for that to clear up.
        QCOMPARE(entriesOf(temporaryRoot()).filter("WanderloomExplore_"), QStringList());
    }

    void releasingTheServiceRemovesTheCopy()
    {
        QTemporaryDir volume;
        addDatabase(volume, ".System/SQLite/Explore.db", sampleDatabase());
        // Declared outside the block so that the path outlives the service.
        std::optional<QString> copy;
        {
            // The service goes at the end of the block without close() having been called. The
            // check below follows at once with no event loop in between, so the destructor has to
            // remove the copy itself before it returns.
            auto service = loadedService(volume);
            copy = awaitTask(service->tempFilePath());
        }
        QVERIFY(copy);
        QVERIFY(!QFileInfo::exists(QFileInfo(*copy).path()));
    }

    void itemsStatementNamesTheCollection()
    {
        // The id is written into the SQL text and not bound. The test counts lines, so breaking
        // the statement differently means changing the index 3 and the total of 6 here.
        const QStringList lines = ExploreDatabaseService::itemsStatement(42).split('\n');
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[3], QStringLiteral("WHERE t.collection_id = 42"));
        QCOMPARE(
            ExploreDatabaseService::itemsStatement(-1).split('\n')[3], QStringLiteral("WHERE t.collection_id = -1"));
    }

    // Odd stored values: every reading the rows may need, with what they give.
    void decodesOddRows()
    {
        using V = SQLiteValue;
        // No layout is given, as for a navigator of unknown type; a track's layout is then
        // detected from its blob.
        const auto decode
            = [](const SQLiteDatabase::Row& row) { return ExploreRowDecoder::decodeItemRow(row, std::nullopt); };
        const V waypoint = V::fromInteger(1);

        // A name that is not text is turned into text where that makes sense: the blob bytes 0x41
        // and 0x42 give "4142" and an integer gives its digits, while a real number gives an empty
        // name.
        QCOMPARE(decode(itemRow(waypoint, V::fromBlob("AB"), V(), V()))->name, QStringLiteral("4142"));
        QCOMPARE(decode(itemRow(waypoint, V::fromInteger(7), V(), V()))->name, QStringLiteral("7"));
        QCOMPARE(decode(itemRow(waypoint, V::fromReal(1.5), V(), V()))->name, QString());
        // A single zero is a true position on the equator or the prime meridian. Only 0 for both
        // means that there is none. One stored unit is 180 / 2147483647, about 0.00000008 degrees.
        QCOMPARE(decode(itemRow(waypoint, V::fromText("x"), V::fromInteger(0), V::fromInteger(1)))->coordinate,
            (Coordinate { 0, 180.0 / 2147483647.0 }));
        // Only the low 32 bits of a stored integer count.
        QCOMPARE(decode(itemRow(waypoint, V(), V::fromInteger(0x1'0000'0000LL), V::fromInteger(0)))->coordinate,
            std::nullopt);
        // The low 32 bits are read as a signed number, so 0xFFFFFFFF is -1. In the case before,
        // 0x100000000 has only zeros there and becomes 0, which together with longitude 0 means no
        // position.
        QCOMPARE(decode(itemRow(waypoint, V(), V::fromInteger(1), V::fromInteger(0xFFFF'FFFFLL)))->coordinate,
            (Coordinate { 180.0 / 2147483647.0, -180.0 / 2147483647.0 }));
        QCOMPARE(decode(itemRow(waypoint, V(), V(), V(), V(), V(), V()))->icon, std::nullopt);
        QCOMPARE(decode(itemRow(waypoint, V(), V(), V(), V(), V(), V::fromInteger(3)))->icon, 3);
        // A type without a meaning here does not drop the row: the item is still given, marked as
        // unknown. A type stored as the text "2" is read as the number.
        QCOMPARE(decode(itemRow(V::fromInteger(3), V(), V(), V()))->type, ExploreItemType::unknown);
        QCOMPARE(decode(itemRow(V::fromText("2"), V(), V(), V()))->type, ExploreItemType::track);

        SQLiteDatabase::Row shortRow = itemRow(waypoint, V(), V(), V());
        // Eight values are one too few. The row is refused as a whole, since reading it by
        // position would run past its end.
        shortRow.removeLast();
        QCOMPARE(decode(shortRow), std::nullopt);

        // Nine values: no uuid and, for a route, no preferences.
        const auto route = decode(itemRow(V::fromInteger(4), V(), V(), V(), V(), V::fromText("[]")));
        QCOMPARE(route->uuid, std::nullopt);
        QCOMPARE(route->routePrefData, std::nullopt);

        SQLiteDatabase::Row withUuid = itemRow(waypoint, V(), V(), V());
        // A uuid needs 16 bytes; 15 give none, and the item is kept without it.
        withUuid.append(V::fromBlob(QByteArray(15, '\1')));
        QCOMPARE(decode(withUuid)->uuid, std::nullopt);
        // Replaces the tenth value. Even a well-formed uuid is not accepted as text, only as a
        // blob.
        withUuid.last() = V::fromText("00010203-0405-0607-0809-0a0b0c0d0e0f");
        QCOMPARE(decode(withUuid)->uuid, std::nullopt);

        // A track whose blob is not a blob has no points; a lying blob is marked damaged.
        QCOMPARE(decode(itemRow(V::fromInteger(2), V(), V(), V(), V::fromText("x")))->trackPoints.status(),
            ExploreTrackData::Status::noData);
        // The blob has a single record but is built to claim 40, so reading it as claimed would
        // run past its end.
        const QByteArray lying = xt2Blob({ TrackRecord() }, 40);
        // The layout is named here, unlike in the helper above, so that the result comes from
        // checking the blob against xt2 and does not depend on what detection would make of it.
        QCOMPARE(ExploreRowDecoder::decodeItemRow(
                     itemRow(V::fromInteger(2), V(), V(), V(), V::fromBlob(lying)), TrackPointsFormat::xt2)
                     ->trackPoints.status(),
            ExploreTrackData::Status::damaged);
    }

    // The two texts of a row have nothing to do with each other; each row just tries one odd route
    // text and one odd metadata text.
    void decodesRoutePointsAndPreferences_data()
    {
        QTest::addColumn<QString>("routePoints");
        QTest::addColumn<int>("expectedPoints");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<bool>("hasPreferences");
        QTest::newRow("empty texts") << "" << 0 << "" << false;
        QTest::newRow("not JSON") << "[{" << 0 << "{" << false;
        QTest::newRow("top level of the wrong kind") << "{\"Lat\":1,\"Lon\":2}" << 0 << "[]" << false;
        // One entry that is not an object spoils the whole array, whereas an object that lacks a
        // coordinate is left out alone.
        QTest::newRow("array with a non-object") << "[{\"Lat\":1,\"Lon\":2},3]" << 0 << "{}" << false;
        // Coordinates have to be JSON numbers: the text "1" is not converted, so the point is left
        // out.
        QTest::newRow("numbers as text") << "[{\"Lat\":\"1\",\"Lon\":2}]" << 0 << "{\"RoutePrefData\":[]}" << false;
        // An empty object is enough for preferences to exist, with all their lists empty; a
        // missing key or an array in its place gives none.
        QTest::newRow("empty preferences") << "[{\"Lat\":1,\"Lon\":2}]" << 1 << "{\"RoutePrefData\":{}}" << true;
    }
    void decodesRoutePointsAndPreferences()
    {
        QFETCH(QString, routePoints);
        QFETCH(QString, metadata);
        // QTEST compares with the named column and needs the same type on both sides, hence the
        // cast of the size to int.
        QTEST(int(ExploreRowDecoder::decodeRoutePoints(routePoints).size()), "expectedPoints");
        QTEST(ExploreRowDecoder::decodeRoutePreferences(metadata).has_value(), "hasPreferences");
    }

    void preferenceArraysOfTheWrongKindAreEmpty()
    {
        const std::optional<ExploreRoutePrefData> prefs = ExploreRowDecoder::decodeRoutePreferences(QStringLiteral(
            "{\"RoutePrefData\":{\"RoutePrefUdbMethods\":[-1,256,2.5],\"RoutePrefAdventurousModes\":[-1,256],"
            "\"RoutePrefAdventurousPopularPaths\":[true,1],\"RoutePrefAdventurousHillsAndCurves\":[false]}}"));
        QVERIFY(prefs);
        // A single value of the wrong kind empties the list, so the -1 and 256 before it are lost
        // as well.
        QVERIFY(prefs->routingMethods.isEmpty()); // 2.5 is not an integer
        // Whole numbers outside a byte are cut to their low eight bits and not refused: -1 becomes
        // 255 and 256 becomes 0.
        QCOMPARE(prefs->adventurousModes, (QList<quint8> { 255, 0 }));
        // The 1 is a number and not a JSON boolean, so the true before it is dropped too.
        QVERIFY(prefs->popularPaths.isEmpty());
        QCOMPARE(prefs->hillsAndCurves, QList<bool> { false });
        // This key is missing from the text, which gives the same empty list as a spoiled array.
        QVERIFY(prefs->scenicRoads.isEmpty());
    }

    // Over MTP: the simulated navigator's folders, spelled the ways navigators spell them.
    void downloadsFromANavigator_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("found");
        QTest::newRow("usual place") << QStringList { ".System/SQLite/Explore.db" } << true;
        // The name fits the first candidate, but it is a file. The search must go on to the folder
        // System instead of stopping there.
        QTest::newRow("file .System before folder System")
            << QStringList { ".System", "System/sqlite/Explore.db" } << true;
        QTest::newRow("SYSTEM in capitals") << QStringList { "SYSTEM/SQLite/Explore.db" } << false;
        // The file name is matched whatever its case, unlike the system folder in the row before.
        QTest::newRow("EXPLORE.DB in capitals") << QStringList { ".System/SQLite/EXPLORE.DB" } << true;
        // Adding x below it makes Explore.db a folder, which must not be taken for the database.
        QTest::newRow("a folder named Explore.db") << QStringList { ".System/SQLite/Explore.db/x" } << false;
        QTest::newRow("no SQLite folder") << QStringList { ".System/Trips/a.trip" } << false;
        // The prefix "sd:" is this test's own notation for the memory card. Only the first storage
        // is searched, so a database there is not found.
        QTest::newRow("only on the second storage") << QStringList { "sd:.System/SQLite/Explore.db" } << false;
    }
    void downloadsFromANavigator()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, found);
        SimulatedNavigator navigator;
        navigator.description()["vendorId"] = 2334;
        // toArray() gives a copy, so the list with the card added has to be stored back to take
        // effect.
        QJsonArray storages = navigator.description()["storages"].toArray();
        storages.append(SimulatedNavigator::storage(131073, "SD Card", "sd"));
        navigator.description()["storages"] = storages;
        // Gives the card its folder even in the rows that put no file on it.
        navigator.addFolder("", "sd");
        QTemporaryDir source;
        const QString database = source.filePath("Explore.db");
        buildDatabase(database, sampleDatabase());
        for (const QString& file : files) {
            const bool onCard = file.startsWith("sd:");
            const QString path = onCard ? file.mid(3) : file;
            // The bare name is added as a file with some text, where the longer paths make .System
            // a folder.
            if (path == ".System")
                navigator.addFile(path, "not a folder");
            else
                navigator.addFile(path, path.endsWith("/x") ? QByteArray("x") : readFile(database), 1700000000,
                    onCard ? "sd" : "internal");
        }
        navigator.activate();

        QTemporaryDir downloads;
        auto files_ = std::make_shared<dravon::MTPTemporaryFileManager>(downloads.path());
        auto downloader = std::make_shared<MTPExploreDatabaseDownloader>(downloads.path(), files_, files_, kSerial);
        ExploreDatabaseService service(temporaryRoot());
        const TripSource mtp = TripSource::mtp("zumo XT2");
        if (found) {
            awaitTask(service.loadDatabase(mtp, downloader, GarminDeviceType::zumoXT2));
            // Three collections show that the downloaded bytes arrived whole enough to be opened
            // and queried, not just that a file appeared.
            QCOMPARE(awaitTask(service.fetchCollections()).size(), 3);
        } else {
            QCOMPARE(exploreFailure(service.loadDatabase(mtp, downloader, std::nullopt)),
                ExploreDatabaseError::Kind::databaseNotFound);
            QCOMPARE(awaitTask(service.tempFilePath()), std::nullopt);
        }
        // The transfer's temporary file is gone either way.
        QCOMPARE(entriesOf(downloads.path()).filter("Explore_"), QStringList());
    }

    void failedTransfersAreReported()
    {
        SimulatedNavigator navigator;
        // The content is no database, but that does not matter: the transfer fails before it is
        // opened.
        navigator.addFile(".System/SQLite/Explore.db", "bytes");
        navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "Explore.db" } } });
        const QString failure = downloadFailure(navigator);
        // Only the start is fixed, since the rest is the reason given by the transfer itself.
        QVERIFY2(failure.startsWith("Failed to download Explore.db: "), qPrintable(failure));
    }

    // An Explore.db that the navigator lists past the limit is refused before a byte of it
    // comes; the reason names the file and the limit.
    void aDatabaseListedPastTheLimitIsNotDownloaded()
    {
        SimulatedNavigator navigator;
        // addFile() gives the path of the file behind the entry, which is then stretched to 3 *
        // 2^30 = 3221225472 bytes. The file is sparse, so the test needs no such space on the
        // disk.
        makeSparseFile(navigator.addFile(".System/SQLite/Explore.db", {}), qint64(3) << 30);
        const QString failure = downloadFailure(navigator);
        QVERIFY2(failure.endsWith(QString::fromUtf8("The Explore database \u201cExplore.db\u201d is 3 GB; Explore "
                                                    "databases over 512 MB are not read.")),
            qPrintable(failure));
        // The log of operations has no download, so the refusal came from the listed size alone.
        QVERIFY(navigator.operations("download").isEmpty());
    }

    void navigatorProblems_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("kind");
        // The navigator would appear on the thousandth scan, later than the downloader goes on
        // looking. That counts as having no database and not as a failed transfer.
        QTest::newRow("no navigator means no database")
            << "appearsOnScan" << QJsonValue(1000) << int(ExploreDatabaseError::Kind::databaseNotFound);
        // Here a navigator is found but has nothing to search, which has a kind of its own.
        QTest::newRow("navigator without storage")
            << "storages" << QJsonValue(QJsonArray()) << int(ExploreDatabaseError::Kind::noStorage);
    }

    void navigatorProblems()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, kind);
        SimulatedNavigator navigator;
        // Replaces one entry of the default description, so each row differs from a working
        // navigator in a single point.
        navigator.description()[key] = value;
        navigator.activate();
        QTemporaryDir downloads;
        auto files = std::make_shared<dravon::MTPTemporaryFileManager>(downloads.path());
        auto downloader = std::make_shared<MTPExploreDatabaseDownloader>(downloads.path(), files, files, kSerial);
        ExploreDatabaseService service(temporaryRoot());
        QCOMPARE(exploreFailure(service.loadDatabase(TripSource::mtp("zumo"), downloader, std::nullopt)),
            ExploreDatabaseError::Kind(kind));
    }

    // Only the navigator the user accepted is read, found by its serial among the navigator
    // maker's devices: another maker's device and another navigator that the scan reports
    // first are passed over, and a serial no navigator has finds nothing. The download is
    // one turn of the session serializer, so the transfer clean-up waits for it.
    void downloadsFromTheAcceptedNavigatorOnly()
    {
        SimulatedNavigator navigator;
        navigator.description()["vendorId"] = 0x046D;
        // The other maker's device carries the accepted serial number, so matching the serial
        // alone would pick it.
        navigator.description()["serialNumber"] = "3400000003";
        navigator.addFile(".System/SQLite/Explore.db", "not a database");
        // Both navigators have the same name, model and storage number. They differ in the serial
        // and in the folder that holds their files, by which the files are added below.
        const auto device = [](const QString& serial, const QString& folder) {
            return QJsonObject { { "name", "zumo XT2" }, { "manufacturer", "Garmin" }, { "model", "zumo XT2" },
                { "serialNumber", serial },
                { "storages", QJsonArray { SimulatedNavigator::storage(65537, "Internal Storage", folder) } } };
        };
        navigator.addDevice(device("3400000002", "other"));
        navigator.addDevice(device("3400000003", "accepted"));
        QTemporaryDir source;
        buildDatabase(source.filePath("Explore.db"), sampleDatabase());
        // The devices that must be passed over hold text that is no database, so reading the wrong
        // one shows in the byte comparison.
        navigator.addFile(".System/SQLite/Explore.db", "not a database either", 1700000000, "other");
        navigator.addFile(".System/SQLite/Explore.db", readFile(source.filePath("Explore.db")), 1700000000, "accepted");
        navigator.activate();

        QTemporaryDir downloads;
        auto files = std::make_shared<dravon::MTPTemporaryFileManager>(downloads.path());
        auto serializer = std::make_shared<MTPSessionSerializer>();
        // Used without the service here, so that the transferred file can be compared byte for
        // byte and the serializer watched.
        MTPExploreDatabaseDownloader accepted(downloads.path(), files, files, "3400000003", serializer);
        const QString copy = downloads.filePath("copy.db");
        QCoro::Task<> download = accepted.download(copy);
        // The task runs up to its first wait as soon as it is called, so its turn is already taken
        // when download() returns, and given back once it has been awaited.
        QCOMPARE(serializer->inFlight(), 1);
        awaitTask(std::move(download));
        QCOMPARE(serializer->inFlight(), 0);
        QCOMPARE(readFile(copy), readFile(source.filePath("Explore.db")));

        ExploreDatabaseService service(temporaryRoot());
        // An empty serial must not mean any navigator: like an unknown one it finds nothing,
        // although two navigators are connected.
        for (const QString& serial : { QStringLiteral("3400000009"), QString() }) {
            auto downloader = std::make_shared<MTPExploreDatabaseDownloader>(downloads.path(), files, files, serial);
            QCOMPARE(exploreFailure(service.loadDatabase(TripSource::mtp("zumo XT2"), downloader, std::nullopt)),
                ExploreDatabaseError::Kind::databaseNotFound);
        }
        // The copy made above is still in this folder, but its name lacks the prefix and is not
        // counted.
        QCOMPARE(entriesOf(downloads.path()).filter("Explore_"), QStringList());
    }

    // Runs after the last test and before the temporary root is deleted with the test object,
    // which would otherwise hide a copy left behind.
    void cleanupTestCase()
    {
        // Every copy made by the tests was removed by its service.
        QCOMPARE(entriesOf(temporaryRoot()), QStringList());
    }
};

// The classes with Q_OBJECT are defined in this .cpp and not in a header, so the moc output has to
// be included after them, or their signals and test slots would have no meta-object code.
WL_TEST_MAIN(ExploreDatabaseServiceTest)
#include "tst_ExploreDatabaseService.moc"
