#include "formats/trip/TripFileParser.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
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
        QCOMPARE(f->viewModel->cachedObjectId(QStringLiteral("alps.trip")), detail->currentMtpMetadata()->objectId);
        QVERIFY(output.contains("[MTPObjectIdCache] Cached objectId "
            + QByteArray::number(detail->currentMtpMetadata()->objectId) + " for alps.trip\n"));
        // The list keeps the row as it was listed.
        QCOMPARE(f->viewModel->trips()->items().constFirst().mtpMetadata, listed);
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
        f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip.tmp", "alps.trip" } } });

        editFirstViaPoint();
        captureStandardOutput([&] { QVERIFY(save()); });
        QVERIFY2(
            detail->fixError().startsWith(QStringLiteral("Pre-flight check failed: ")), qPrintable(detail->fixError()));
        QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), original);
        QVERIFY(detail->isEditMode());
        QVERIFY(detail->hasDrafts());
        QVERIFY(!detail->isFixing());
        QVERIFY(!f->viewModel->cachedObjectId(QStringLiteral("alps.trip")));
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
            f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "alps.trip.tmp" } } });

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
        QTest::qWait(200);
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
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
    }
};

WL_TEST_GUI_MAIN(TripDetailViewModelTest)
#include "tst_TripDetailViewModel.moc"
