#include "device/LocalGPXProvider.h"
#include "explore/ExploreItem.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "platform/UuidText.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace wl;
using namespace wl::test;

namespace {

std::vector<TripFileItem> parse(const QByteArray& bytes)
{
    std::vector<TripFileItem> items;
    captureStandardOutput([&] { items = TripFileParser::parseItems(bytes, QStringLiteral("t.trip")); });
    return items;
}

// The trip as the trip file service's patches leave it: level and options of one via point.
QByteArray patched(const QByteArray& original, qint64 viaIndex, int level, bool scenic, bool popular, bool hills)
{
    QByteArray bytes = original;
    std::vector<TripFileModification> patches;
    captureStandardOutput([&] {
        patches = TripFileParser::singleLocationModifications(original, viaIndex, level, scenic, popular, hills);
    });
    for (const TripFileModification& patch : patches)
        bytes[qsizetype(patch.offset)] = char(patch.newValue);
    return bytes;
}

// A navigator volume whose Current.gpx holds routes of these names, each calculated as a
// line of two road points.
void writeCurrentGPX(const QString& volume, const QStringList& routeNames)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n";
    for (const QString& name : routeNames) {
        gpx += "<rte><name>" + name.toUtf8()
            + "</name><rtept lat=\"45.5\" lon=\"9.5\"><extensions><gpxx:RoutePointExtension>"
              "<gpxx:rpt lat=\"45.5\" lon=\"9.5\"/><gpxx:rpt lat=\"45.375\" lon=\"9.375\"/>"
              "</gpxx:RoutePointExtension></extensions></rtept><rtept lat=\"45.25\" lon=\"9.25\"/></rte>\n";
    }
    gpx += "</gpx>\n";
    QVERIFY(QDir().mkpath(volume + QStringLiteral("/GPX")));
    writeFile(volume + QStringLiteral("/GPX/Current.gpx"), gpx);
}

int lineSize(const std::optional<QList<Coordinate>>& line)
{
    return line ? int(line->size()) : -1;
}

// What stands at `path`, as a refused save must leave it: a link with where it leads and the
// bytes there, or the entry's own kind, size and permissions.
QString entryState(const QString& path)
{
    const QFileInfo entry(path);
    if (entry.isSymLink()) {
        const QFileInfo target(entry.symLinkTarget());
        return QStringLiteral("link to %1: %2")
            .arg(target.filePath(),
                target.isFile() && target.isReadable() ? QString::fromLatin1(readFile(target.filePath()).toHex())
                                                       : QStringLiteral("-"));
    }
    return QStringLiteral("file %1 dir %2 exists %3 size %4 permissions %5")
        .arg(entry.isFile())
        .arg(entry.isDir())
        .arg(entry.exists())
        .arg(entry.size())
        .arg(int(entry.permissions()));
}

} // namespace

class TripDetailViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TripListFixture> f;
    std::unique_ptr<TripDetailViewModel> detail;
    QTemporaryDir m_files;

    bool open(int row)
    {
        QSignalSpy loaded(detail.get(), &TripDetailViewModel::loaded);
        detail->setTripIndex(row);
        return !loaded.isEmpty() || loaded.wait(20000);
    }

    // The row of the listed trip whose file has this name; -1 when none.
    int rowOf(const QString& fileName) const
    {
        const QList<TripItem> items = f->viewModel->trips()->items();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].fileURL.fileName() == fileName)
                return int(i);
        }
        return -1;
    }

    bool save()
    {
        QSignalSpy finished(detail.get(), &TripDetailViewModel::saveFinished);
        detail->saveRoutePreferences();
        return !finished.isEmpty() || finished.wait(30000);
    }

    // Level 4 with scenic roads for the first via point ("Home").
    void editFirstViaPoint()
    {
        QVERIFY(detail->canEditRoutePreferences());
        detail->startEditing();
        QVERIFY(detail->isEditMode());
        QVERIFY(!detail->hasDrafts());
        detail->setDraftLevel(0, 4);
        detail->setDraftOption(0, QStringLiteral("scenic"), true);
        // A shaping point is not editable.
        detail->setDraftLevel(1, 3);
        QVERIFY(detail->hasDrafts());
        QCOMPARE(detail->routePoints()->drafts().size(), 1);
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
        detail = std::make_unique<TripDetailViewModel>();
        detail->setTripList(f->viewModel.get());
    }
    void cleanup()
    {
        detail.reset();
        f.reset();
    }

    void decodesHeaderRowsAndRouteLine()
    {
        const TripDetails details
            = TripDetails::decode(parse(TripListFixture::adventurousTrip(QStringLiteral("Alps"))));
        QCOMPARE(details.deviceType, GarminDeviceType::zumoXT2);
        QCOMPARE(details.header.tripName, QStringLiteral("Alps"));
        QCOMPARE(details.header.vehicleProfile, QStringLiteral("Motorcycle"));
        QCOMPARE(details.header.transportMode, TransportationMode::motorcycling);
        QVERIFY(!details.header.routePreference);
        QVERIFY(!details.header.isImported);
        QStringList rows;
        for (const WaypointDisplayItem& p : details.waypoints) {
            rows.append(QStringList { p.name, RoutePointListModel::roleText(p.role), p.coordinates,
                p.routingMethod.value_or("-"), p.adventurousLevel.value_or("-"),
                p.viaPointIndex ? QString::number(*p.viaPointIndex) : "-" }
                            .join(" | "));
        }
        QCOMPARE(rows,
            QStringList({ "Home | Start | 48.10000, 11.50000 | Adventurous | Level 2 | 0",
                "Bend | Shaping | 47.50000, 11.20000 | - | - | -",
                "Pass | Via | 47.00000, 11.00000 | Adventurous | Level 2 | 1",
                "Lake | End | 46.50000, 10.50000 | Faster Time | - | 2" }));
        QCOMPARE(details.waypoints.at(3).adventurousLevelByte, quint8(0));
        QCOMPARE(
            TripDetails::routeCoordinates(parse(TripListFixture::adventurousTrip(QStringLiteral("Alps")))).size(), 3);
    }

    void decodesHeaderDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("preference");
        using namespace trip;
        QTest::newRow("empty file") << QByteArray() << "Unknown Trip"
                                    << "Automotive"
                                    << "";
        QTest::newRow("off road") << tripFile({ byteRecord("mTransportationMode", 10) }) << "Unknown Trip"
                                  << "Off Road"
                                  << "";
        QTest::newRow("mode 2 is unknown") << tripFile({ byteRecord("mTransportationMode", 2) }) << "Unknown Trip"
                                           << "Unknown"
                                           << "";
        QTest::newRow("zumo XT route preference") << tripFile({ stringRecord("mTripName", QStringLiteral("Old")),
            byteRecord("mRoutePreference", 1), stringRecord("mVehicleProfileName", QStringLiteral("Car")) })
                                                  << "Old"
                                                  << "Automotive"
                                                  << "Shorter Distance";
    }
    void decodesHeaderDefaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, mode);
        QFETCH(QString, preference);
        const TripDetails details = TripDetails::decode(parse(bytes));
        QCOMPARE(details.header.tripName, name);
        QCOMPARE(TripDetails::transportModeText(details.header.transportMode), mode);
        QCOMPARE(details.header.routePreference.value_or(QString()), preference);
        if (!preference.isEmpty())
            QVERIFY(!details.header.vehicleProfile);
        QVERIFY(details.waypoints.isEmpty());
    }

    // The rows of a route of the navigator's Explore collections: one per route point, via
    // points numbered start/via/end, their routing from the route's stored preferences, which
    // may be missing or shorter than the via points.
    void rowsForExploreRoute_data()
    {
        QTest::addColumn<bool>("withPrefs");
        QTest::addColumn<QList<quint8>>("methods");
        QTest::addColumn<QList<quint8>>("modes");
        QTest::addColumn<QList<bool>>("scenic");
        QTest::addColumn<QStringList>("rows");
        // Four via points around a shaping point; the first point has no name.
        const QStringList noPrefs { "47.0000, 11.0000|Start|47.00000, 11.00000|||---",
            "Bend|Shaping|47.01000, 11.01000|||---", "Lunch|Via|47.02000, 11.02000|||---",
            "Pass|Via|47.03000, 11.03000|||---", "Hotel|End|47.04000, 11.04000|||---" };
        QTest::newRow("no stored preferences")
            << false << QList<quint8>() << QList<quint8>() << QList<bool>() << noPrefs;
        QTest::newRow("empty preference lists")
            << true << QList<quint8>() << QList<quint8>() << QList<bool>() << noPrefs;
        QTest::newRow("adventurous levels, short lists")
            << true << QList<quint8> { 7, 0, 7 } << QList<quint8> { 3, 1 } << QList<bool> { true, false, true, true }
            << QStringList { "47.0000, 11.0000|Start|47.00000, 11.00000|Adventurous|Level 4|s--",
                   "Bend|Shaping|47.01000, 11.01000|||---", "Lunch|Via|47.02000, 11.02000|Faster Time||---",
                   "Pass|Via|47.03000, 11.03000|Adventurous||s--", "Hotel|End|47.04000, 11.04000|||s--" };
        QTest::newRow("unknown method byte")
            << true << QList<quint8> { 9 } << QList<quint8> { 2 } << QList<bool>()
            << QStringList { "47.0000, 11.0000|Start|47.00000, 11.00000|Unknown||---",
                   "Bend|Shaping|47.01000, 11.01000|||---", "Lunch|Via|47.02000, 11.02000|||---",
                   "Pass|Via|47.03000, 11.03000|||---", "Hotel|End|47.04000, 11.04000|||---" };
    }
    void rowsForExploreRoute()
    {
        QFETCH(bool, withPrefs);
        QFETCH(QList<quint8>, methods);
        QFETCH(QList<quint8>, modes);
        QFETCH(QList<bool>, scenic);
        QFETCH(QStringList, rows);
        ExploreItem route;
        route.type = ExploreItemType::route;
        const QList<std::pair<const char*, bool>> points { { nullptr, true }, { "Bend", false }, { "Lunch", true },
            { "Pass", true }, { "Hotel", true } };
        for (qsizetype i = 0; i < points.size(); ++i) {
            ExploreRoutePoint point;
            point.coordinate = Coordinate { 47.0 + 0.01 * double(i), 11.0 + 0.01 * double(i) };
            if (points.at(i).first)
                point.name = QString::fromLatin1(points.at(i).first);
            point.isViaPoint = points.at(i).second;
            route.routePoints.append(point);
        }
        if (withPrefs)
            route.routePrefData = ExploreRoutePrefData { methods, modes, scenic, {}, {} };

        QStringList shown;
        for (const WaypointDisplayItem& row : WaypointDisplayItem::rowsForExploreRoute(route)) {
            QVERIFY(!row.viaPointIndex && !row.routingMethodByte && !row.adventurousLevelByte);
            shown.append(QStringList { row.name, RoutePointListModel::roleText(row.role), row.coordinates,
                row.routingMethod.value_or(QString()), row.adventurousLevel.value_or(QString()),
                QString(row.isScenic ? u's' : u'-') + (row.isPopular ? u'p' : u'-') + (row.isHills ? u'h' : u'-') }
                             .join(u'|'));
        }
        QCOMPARE(shown, rows);

        route.routePoints.clear();
        QVERIFY(WaypointDisplayItem::rowsForExploreRoute(route).isEmpty());
    }

    // A trip from a folder: the drafts become the trip file service's patches of that file,
    // nothing else is written, and the table shows the saved values after the re-read.
    void savingAFolderTripPatchesTheFileInPlace()
    {
        const QString folder = m_files.filePath(QStringLiteral("rides"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        writeFile(folder + QStringLiteral("/alps.trip"), original);
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        MapViewModel map(f->device.settings.get());
        detail->setMapViewModel(&map);
        QVERIFY(open(0));
        QCOMPARE(detail->headerTripName(), QStringLiteral("Alps"));
        QCOMPARE(map.routePolyline().value_or(QList<Coordinate>()).size(), 3);
        QCOMPARE(map.routeWaypoints().value_or(QList<RouteWaypointAnnotation>()).size(), 4);
        QVERIFY(!detail->currentMtpMetadata());

        editFirstViaPoint();
        QSignalSpy loaded(detail.get(), &TripDetailViewModel::loaded);
        QVERIFY(save());
        QCOMPARE(detail->fixError(), QString());
        QCOMPARE(readFile(folder + QStringLiteral("/alps.trip")), patched(original, 0, 4, true, false, false));
        QVERIFY(!detail->isEditMode());
        QVERIFY(!detail->hasDrafts());
        QVERIFY(!loaded.isEmpty() || loaded.wait());
        const QModelIndex home = detail->routePoints()->index(0);
        QCOMPARE(home.data(RoutePointListModel::AdventurousLevelRole).toString(), QStringLiteral("Level 4"));
        QCOMPARE(home.data(RoutePointListModel::IsScenicRole).toBool(), true);
        QCOMPARE(detail->routePoints()->index(2).data(RoutePointListModel::AdventurousLevelRole).toString(),
            QStringLiteral("Level 2"));
    }

    // A chosen folder may hold a FIFO or a huge file named *.trip: opening it fails at once
    // with the reason, and so does a save when the trip was swapped for a FIFO meanwhile;
    // nothing waits on the FIFO and nothing huge is read.
    void aTripThatIsNoRegularFileFailsWithItsReason()
    {
        const QString folder = m_files.filePath(QStringLiteral("odd"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/alps.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        const QString pipe = folder + QStringLiteral("/pipe.trip");
        QVERIFY(makeFifo(pipe));
        QFile huge(folder + QStringLiteral("/huge.trip"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(TripFileService::maxTripFileSize + 1)); // sparse
        huge.close();
        FifoWatch pipeWatch(pipe);
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        QVERIFY(open(rowOf(QStringLiteral("pipe.trip"))));
        QVERIFY2(detail->errorMessage().contains(QStringLiteral("Not a regular file")), qPrintable(detail->errorMessage()));
        QVERIFY(!detail->hasDetails());
        QVERIFY(open(rowOf(QStringLiteral("huge.trip"))));
        QVERIFY2(detail->errorMessage().contains(QStringLiteral("too large")), qPrintable(detail->errorMessage()));
        QVERIFY2(!pipeWatch.wasOpened(), "the FIFO was opened");

        QVERIFY(open(rowOf(QStringLiteral("alps.trip"))));
        QCOMPARE(detail->errorMessage(), QString());
        editFirstViaPoint();
        QVERIFY(QFile::remove(folder + QStringLiteral("/alps.trip")));
        QVERIFY(makeFifo(folder + QStringLiteral("/alps.trip")));
        FifoWatch swappedWatch(folder + QStringLiteral("/alps.trip"));
        QVERIFY(save());
        QVERIFY2(detail->fixError().contains(QStringLiteral("Not a regular file")), qPrintable(detail->fixError()));
        QVERIFY2(!swappedWatch.wasOpened(), "the FIFO was opened");
    }

    // A trip of a mounted volume is read only inside the volume. One that is no regular file
    // of the volume shows the file and the reason in the detail; one swapped for such an entry
    // while it is edited refuses the save with the same reason and leaves the entry, its
    // folder and whatever a link leads to as they were. A link leading off the volume is not
    // followed, not even to a trip, and nothing waits on a FIFO.
    void aVolumeTripThatIsNoFileOfTheVolumeIsRefused_data() { addHostileEntryRows(HostileRows::insideAFolder); }
    void aVolumeTripThatIsNoFileOfTheVolumeIsRefused()
    {
        QFETCH(HostileEntry, entry);
        QTemporaryDir volume;
        const QString trips = volume.filePath(QStringLiteral(".System/Trips"));
        QVERIFY(QDir().mkpath(trips));
        const QString alps = trips + QStringLiteral("/alps.trip");
        const QString odd = trips + QStringLiteral("/odd.trip");
        writeFile(alps, TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        WL_MAKE_HOSTILE_ENTRY(entry, odd, TripListFixture::adventurousTrip(QStringLiteral("Elsewhere")));
        const std::unique_ptr<FifoWatch> oddWatch = watchHostileEntry(entry, odd);
        QVERIFY(f->load([&] { f->viewModel->loadVolume(QUrl::fromLocalFile(volume.path())); }));
        const auto refusal = [&](const QString& path) {
            return QStringLiteral("Could not read \"%1\": %2")
                .arg(QDir::toNativeSeparators(path), hostileEntryReason(entry, volume.path()));
        };

        QVERIFY(open(rowOf(QStringLiteral("odd.trip"))));
        QCOMPARE(detail->errorMessage(), refusal(odd));
        QVERIFY(!detail->hasDetails());

        QVERIFY(open(rowOf(QStringLiteral("alps.trip"))));
        QCOMPARE(detail->errorMessage(), QString());
        editFirstViaPoint();
        QVERIFY(QFile::remove(alps));
        WL_MAKE_HOSTILE_ENTRY(entry, alps, TripListFixture::adventurousTrip(QStringLiteral("Elsewhere")));
        const std::unique_ptr<FifoWatch> alpsWatch = watchHostileEntry(entry, alps);
        const QString before = entryState(alps);
        const QStringList names = QDir(trips).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QVERIFY(save());
        QCOMPARE(detail->fixError(), refusal(alps));
        QVERIFY(detail->hasDrafts());
        QCOMPARE(entryState(alps), before);
        QCOMPARE(QDir(trips).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), names);
        QVERIFY2(!oddWatch || !oddWatch->wasOpened(), "the FIFO was opened");
        QVERIFY2(!alpsWatch || !alpsWatch->wasOpened(), "the FIFO was opened");
    }

    // A trip listed over MTP goes back to the navigator through the safe write: the navigator
    // then holds exactly the patched bytes, the journal is empty, and the new object id is
    // remembered for the next save.
    void savingAnMtpTripWritesItBackSafely()
    {
        const QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        f->device.navigator.addFile(".System/Trips/alps.trip", original);
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QVERIFY(open(0));
        const MTPTripMetadata listed = *detail->currentMtpMetadata();

        editFirstViaPoint();
        QByteArray output;
        output = captureStandardOutput([&] { QVERIFY(save()); });
        QCOMPARE(detail->fixError(), QString());
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), patched(original, 0, 4, true, false, false));
        QVERIFY(f->device.journal->load().isEmpty());
        QVERIFY(detail->currentMtpMetadata()->objectId != listed.objectId);
        QCOMPARE(f->viewModel->cachedObjectId(QStringLiteral("3400000001"), QStringLiteral("alps.trip")),
            detail->currentMtpMetadata()->objectId);
        QVERIFY(output.contains("[MTPObjectIdCache] Cached objectId "
            + QByteArray::number(detail->currentMtpMetadata()->objectId) + " for alps.trip\n"));
        // The list keeps the row as it was listed.
        QCOMPARE(f->viewModel->trips()->items().constFirst().mtpMetadata, listed);
    }

    // Two navigators with a trip of the same name, the second one accepted. A save goes to the
    // navigator the trip was opened from, also when the list has moved on meanwhile; its new
    // object id is remembered for that navigator only; after another writer replaced the
    // trip, a fresh listing's id is used and the next save succeeds.
    void savesGoToTheNavigatorTheTripWasOpenedFrom()
    {
        const QString first = QStringLiteral("3400000001");
        const QString second = QString::fromLatin1(DeviceServiceFixture::kSecondSerial);
        const QString secondFolder = QString::fromLatin1(DeviceServiceFixture::kSecondFolder);
        const QByteArray one = TripListFixture::adventurousTrip(QStringLiteral("Alps one"));
        const QByteArray two = TripListFixture::adventurousTrip(QStringLiteral("Alps two"));
        f->device.navigator.addFile(".System/Trips/alps.trip", one);
        f->device.addSecondNavigator();
        f->device.navigator.addFile(".System/Trips/alps.trip", two, 1700000000, secondFolder);
        f->device.navigator.activate();
        QVERIFY(f->connectNavigator(second));
        QCOMPARE(f->tripNames(), QStringList { "Alps two" });
        QVERIFY(open(0));
        QCOMPARE(detail->writeBackSerial(), std::optional<QString>(second));

        // The source is dropped while the save runs. (The gate held meanwhile keeps the
        // list's clean-up away from the local copy the save is patching.)
        bool released = false;
        auto hold = [&released]() -> QCoro::Task<> {
            while (!released)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
        QCoro::Task<> held = f->serializer->run(std::move(hold));
        editFirstViaPoint();
        QSignalSpy finished(detail.get(), &TripDetailViewModel::saveFinished);
        captureStandardOutput([&] {
            detail->saveRoutePreferences();
            f->viewModel->disconnect();
            QVERIFY(!finished.isEmpty() || finished.wait(30000));
        });
        released = true;
        awaitTask(std::move(held));
        QCOMPARE(detail->fixError(), QString());
        const QByteArray twoSaved = patched(two, 0, 4, true, false, false);
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip", secondFolder), twoSaved);
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), one);
        const std::optional<quint32> cached = f->viewModel->cachedObjectId(second, QStringLiteral("alps.trip"));
        QVERIFY(cached);
        QVERIFY(!f->viewModel->cachedObjectId(first, QStringLiteral("alps.trip")));

        // Another writer replaces the trip on the second navigator: a new object.
        const QByteArray other = TripListFixture::adventurousTrip(QStringLiteral("Alps other"));
        awaitTask(f->viewModel->garminService()->uploadTripFile(
            f->device.stage(QStringLiteral("alps.trip"), other), f->device.downloadDirectory(), second));
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip", secondFolder), other);

        // Plugged in and listed again, the navigator's ids are current: the save reaches the
        // new object.
        f->bus->unplug(TripListFixture::kPort);
        QVERIFY(f->connectNavigator(second));
        QCOMPARE(f->tripNames(), QStringList { "Alps other" });
        QVERIFY(!f->viewModel->cachedObjectId(second, QStringLiteral("alps.trip")));
        QVERIFY(open(0));
        QCOMPARE(detail->currentMtpMetadata(), f->viewModel->trips()->items().constFirst().mtpMetadata);
        QVERIFY(detail->currentMtpMetadata()->objectId != *cached);
        editFirstViaPoint();
        captureStandardOutput([&] { QVERIFY(save()); });
        QCOMPARE(detail->fixError(), QString());
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip", secondFolder), patched(other, 0, 4, true, false, false));
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), one);
        QCOMPARE(f->viewModel->cachedObjectId(second, QStringLiteral("alps.trip")),
            std::optional<quint32>(detail->currentMtpMetadata()->objectId));
    }

    // The final upload fails: the navigator keeps the old trip, the failure is shown, and the
    // drafts stay for another try.
    void aFailedUploadKeepsTheOldTripAndTheDrafts()
    {
        const QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        f->device.navigator.addFile(".System/Trips/alps.trip", original);
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QVERIFY(open(0));
        // The engine refuses every upload of the trip (the safe write's pre-flight upload first).
        f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip.*.tmp", "alps.trip" } } });

        editFirstViaPoint();
        captureStandardOutput([&] { QVERIFY(save()); });
        QVERIFY2(
            detail->fixError().startsWith(QStringLiteral("Pre-flight check failed: ")), qPrintable(detail->fixError()));
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), original);
        QVERIFY(detail->isEditMode());
        QVERIFY(detail->hasDrafts());
        QVERIFY(!detail->isFixing());
        QVERIFY(!f->viewModel->cachedObjectId(QStringLiteral("3400000001"), QStringLiteral("alps.trip")));
    }

    // Another trip picked while a save of drafts runs: the open trip keeps its drafts until the
    // save ends; a failed save shows its failure over the trip it belongs to, with the drafts
    // still there, and a save that worked opens the trip picked meanwhile.
    void aTripPickedWhileASaveRunsWaitsForIt_data()
    {
        QTest::addColumn<bool>("uploadFails");
        QTest::newRow("save fails") << true;
        QTest::newRow("save works") << false;
    }
    void aTripPickedWhileASaveRunsWaitsForIt()
    {
        QFETCH(bool, uploadFails);
        const QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        f->device.navigator.addFile(".System/Trips/alps.trip", original);
        f->device.navigator.addFile(".System/Trips/bravo.trip", TripListFixture::adventurousTrip(QStringLiteral("Bravo")));
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        QString bravo;
        for (const TripItem& trip : f->viewModel->trips()->items()) {
            if (trip.name == QStringLiteral("Bravo"))
                bravo = uuidText(trip.id);
        }
        QVERIFY(!bravo.isEmpty());
        int alps = -1;
        for (qsizetype i = 0; i < f->viewModel->trips()->items().size(); ++i) {
            if (f->viewModel->trips()->items().at(i).name == QStringLiteral("Alps"))
                alps = int(i);
        }
        QVERIFY(open(alps));
        if (uploadFails)
            f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip.*.tmp", "alps.trip" } } });
        editFirstViaPoint();

        QSignalSpy finished(detail.get(), &TripDetailViewModel::saveFinished);
        captureStandardOutput([&] {
            detail->saveRoutePreferences();
            QVERIFY(detail->isFixing());
            detail->selectTrip(bravo);
            QVERIFY(!detail->showDiscardChangesAlert());
            QCOMPARE(detail->headerTripName(), QStringLiteral("Alps"));
            QVERIFY(detail->hasDrafts());
            QVERIFY(!finished.isEmpty() || finished.wait(30000));
        });
        QVERIFY(!detail->isFixing());
        if (uploadFails) {
            QVERIFY2(detail->fixError().startsWith(QStringLiteral("Pre-flight check failed: ")),
                qPrintable(detail->fixError()));
            QCOMPARE(detail->tripIndex(), alps);
            QCOMPARE(detail->headerTripName(), QStringLiteral("Alps"));
            QVERIFY(detail->isEditMode());
            QVERIFY(detail->hasDrafts());
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), original);
        } else {
            QCOMPARE(detail->fixError(), QString());
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), patched(original, 0, 4, true, false, false));
            QCOMPARE(detail->selectedTripId(), bravo);
            QTRY_COMPARE(detail->headerTripName(), QStringLiteral("Bravo"));
            QVERIFY(!detail->hasDrafts());
        }
    }

    // Fixing an imported trip of the navigator: the reset byte and the repair patches reach
    // the navigator, and only then does the list row stop showing the trip as imported; with
    // the upload refused the row stays imported.
    void fixingAnImportedTripResetsTheRowOnlyAfterTheWrite_data()
    {
        QTest::addColumn<bool>("uploadFails");
        QTest::newRow("written") << false;
        QTest::newRow("upload refused") << true;
    }
    void fixingAnImportedTripResetsTheRowOnlyAfterTheWrite()
    {
        QFETCH(bool, uploadFails);
        QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        // The same trip with its imported flag set.
        const qsizetype flag = original.indexOf("mImported") + 9 + 4 + 1;
        QCOMPARE(original.at(flag), char(0));
        original[flag] = char(1);
        f->device.navigator.addFile(".System/Trips/alps.trip", original);
        f->device.navigator.activate();
        QVERIFY(f->load([&] { f->viewModel->loadFromMTP(); }));
        const TripItem listed = f->viewModel->trips()->items().constFirst();
        QVERIFY(listed.isImported);
        QCOMPARE(listed.mImportedOffset, qint64(flag));
        QVERIFY(open(0));
        QVERIFY(detail->isImported());
        QSignalSpy dialog(detail.get(), &TripDetailViewModel::fixDialogRequested);
        detail->fixTrip();
        QCOMPARE(dialog.size(), 1);
        if (uploadFails)
            f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip.*.tmp" } } });

        QSignalSpy finished(detail.get(), &TripDetailViewModel::saveFinished);
        captureStandardOutput([&] {
            detail->applyFix(true, true, 3, true, false, true);
            QVERIFY(!finished.isEmpty() || finished.wait(30000));
        });
        QByteArray expected = original;
        expected[flag] = char(0);
        captureStandardOutput([&] {
            const std::vector<TripFileModification> repair
                = TripFileParser::adventurousRepairModifications(original, parse(original), 3, true, false, true);
            QVERIFY(!repair.empty());
            for (const TripFileModification& patch : repair)
                expected[qsizetype(patch.offset)] = char(patch.newValue);
        });
        if (uploadFails) {
            QVERIFY(!detail->fixError().isEmpty());
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), original);
            QVERIFY(f->viewModel->trips()->items().constFirst().isImported);
        } else {
            QCOMPARE(detail->fixError(), QString());
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), expected);
            QVERIFY(!f->viewModel->trips()->items().constFirst().isImported);
            QTRY_VERIFY(detail->hasDetails());
            QVERIFY(!detail->isImported());
        }
    }

    // The two "Show track" lines: right after opening only the trip file's line goes to the
    // map; ticking "from Current.gpx" hands on the route of the trip's name that the load
    // read, without reading Current.gpx again; the route points go along in every call. The
    // next trip starts with the boxes reset.
    void showTrackChoosesTheLinesHandedToTheMap()
    {
        const QString folder = m_files.filePath(QStringLiteral("tracks"));
        const QString volume = m_files.filePath(QStringLiteral("volume"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/a.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        writeFile(folder + QStringLiteral("/b.trip"), TripListFixture::adventurousTrip(QStringLiteral("Bravo")));
        // Names compare with their case: "bravo" is no route of "Bravo".
        writeCurrentGPX(volume, { QStringLiteral("Other"), QStringLiteral("Alps"), QStringLiteral("bravo") });
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        MapViewModel map(f->device.settings.get());
        detail->setMapViewModel(&map);
        detail->setGPXProvider(std::make_shared<LocalGPXProvider>(volume));
        QSignalSpy sent(detail.get(), &TripDetailViewModel::routeSent);

        QVERIFY(!detail->showsTrackRow());
        QVERIFY(open(0));
        QVERIFY(detail->showsTrackRow());
        QCOMPARE(sent.size(), 1);
        QVERIFY(detail->showTripFileTrack());
        QVERIFY(!detail->showGPXTrack());
        QVERIFY(detail->gpxRouteForDisplay());
        QCOMPARE(detail->gpxRouteForDisplay()->points.size(), 2);
        QCOMPARE(detail->udbRoute()->name, QStringLiteral("Alps"));
        QCOMPARE(lineSize(map.routePolyline()), 3);
        QCOMPARE(lineSize(map.routePolylineGPX()), -1);

        QVERIFY(QFile::remove(volume + QStringLiteral("/GPX/Current.gpx")));
        detail->setShowGPXTrack(true);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(lineSize(map.routePolylineGPX()), 2);
        QCOMPARE(map.routePolylineGPX()->first(), (Coordinate { 45.5, 9.5 }));
        detail->setShowTripFileTrack(false);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(lineSize(map.routePolyline()), -1);
        QCOMPARE(lineSize(map.routePolylineGPX()), 2);
        QCOMPARE(map.routeWaypoints().value_or(QList<RouteWaypointAnnotation>()).size(), 4);
        // Setting a box to the value it has sends nothing.
        detail->setShowGPXTrack(true);
        QCOMPARE(sent.size(), 3);

        writeCurrentGPX(volume, { QStringLiteral("bravo") });
        QVERIFY(open(1));
        QVERIFY(detail->showTripFileTrack());
        QVERIFY(!detail->showGPXTrack());
        QVERIFY(!detail->gpxRouteForDisplay());
        QCOMPARE(detail->errorMessage(), QString());
        QCOMPARE(lineSize(map.routePolyline()), 3);
        QCOMPARE(lineSize(map.routePolylineGPX()), -1);
    }

    // Without a provider (a folder or a single file as source) and with a Current.gpx that
    // cannot be read there is no Current.gpx line, and nothing is reported.
    void noCurrentGPXLineWithoutAReadableFile_data()
    {
        QTest::addColumn<QString>("currentGPX");
        QTest::addColumn<bool>("withProvider");
        QTest::newRow("no provider") << QString() << false;
        QTest::newRow("no Current.gpx") << QString() << true;
        QTest::newRow("not GPX") << QStringLiteral("<gpx><rte><name>Alps</name>") << true;
    }
    void noCurrentGPXLineWithoutAReadableFile()
    {
        QFETCH(QString, currentGPX);
        QFETCH(bool, withProvider);
        const QString folder = m_files.filePath(QStringLiteral("plain"));
        const QString volume = m_files.filePath(QStringLiteral("broken-volume"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/GPX")));
        writeFile(folder + QStringLiteral("/a.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        if (!currentGPX.isEmpty())
            writeFile(volume + QStringLiteral("/GPX/Current.gpx"), currentGPX.toUtf8());
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        if (withProvider)
            detail->setGPXProvider(std::make_shared<LocalGPXProvider>(volume));
        QVERIFY(open(0));
        QVERIFY(!detail->gpxRouteForDisplay());
        QVERIFY(detail->udbRoute());
        QCOMPARE(detail->errorMessage(), QString());
        QVERIFY(detail->hasItems());
    }

    // A trip never calculated on the navigator: its line joins its route points, shaping
    // points included, leaving out a point without a readable position; with no readable
    // position at all there is no line.
    void theTripFileLineFallsBackToTheRoutePoints_data()
    {
        using namespace trip;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<GPXPoint>>("expected");
        const auto point = [](const char* name, const QByteArray& position) {
            return locationBlock(stringRecord("mName", QString::fromLatin1(name)) + position, 2);
        };
        QTest::newRow("three points, one invalid") << tripFile({ stringRecord("mTripName", QStringLiteral("Plain")),
            locationsRecord({ point("A", positionRecord(48.5, 11.25)), point("B", cardinalRecord("mScPosn", 5)),
                point("C", positionRecord(47.75, 10.5)) }) })
                                                   << QList<GPXPoint> { { 48.5, 11.25 }, { 47.75, 10.5 } };
        QTest::newRow("no readable position") << tripFile({ stringRecord("mTripName", QStringLiteral("Plain")),
            locationsRecord({ point("A", cardinalRecord("mScPosn", 5)) }) })
                                              << QList<GPXPoint> {};
    }
    void theTripFileLineFallsBackToTheRoutePoints()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<GPXPoint>, expected);
        const QString folder = m_files.filePath(QStringLiteral("fallback"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/plain.trip"), bytes);
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        const QByteArray log = captureStandardOutput([&] { QVERIFY(open(0)); });
        QCOMPARE(detail->udbRoute().has_value(), !expected.isEmpty());
        if (detail->udbRoute())
            QCOMPARE(detail->udbRoute()->points, expected);
        QVERIFY(!log.contains("UdbDir route"));
    }

    void coordinatesFromPositionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("plain") << "48.10000, 11.50000" << true << 48.1 << 11.5;
        QTest::newRow("labelled") << "Lat: -33.5, Lon: 151.25" << true << -33.5 << 151.25;
        QTest::newRow("tabs") << "\t1.5 ,\t2.5\t" << true << 1.5 << 2.5;
        QTest::newRow("invalid") << "Invalid Pos" << false << 0.0 << 0.0;
        QTest::newRow("unknown") << "Unknown" << false << 0.0 << 0.0;
        QTest::newRow("three pieces") << "1, 2, 3" << false << 0.0 << 0.0;
        QTest::newRow("not a number") << "1, east" << false << 0.0 << 0.0;
    }
    void coordinatesFromPositionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<GPXPoint> point = TripDetailViewModel::coordinateFromText(text);
        QCOMPARE(point.has_value(), valid);
        if (point) {
            QFETCH(double, latitude);
            QCOMPARE(point->latitude, latitude);
            QFETCH(double, longitude);
            QCOMPARE(point->longitude, longitude);
        }
    }

    // The height handed to the detail column: at most half the container, the table's rows
    // once loaded, 332 while loading, after a failed read and for a file without records. It
    // is reported when a trip is opened and when the number of records changes, not when the
    // container alone changes.
    void preferredHeightIsReportedOnOpenAndAfterTheLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("containerHeight");
        QTest::addColumn<QList<double>>("reported");
        const QByteArray fivePoints = [] {
            using namespace trip;
            QList<QByteArray> blocks;
            for (int i = 0; i < 5; ++i)
                blocks.append(locationBlock(positionRecord(45 + i, 9), 1));
            return tripFile({ stringRecord("mTripName", QStringLiteral("Five")), locationsRecord(blocks) });
        }();
        QTest::newRow("5 points, tall") << fivePoints << 1000.0 << QList<double> { 332, 400 };
        QTest::newRow("5 points, short") << fivePoints << 600.0 << QList<double> { 300, 300 };
        QTest::newRow("4 points") << TripListFixture::adventurousTrip(QStringLiteral("Alps")) << 1000.0
                                  << QList<double> { 332, 372 };
        QTest::newRow("no records") << QByteArray("not a trip") << 1000.0 << QList<double> { 332 };
        QTest::newRow("no records, short") << QByteArray("not a trip") << 500.0 << QList<double> { 250 };
        QTest::newRow("unreadable") << QByteArray() << 1000.0 << QList<double> { 332 };
    }
    void preferredHeightIsReportedOnOpenAndAfterTheLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, containerHeight);
        QFETCH(QList<double>, reported);
        const QString folder = m_files.filePath(QStringLiteral("heights"));
        QVERIFY(QDir().mkpath(folder));
        // Listed as a good trip, then replaced by the case's bytes (or removed) before it opens.
        const QString path = folder + QStringLiteral("/t.trip");
        writeFile(path, TripListFixture::adventurousTrip(QStringLiteral("Listed")));
        QVERIFY(f->load([&] { f->viewModel->loadTripFile(QUrl::fromLocalFile(path)); }));
        QCOMPARE(f->viewModel->trips()->items().size(), 1);
        if (bytes.isEmpty())
            QVERIFY(QFile::remove(path));
        else
            writeFile(path, bytes);
        detail->setContainerHeight(containerHeight);
        QList<double> heights;
        connect(detail.get(), &TripDetailViewModel::preferredDetailsHeightReported, this,
            [&heights](double height) { heights.append(height); });
        QVERIFY(open(0));
        QCOMPARE(detail->isLoading(), false);
        QCOMPARE(heights, reported);
        // A resize alone reports nothing, and neither does the technical tab.
        detail->setContainerHeight(containerHeight / 2);
        QCOMPARE(heights, reported);
        QCOMPARE(detail->reportedDetailsHeight(), reported.last());
    }

    // Closing, or picking another trip in the list: without unsaved drafts the overlay closes
    // (or shows the trip picked) at once; with drafts in edit mode the "Discard Changes?" alert
    // comes first. Keep Editing leaves everything as it was; Discard drops the drafts, leaves
    // edit mode and then closes, or opens the trip picked.
    void leavingAsksBeforeDroppingDrafts_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("alerted");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("editAfter");
        QTest::addColumn<int>("draftsAfter");
        for (const bool pick : { false, true }) {
            const QByteArray how = pick ? "pick: " : "close: ";
            QTest::newRow((how + "not editing").constData()) << pick << false << false << "" << false << true << false << 0;
            QTest::newRow((how + "editing, no drafts").constData()) << pick << true << false << "" << false << true << !pick << 0;
            QTest::newRow((how + "drafts, keep editing").constData())
                << pick << true << true << "Keep Editing" << true << false << true << 1;
            QTest::newRow((how + "drafts, discard").constData()) << pick << true << true << "Discard" << true << true << false << 0;
        }
    }
    void leavingAsksBeforeDroppingDrafts()
    {
        QFETCH(bool, pick);
        QFETCH(bool, edit);
        QFETCH(bool, draft);
        QFETCH(QString, answer);
        const QString folder = m_files.filePath(QStringLiteral("close"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/alps.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        writeFile(folder + QStringLiteral("/jura.trip"), TripListFixture::adventurousTrip(QStringLiteral("Jura")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        const QList<TripItem> trips = f->viewModel->trips()->items();
        QCOMPARE(trips.size(), 2);
        QVERIFY(open(0));
        const QString first = detail->selectedTripId();
        const QString other = uuidText(trips.at(1).id);
        if (edit)
            detail->startEditing();
        if (draft)
            detail->setDraftOption(0, QStringLiteral("hills"), true);
        QSignalSpy closed(detail.get(), &TripDetailViewModel::closeRequested);
        QSignalSpy loaded(detail.get(), &TripDetailViewModel::loaded);
        const auto leave = [&] {
            if (pick)
                detail->selectTrip(other);
            else
                detail->requestClose();
        };
        leave();
        QFETCH(bool, alerted);
        QCOMPARE(detail->showDiscardChangesAlert(), alerted);
        if (alerted) {
            // Nothing is left while the alert asks.
            QCOMPARE(detail->selectedTripId(), first);
            QCOMPARE(closed.size(), 0);
        }
        if (answer == QLatin1String("Discard"))
            detail->discardChanges();
        else if (answer == QLatin1String("Keep Editing"))
            detail->keepEditing();
        QVERIFY(!detail->showDiscardChangesAlert());
        QFETCH(bool, leaves);
        QCOMPARE(int(closed.size()), !pick && leaves ? 1 : 0);
        QCOMPARE(detail->selectedTripId(), pick && leaves ? other : first);
        if (pick && leaves) {
            QVERIFY(!loaded.isEmpty() || loaded.wait(20000));
            QCOMPARE(detail->headerTripName(), QStringLiteral("Jura"));
        }
        QFETCH(bool, editAfter);
        QCOMPARE(detail->isEditMode(), editAfter);
        QFETCH(int, draftsAfter);
        QCOMPARE(int(detail->routePoints()->drafts().size()), draftsAfter);
        // After Keep Editing the next attempt asks again.
        if (answer == QLatin1String("Keep Editing")) {
            leave();
            QVERIFY(detail->showDiscardChangesAlert());
            QCOMPARE(closed.size(), 0);
            QCOMPARE(detail->selectedTripId(), first);
        }
    }

    // The technical tab: records that hold others open and close in place, two levels deep
    // at most; closing the outer record hides both levels, and reopening it shows the inner
    // one still open. A reload closes everything.
    void technicalRecordsOpenAndClose()
    {
        const QString folder = m_files.filePath(QStringLiteral("records"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/alps.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        QVERIFY(open(0));
        const auto rows = [this] {
            QStringList result;
            for (const QVariant& row : detail->technicalRecords()) {
                const QVariantMap map = row.toMap();
                result.append(QString::number(map[QStringLiteral("level")].toInt()) + u' '
                    + map[QStringLiteral("name")].toString() + (map[QStringLiteral("hasChildren")].toBool() ? "+" : "")
                    + (map[QStringLiteral("isExpanded")].toBool() ? "!" : ""));
            }
            return result;
        };
        const auto idOf = [this](const QString& name, int level) {
            for (const QVariant& row : detail->technicalRecords()) {
                const QVariantMap map = row.toMap();
                if (map[QStringLiteral("name")] == name && map[QStringLiteral("level")] == level)
                    return map[QStringLiteral("id")].toString();
            }
            return QString();
        };
        const QStringList closed = rows();
        QVERIFY(closed.contains(QStringLiteral("0 mAllRoutes+")));
        QVERIFY(closed.contains(QStringLiteral("0 mRoutePreferences+")));
        QVERIFY(closed.contains(QStringLiteral("0 mTripName")));
        for (const QString& row : closed)
            QVERIFY2(row.startsWith(u'0'), qPrintable(row));

        detail->toggleExpansion(idOf(QStringLiteral("mAllRoutes"), 0));
        const QStringList routes = rows();
        QCOMPARE(routes.size(), closed.size() + 1);
        const int at = int(routes.indexOf(QStringLiteral("0 mAllRoutes+!")));
        QVERIFY(at >= 0);
        QVERIFY(routes.at(at + 1).startsWith(QStringLiteral("1 ")));
        QVERIFY(routes.at(at + 1).endsWith(u'+'));
        const QString handle = routes.at(at + 1).mid(2).chopped(1);

        detail->toggleExpansion(idOf(handle, 1));
        const QStringList open = rows();
        QVERIFY(open.size() > routes.size());
        QVERIFY(open.at(at + 2).startsWith(QStringLiteral("2 ")));
        // A record two levels down is listed but opening it adds nothing.
        for (const QVariant& row : detail->technicalRecords()) {
            const QVariantMap map = row.toMap();
            if (map[QStringLiteral("level")].toInt() == 2 && map[QStringLiteral("hasChildren")].toBool()) {
                const qsizetype before = detail->technicalRecords().size();
                detail->toggleExpansion(map[QStringLiteral("id")].toString());
                QCOMPARE(detail->technicalRecords().size(), before);
            }
        }

        detail->toggleExpansion(idOf(QStringLiteral("mAllRoutes"), 0));
        QCOMPARE(rows(), closed);
        detail->toggleExpansion(idOf(QStringLiteral("mAllRoutes"), 0));
        QCOMPARE(rows().size(), open.size());
        QVERIFY(rows().at(at + 1).endsWith(u'!'));

        // An id that names no record changes nothing.
        detail->toggleExpansion(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QCOMPARE(rows().size(), open.size());

        QSignalSpy loaded(detail.get(), &TripDetailViewModel::loaded);
        detail->reload();
        // The reload may finish before the wait starts.
        QVERIFY(!loaded.isEmpty() || loaded.wait(20000));
        QCOMPARE(rows(), closed);
        QVERIFY(detail->expandedItems().isEmpty());
    }

    // The open trip is held by id: a new listing of the source (new ids, same files) opens it
    // again and reads it afresh; a listing without its file closes it.
    void theOpenTripIsFoundAgainInANewListing()
    {
        const QString folder = m_files.filePath(QStringLiteral("again"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/a.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alpha")));
        writeFile(folder + QStringLiteral("/b.trip"), TripListFixture::adventurousTrip(QStringLiteral("Bravo")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        const QList<TripItem> first = f->viewModel->trips()->items();
        const qsizetype bravo = first.at(0).name == QLatin1String("Bravo") ? 0 : 1;
        QSignalSpy loaded(detail.get(), &TripDetailViewModel::loaded);
        detail->selectTrip(uuidText(first.at(bravo).id));
        QCOMPARE(detail->tripIndex(), int(bravo));
        QCOMPARE(detail->selectedTripId(), uuidText(first.at(bravo).id));
        QVERIFY(!loaded.isEmpty() || loaded.wait(20000));
        QCOMPARE(detail->headerTripName(), QStringLiteral("Bravo"));

        writeFile(folder + QStringLiteral("/b.trip"), TripListFixture::adventurousTrip(QStringLiteral("Bravo again")));
        loaded.clear();
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QVERIFY(detail->hasTrip());
        QVERIFY(detail->selectedTripId() != uuidText(first.at(bravo).id));
        QCOMPARE(f->viewModel->trips()->items().at(detail->tripIndex()).fileURL, first.at(bravo).fileURL);
        QVERIFY(!loaded.isEmpty() || loaded.wait(20000));
        QCOMPARE(detail->headerTripName(), QStringLiteral("Bravo again"));

        QVERIFY(QFile::remove(folder + QStringLiteral("/b.trip")));
        QVERIFY(f->load([&] { f->viewModel->refresh(); }));
        QVERIFY(!detail->hasTrip());
        QCOMPARE(detail->tripIndex(), -1);
        QVERIFY(detail->selectedTripId().isEmpty());

        detail->selectTrip(uuidText(f->viewModel->trips()->items().at(0).id));
        QVERIFY(detail->hasTrip());
        detail->selectTrip(uuidText(QUuid::createUuid()));
        QVERIFY(!detail->hasTrip());
    }

    // Only the last chosen trip fills the overlay; a second save while one runs is ignored.
    void theLastSelectionWinsAndOneSaveRunsAtATime()
    {
        const QString folder = m_files.filePath(QStringLiteral("two"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/a.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alpha")));
        writeFile(folder + QStringLiteral("/b.trip"), TripListFixture::adventurousTrip(QStringLiteral("Bravo")));
        QVERIFY(f->load([&] { f->viewModel->loadDirectory(QUrl::fromLocalFile(folder)); }));
        // The first trip's load may finish at once (its job can be done before it is awaited);
        // once the second is chosen, every fill of the overlay must be with the second.
        detail->setTripIndex(0);
        QStringList filledWith;
        const QMetaObject::Connection watch = connect(detail.get(), &TripDetailViewModel::loaded, this,
            [&filledWith, this] { filledWith << detail->headerTripName(); });
        detail->setTripIndex(1);
        QTRY_VERIFY(!filledWith.isEmpty());
        // Both loads read on the shared pool: once it is idle, each has filled the overlay or
        // given up.
        drainSharedPool();
        disconnect(watch);
        QCOMPARE(filledWith.first(), QStringLiteral("Bravo"));
        QVERIFY2(!filledWith.contains(QStringLiteral("Alpha")), qPrintable(filledWith.join(u',')));
        QCOMPARE(detail->headerTripName(), QStringLiteral("Bravo"));

        editFirstViaPoint();
        QSignalSpy finished(detail.get(), &TripDetailViewModel::saveFinished);
        detail->saveRoutePreferences();
        QVERIFY(detail->isFixing());
        detail->saveRoutePreferences();
        QVERIFY(finished.wait());
        // A second save, had it started, would have ended too once the pool is idle.
        drainSharedPool();
        QCOMPARE(finished.size(), 1);
    }
};

WL_TEST_GUI_MAIN(TripDetailViewModelTest)
#include "tst_TripDetailViewModel.moc"
