/*
 * Checks the list of stored navigators and their vehicle profiles, from the files on disk to row
 * texts and deletions. Tests put records below a temporary library folder, through the
 * ReferenceTripManager or written by hand, then load the view model and read its rows by index.
 * Rows are ordered by extraction time, newest first, so the manager's stepping clock decides which
 * device is row 0. A deletion takes a request, a confirmation and an asynchronous removal followed
 * by a reload; signal spies tell when the last has ended.
 */
#include "formats/trip/ReferenceTripManager.h"
#include "platform/StrictJson.h"
#include "screens/settings/ReferenceTripsSettingsViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace wl;
using wl::test::awaitTask;

namespace {

// Varies id, hash and name alone; the other fields are fixed, as no test here looks at them.
VehicleProfileEntry profile(quint32 id, quint32 hash = 0, const QString& name = QStringLiteral("Bike"))
{
    return VehicleProfileEntry { id, hash, name, 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 0, 2 };
}

// Keeps the order in which the profiles are shown, so a comparison checks the sorting as well as
// the content.
QList<quint32> ids(const QList<StoredDeviceListModel::ShownProfile>& shown)
{
    QList<quint32> result;
    for (const auto& entry : shown)
        result.append(entry.profile.vehicleId);
    return result;
}

QList<bool> deletable(const QList<StoredDeviceListModel::ShownProfile>& shown)
{
    QList<bool> result;
    for (const auto& entry : shown)
        result.append(entry.canDelete);
    return result;
}

} // namespace

// Works on a fresh library folder per test. store() goes through the manager and its clock,
// storeByHand() past both, and load() has to follow them, as the model shows what its last load
// found.
class ReferenceTripsSettingsViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ReferenceTripManager> m_manager;
    // Minutes counted by the manager's clock: the first reading gives 820000060 s, the second
    // 820000120 s. Devices stored one after the other thus have a fixed row order.
    qint64 m_clock = 0;

    QString support() const { return m_folder->filePath(QStringLiteral("support")); }
    QString base() const { return m_manager->baseDirectory(); }

    void store(const QString& id, GarminDeviceType type, std::initializer_list<VehicleProfileEntry> profiles,
        const QString& name = QStringLiteral("My zūmo"))
    {
        ExtractedDeviceData data;
        data.avoidancesChangedTimeAtSave = 1081234567;
        for (const VehicleProfileEntry& p : profiles)
            data.insertProfile(p);
        awaitTask(m_manager->storeDeviceData(data, id, name, type, std::nullopt));
    }

    // A navigator folder written by hand, whose reference.json names any id at all.
    void storeByHand(const QString& folder, const QString& deviceId)
    {
        // The folder name is used as given, so it can disagree with the id in reference.json,
        // which the manager's own mapping from id to folder would rule out.
        const QString path = QDir(base()).filePath(folder);
        QDir().mkpath(path);
        // 900000000 s lies far after the clock's 820000000 s and some minutes, so a hand-made
        // record sorts first and is row 0.
        const StoredDeviceInfo info { deviceId, QStringLiteral("Hand-made"), json::referenceDate().addSecs(900000000),
            GarminDeviceType::zumoXT3 };
        wl::test::writeFile(path + "/reference.json", json::serialize(info.toJson()));
        wl::test::writeFile(path + "/device_data.json", R"({"avoidancesChangedTimeAtSave":0,"vehicleProfiles":[]})");
    }

    void load(ReferenceTripsSettingsViewModel& model) { awaitTask(model.loadStoredDevices()); }

    // Lets the deletion task and the reload it starts run to their ends (`before`: the loads
    // finished before the deletion started).
    static void finishDeletion(QSignalSpy& deletions, QSignalSpy& loads, qsizetype before)
    {
        // Expects exactly one signal, so the spy must be new and the test may finish one deletion
        // with it. `before` has to be read before the deletion starts; taken later, it could
        // already count the reload, and the second wait would run out.
        QTRY_COMPARE_WITH_TIMEOUT(deletions.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(loads.size() > before, 30000);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_clock = 0;
        m_manager = std::make_unique<ReferenceTripManager>(
            support(), [this] { return json::referenceDate().addSecs(820000000 + 60 * ++m_clock); });
    }
    void cleanup()
    {
        m_manager.reset();
        m_folder.reset();
    }

    // init() makes no library folder, so this loads from a path that does not exist. The load must
    // still end with one loadFinished.
    void noFolderShowsTheEmptyState()
    {
        ReferenceTripsSettingsViewModel model(*m_manager);
        QSignalSpy loads(&model, &ReferenceTripsSettingsViewModel::loadFinished);
        load(model);
        QCOMPARE(loads.size(), 1);
        QVERIFY(!model.hasStoredDevices());
        QCOMPARE(model.storedDevices()->rowCount(), 0);
        QVERIFY(model.vehicleProfiles().empty());
    }

    // The rule by model: an XT shows nothing, an XT2 its lowest id (3 out of 7, 3 and 12) without
    // deletion, an XT3 all of them by rising id. Deletion needs another profile to remain, so a
    // single one cannot be deleted.
    void rowsShowTheProfilesOfTheirModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<quint32>>("stored");
        QTest::addColumn<QList<quint32>>("shown");
        QTest::addColumn<QList<bool>>("canDelete");
        QTest::newRow("XT shows none") << int(GarminDeviceType::zumoXT) << QList<quint32> { 3, 7 } << QList<quint32> {}
                                       << QList<bool> {};
        QTest::newRow("XT2 shows the lowest id alone") << int(GarminDeviceType::zumoXT2) << QList<quint32> { 7, 3, 12 }
                                                       << QList<quint32> { 3 } << QList<bool> { false };
        QTest::newRow("XT2 without profiles")
            << int(GarminDeviceType::zumoXT2) << QList<quint32> {} << QList<quint32> {} << QList<bool> {};
        QTest::newRow("XT3 with one keeps it")
            << int(GarminDeviceType::zumoXT3) << QList<quint32> { 5 } << QList<quint32> { 5 } << QList<bool> { false };
        QTest::newRow("XT3 in ascending order") << int(GarminDeviceType::zumoXT3) << QList<quint32> { 12, 3, 7 }
                                                << QList<quint32> { 3, 7, 12 } << QList<bool> { true, true, true };
    }
    void rowsShowTheProfilesOfTheirModel()
    {
        QFETCH(int, type);
        QFETCH(QList<quint32>, stored);
        QFETCH(QList<quint32>, shown);
        QFETCH(QList<bool>, canDelete);
        // Written by hand, in the given order, so that the file's order is not the ids'.
        const QString folder = QDir(base()).filePath(QStringLiteral("NAV1"));
        QDir().mkpath(folder);
        QJsonArray profiles;
        for (quint32 id : stored)
            profiles.append(profile(id).toJson());
        wl::test::writeFile(folder + "/device_data.json",
            QJsonDocument(QJsonObject { { "avoidancesChangedTimeAtSave", 1 }, { "vehicleProfiles", profiles } })
                .toJson());
        const StoredDeviceInfo info { "NAV1", "Mine", json::referenceDate(), GarminDeviceType(type) };
        wl::test::writeFile(folder + "/reference.json", json::serialize(info.toJson()));

        ReferenceTripsSettingsViewModel model(*m_manager);
        load(model);
        QCOMPARE(model.storedDevices()->rowCount(), 1);
        QCOMPARE(ids(model.storedDevices()->shownProfiles(0)), shown);
        QCOMPARE(deletable(model.storedDevices()->shownProfiles(0)), canDelete);
        // The list handed out through the role must have as many entries as shownProfiles(), on
        // which the checks of order and deletability above are made.
        const QVariantList rows = model.storedDevices()
                                      ->data(model.storedDevices()->index(0), StoredDeviceListModel::ProfilesRole)
                                      .toList();
        QCOMPARE(rows.size(), shown.size());
    }

    // The values sit at the edges: 4294967295 is the largest quint32 and would turn negative as a
    // signed 32-bit int, 255 needs zeros in front to fill eight hex digits, and <b> must come
    // through unchanged. Ids sort as numbers, so 1 comes first though it is given second.
    void rowTexts()
    {
        // The first clock reading, 820000060 s, is 9490 days and 64060 s. That is 17:47:40 on the
        // last day, shown as 5:47 PM with a narrow no-break space.
        store("3400000001", GarminDeviceType::zumoXT3,
            { profile(4294967295u, 255, "Tiger <b>"), profile(1, 0xCAFEBABE, "Ténéré") }, "Anna's zūmo");
        ReferenceTripsSettingsViewModel model(*m_manager);
        load(model);
        StoredDeviceListModel& rows = *model.storedDevices();
        const QModelIndex row = rows.index(0);
        QCOMPARE(rows.data(row, StoredDeviceListModel::ModelNameRole).toString(), QStringLiteral("zūmo XT3"));
        QCOMPARE(rows.data(row, StoredDeviceListModel::DisplayNameRole).toString(), QStringLiteral("Anna's zūmo"));
        QCOMPARE(rows.data(row, StoredDeviceListModel::IdTextRole).toString(), QStringLiteral("ID: 3400000001"));
        // 820000060 s after 2001-01-01 00:00 UTC, medium date and short time of en_US.
        QCOMPARE(rows.data(row, StoredDeviceListModel::ExtractedTextRole).toString(),
            QStringLiteral("Extracted Dec 26, 2026, 5:47\u202FPM"));
        const QVariantList profiles = rows.data(row, StoredDeviceListModel::ProfilesRole).toList();
        QCOMPARE(profiles.size(), 2);
        const QVariantMap first = profiles.at(0).toMap();
        QCOMPARE(first.value("name").toString(), QStringLiteral("Ténéré"));
        QCOMPARE(first.value("idText").toString(), QStringLiteral("ID: 1"));
        QCOMPARE(first.value("hashText").toString(), QStringLiteral("Hash: 0xCAFEBABE"));
        const QVariantMap last = profiles.at(1).toMap();
        QCOMPARE(last.value("name").toString(), QStringLiteral("Tiger <b>"));
        QCOMPARE(last.value("idText").toString(), QStringLiteral("ID: 4294967295"));
        QCOMPARE(last.value("hashText").toString(), QStringLiteral("Hash: 0x000000FF"));
        QCOMPARE(last.value("canDelete").toBool(), true);
    }

    void newestExtractionFirstAndUnreadableDataWithoutProfiles()
    {
        // The clock gives 60, 120 and 180 s past 820000000 for the three stores, so the last one
        // stored leads the list.
        store("OLD", GarminDeviceType::zumoXT2, { profile(3) });
        store("NEW", GarminDeviceType::zumoXT2, { profile(4) });
        store("BROKEN", GarminDeviceType::zumoXT2, { profile(5) });
        // reference.json stays intact, so the device is still listed; its profiles alone are lost.
        wl::test::writeFile(QDir(base()).filePath("BROKEN/device_data.json"), "{ not json");
        ReferenceTripsSettingsViewModel model(*m_manager);
        load(model);
        QStringList order;
        for (const StoredDeviceInfo& device : model.storedDevices()->devices())
            order.append(device.deviceId);
        QCOMPARE(order, QStringList({ "BROKEN", "NEW", "OLD" }));
        // Unreadable data leaves no entry in the map, as opposed to an empty one, and the row has
        // to cope with that.
        QVERIFY(!model.vehicleProfiles().contains("BROKEN"));
        QCOMPARE(ids(model.storedDevices()->shownProfiles(0)), QList<quint32>());
        QCOMPARE(ids(model.storedDevices()->shownProfiles(1)), QList<quint32>({ 4 }));
    }

    // Colon, slash and space each become an underscore, so the folder is zumo_XT3_2_b. The profile
    // turns up only if the model links the id to that folder and does not take the id itself as a
    // path.
    void anIdWithPunctuationIsLookedUpInItsFolder()
    {
        store("zumo:XT3/2 b", GarminDeviceType::zumoXT3, { profile(9) });
        QVERIFY(QFileInfo(QDir(base()).filePath("zumo_XT3_2_b/device_data.json")).isFile());
        ReferenceTripsSettingsViewModel model(*m_manager);
        load(model);
        QCOMPARE(ids(model.storedDevices()->shownProfiles(0)), QList<quint32>({ 9 }));
    }

    void deletingADeviceAfterConfirmation()
    {
        store("KEEP", GarminDeviceType::zumoXT2, { profile(3) }, "Kept");
        store("GONE", GarminDeviceType::zumoXT2, { profile(4) }, "Gone");
        ReferenceTripsSettingsViewModel model(*m_manager);
        QSignalSpy loads(&model, &ReferenceTripsSettingsViewModel::loadFinished);
        QSignalSpy deletions(&model, &ReferenceTripsSettingsViewModel::deletionFinished);
        load(model);
        QCOMPARE(model.storedDevices()->devices().at(0).deviceId, QStringLiteral("GONE"));

        // Cancel: the alert goes, the choice stays until the next row action.
        model.requestDeleteDevice(0);
        QVERIFY(model.showDeleteConfirmation());
        QCOMPARE(model.deleteConfirmationMessage(),
            QStringLiteral("This will delete the stored device data for 'Gone'. You will need to extract it again "
                           "before importing GPX files to that device."));
        model.setShowDeleteConfirmation(false);
        QVERIFY(model.deviceToDelete());
        QVERIFY(QFileInfo(QDir(base()).filePath("GONE")).isDir());

        model.requestDeleteDevice(0);
        const qsizetype before = loads.size();
        model.deleteDevice();
        // The pending choice is cleared as soon as deleteDevice() returns, before the test waits
        // for the removal, so a second call at this point would find nothing to delete.
        QVERIFY(!model.showDeleteConfirmation());
        QVERIFY(!model.deviceToDelete());
        QCOMPARE(model.deleteConfirmationMessage(), QString());
        finishDeletion(deletions, loads, before);
        QCOMPARE(model.storedDevices()->rowCount(), 1);
        QCOMPARE(model.storedDevices()->devices().at(0).deviceId, QStringLiteral("KEEP"));
        QVERIFY(!QFileInfo::exists(QDir(base()).filePath("GONE")));
        QVERIFY(QFileInfo(QDir(base()).filePath("KEEP/device_data.json")).isFile());

        // Nothing pending: "Delete" does nothing.
        model.deleteDevice();
        QCOMPARE(deletions.size(), 1);
    }

    // A reference.json can name any id. Whatever it names, a deletion removes at most the one
    // folder that id maps to inside ReferenceTrips: never ReferenceTrips itself, nothing
    // beside or above it.
    void hostileIdsNeverReachBeyondOneDeviceFolder_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("removedFolder"); // empty: nothing is removed
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("slash") << "/"
                               << "";
        QTest::newRow("parent path") << "../../outside"
                                     << "";
        QTest::newRow("only punctuation") << "/.:. \\"
                                          << "";
        QTest::newRow("absolute path") << "/tmp"
                                       << "";
        // Two dots and a slash become three underscores, giving ___evil, the very folder the
        // record lies in. Here the deletion finds its target, and that one folder goes.
        QTest::newRow("maps onto its own folder") << "../evil"
                                                  << "___evil";
    }
    void hostileIdsNeverReachBeyondOneDeviceFolder()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, removedFolder);
        store("KEEP", GarminDeviceType::zumoXT2, { profile(3) });
        // Where nothing is to be removed, the record lies in evil, a folder none of those ids maps
        // to, so it must survive together with its row.
        const QString folder = removedFolder.isEmpty() ? QStringLiteral("evil") : removedFolder;
        storeByHand(folder, deviceId);
        // Seen from ReferenceTrips, ../../outside leads exactly here, and .. leads to support().
        // The precious.txt in each of the two would reveal a deletion that followed the id as a
        // path.
        const QString outside = m_folder->filePath("outside");
        QDir().mkpath(outside);
        wl::test::writeFile(outside + "/precious.txt", "mine");
        wl::test::writeFile(support() + "/precious.txt", "mine");

        ReferenceTripsSettingsViewModel model(*m_manager);
        QSignalSpy loads(&model, &ReferenceTripsSettingsViewModel::loadFinished);
        QSignalSpy deletions(&model, &ReferenceTripsSettingsViewModel::deletionFinished);
        load(model);
        QCOMPARE(model.storedDevices()->rowCount(), 2);
        QCOMPARE(model.storedDevices()->devices().at(0).deviceId, deviceId);
        model.requestDeleteDevice(0);
        const qsizetype before = loads.size();
        model.deleteDevice();
        // deletionFinished and a reload are expected even when no folder was removed; otherwise
        // this wait would run out.
        finishDeletion(deletions, loads, before);

        QVERIFY(QFileInfo(base()).isDir());
        QVERIFY(QFileInfo(QDir(base()).filePath("KEEP/device_data.json")).isFile());
        QVERIFY(QFileInfo(outside + "/precious.txt").isFile());
        QVERIFY(QFileInfo(support() + "/precious.txt").isFile());
        QCOMPARE(QFileInfo::exists(QDir(base()).filePath(folder)), removedFolder.isEmpty());
        QCOMPARE(model.storedDevices()->rowCount(), removedFolder.isEmpty() ? 2 : 1);
    }

    void deletingAProfile()
    {
        store("NAV", GarminDeviceType::zumoXT3, { profile(12, 1, "Heavy"), profile(3, 2, "Light") });
        // Stored second and hence newer, XT2 is row 0 and NAV is row 1.
        store("XT2", GarminDeviceType::zumoXT2, { profile(1), profile(2) });
        ReferenceTripsSettingsViewModel model(*m_manager);
        QSignalSpy loads(&model, &ReferenceTripsSettingsViewModel::loadFinished);
        QSignalSpy deletions(&model, &ReferenceTripsSettingsViewModel::deletionFinished);
        load(model);
        QCOMPARE(model.storedDevices()->devices().at(1).deviceId, QStringLiteral("NAV"));

        // The XT2's one shown profile cannot be deleted here.
        model.requestDeleteProfile(0, 0);
        // The request is refused outright, with no alert and no pending choice, although the XT2
        // has two profiles stored.
        QVERIFY(!model.showDeleteProfileConfirmation());
        QVERIFY(!model.profileToDelete());

        // The second number indexes the shown profiles, not the order in which they were given:
        // sorted they are 3 and 12, so 1 means 12, Heavy, though it was given first.
        model.requestDeleteProfile(1, 1);
        QVERIFY(model.showDeleteProfileConfirmation());
        QCOMPARE(model.deleteProfileConfirmationMessage(),
            QStringLiteral("This will delete the vehicle profile 'Heavy' (ID 12). It will be re-discovered the next "
                           "time a trip file using this profile is opened."));
        const qsizetype before = loads.size();
        model.deleteVehicleProfile();
        QVERIFY(!model.profileToDelete());
        finishDeletion(deletions, loads, before);
        QCOMPARE(ids(model.storedDevices()->shownProfiles(1)), QList<quint32>({ 3 }));
        // With one profile left the XT3 no longer offers deletion, so the last one cannot go.
        QCOMPARE(deletable(model.storedDevices()->shownProfiles(1)), QList<bool>({ false }));
        // Loaded through the manager, which shows that the stored data changed and not just the
        // model's list.
        QCOMPARE(awaitTask(m_manager->loadDeviceData("NAV")).vehicleProfiles.size(), size_t(1));
    }
};

WL_TEST_GUI_MAIN(ReferenceTripsSettingsViewModelTest)
#include "tst_ReferenceTripsSettingsViewModel.moc"
