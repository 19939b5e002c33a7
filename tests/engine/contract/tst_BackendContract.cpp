// One contract for both ways of reaching devices: the simulated navigator, and libmtp (here the
// libmtp functions are the fake linked in their place). Every test runs against both, through
// the engine as the C functions reach it: ids given out, translated, refused.
#include "FakeLibmtp.h"
#include "tests/support/WarningGuard.h"

#include "engine/Engine.h"
#include "engine/LibmtpBackend.h"
#include "engine/SimulatedBackend.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using wl::engine::Backend;
using wl::engine::Engine;
using wl::test::FakeLibmtp;
using wl::test::FakeMtpDevice;

namespace {

// Means the top folder of a storage in calls to the engine. The fake's objects store 0 as the
// parent of a top-level entry instead, so the number that passes through Subject is not the one
// LibmtpWorld works with.
constexpr uint32_t kRoot = 0xFFFFFFFFu;
constexpr uint16_t kGarmin = 0x091E;
// A vendor whose devices the engine lists and reads but refuses to write to;
// onlyNavigatorsAreWritten sets it beside a kGarmin device.
constexpr uint16_t kPhoneVendor = 0x04E8;
// Uploads use this task id unless told otherwise, and downloads use it too, so cancelTask(kTask)
// from within a transfer hits the one that is running.
constexpr const char* kTask = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Two devices added with the default values report the same storage id, which is the collision
// that several tests are about. The default free space is far above the few bytes the tests send,
// so the space check matters only where a test sets its own figure.
struct StorageSpec {
    uint32_t id = 65537;
    quint64 freeSpace = 8000000000ULL;
};

// Devices as one back end sees them, set up and inspected the same way for both.
class World {
public:
    // makeWorld hands out a pointer to this base. Without a virtual destructor, deleting through
    // it would not run LibmtpWorld's reset or remove SimulatedWorld's temporary folder.
    virtual ~World() = default;
    // Devices are numbered 0, 1, ... in the order added; each gets its own storages.
    virtual void addDevice(const QString& serial, uint16_t vendorId, const QList<StorageSpec>& storages) = 0;
    // Add the parent folder first: LibmtpWorld looks it up, and a parent that is not found yields
    // 0, which would put the file in the top folder. The storage here is the device's own id, not
    // the one the engine gives out after a scan.
    virtual void addFile(int device, uint32_t storage, const QString& path, const QByteArray& bytes) = 0;
    virtual void addFolder(int device, uint32_t storage, const QString& path) = 0;
    // The names in a folder ("" for the top folder), duplicates included, sorted.
    virtual QStringList names(int device, uint32_t storage, const QString& folder) const = 0;
    // Check names() as well when absence matters: for a missing path LibmtpWorld returns empty
    // bytes, the same as for an empty file.
    virtual QByteArray contents(int device, uint32_t storage, const QString& path) const = 0;
    // Call this after adding the devices. LibmtpWorld marks just the devices that exist at that
    // moment, while SimulatedWorld keeps one list of names for all of them.
    virtual void failUploadOf(const QString& name) = 0;
    // Takes the folder's name, such as "Locked". SimulatedWorld ignores the device number, so
    // there the fault applies to that name on whichever device has it.
    virtual void failListingOf(int device, const QString& folder) = 0;
    virtual void unplug(int device) = 0;
    virtual std::shared_ptr<Backend> backend() = 0;
};

// Keeps devices as plain folders in a temporary directory, described by a device.json that is
// written again after each change to devices or faults. Names and contents are read straight from
// disk, so a check does not depend on the engine's own listing.
class SimulatedWorld final : public World {
public:
    void addDevice(const QString& serial, uint16_t vendorId, const QList<StorageSpec>& storages) override
    {
        QJsonArray list;
        for (const StorageSpec& storage : storages) {
            // The new device is not in the list yet, so the current size is its number: 0 for the
            // first device, 1 for the second.
            const QString folder = folderOf(int(m_devices.size()), storage.id);
            QDir(m_dir.path()).mkpath(folder);
            // The casts pick one QJsonValue constructor; an unsigned 32-bit or 64-bit value would
            // fit several equally well and not compile. The 16-bit vendor id below needs no cast
            // because it promotes to int.
            list.append(QJsonObject { { "id", qint64(storage.id) }, { "description", "Internal Storage" },
                { "folder", folder }, { "maxCapacity", 32000000000LL }, { "freeSpace", qint64(storage.freeSpace) } });
        }
        m_devices.append(QJsonObject { { "name", "Device " + serial }, { "manufacturer", "Garmin" },
            { "model", "zumo XT2" }, { "serialNumber", serial }, { "vendorId", vendorId }, { "storages", list } });
        write();
    }
    void addFile(int device, uint32_t storage, const QString& path, const QByteArray& bytes) override
    {
        const QString full = pathOf(device, storage, path);
        // Creates missing parent folders, so a path like "GPX/Home.gpx" works here even without an
        // earlier addFolder.
        QDir().mkpath(QFileInfo(full).path());
        wl::test::writeFile(full, bytes);
    }
    void addFolder(int device, uint32_t storage, const QString& path) override
    {
        QDir().mkpath(pathOf(device, storage, path));
    }
    QStringList names(int device, uint32_t storage, const QString& folder) const override
    {
        // Hidden entries are included so that a leftover whose name starts with a dot would also
        // show up when a test compares the names.
        QStringList result = QDir(pathOf(device, storage, folder))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        // entryList orders names without regard to case by default. Sorting again gives the same
        // case-sensitive order as LibmtpWorld, so one expected list fits both.
        result.sort();
        return result;
    }
    QByteArray contents(int device, uint32_t storage, const QString& path) const override
    {
        return wl::test::readFile(pathOf(device, storage, path));
    }
    void failUploadOf(const QString& name) override
    {
        m_uploadFails.append(name);
        write();
    }
    void failListingOf(int, const QString& folder) override
    {
        m_listErrors.append(folder);
        write();
    }
    // Records the storage folders, for example "d1-65538", under listNull. That is a separate
    // fault from listError, which holds folder names as seen on the device: the first makes a
    // listing give nothing, the second an error object.
    void unplug(int device) override
    {
        // Every storage of the device answers as a device that is gone.
        for (const QJsonValue& storage : m_devices[device]["storages"].toArray())
            m_listNull.append(storage["folder"].toString());
        write();
    }
    std::shared_ptr<Backend> backend() override
    {
        return std::make_shared<wl::engine::SimulatedBackend>(QFile::encodeName(m_dir.path()).toStdString());
    }

private:
    // The device number is part of the name because storage ids repeat between devices: storage
    // 65537 is "d0-65537" on the first and "d1-65537" on the second.
    static QString folderOf(int device, uint32_t storage) { return QStringLiteral("d%1-%2").arg(device).arg(storage); }
    QString pathOf(int device, uint32_t storage, const QString& path) const
    {
        const QString folder = m_dir.path() + "/" + folderOf(device, storage);
        return path.isEmpty() ? folder : folder + "/" + path;
    }
    // Builds device.json from the members: the first device is the root object itself, later ones
    // go under "additionalDevices", and the faults sit at the root for all of them.
    void write() const
    {
        // With no device there is no root object to write. Faults set this early stay in the
        // member lists and reach the file with the first addDevice.
        if (m_devices.isEmpty())
            return;
        // This is a copy, so the keys added below do not end up in the stored description of the
        // first device.
        QJsonObject root = m_devices.first();
        QJsonArray more;
        for (qsizetype i = 1; i < m_devices.size(); ++i)
            more.append(m_devices[i]);
        root["additionalDevices"] = more;
        root["faults"] = QJsonObject { { "uploadFails", QJsonArray::fromStringList(m_uploadFails) },
            { "listError", QJsonArray::fromStringList(m_listErrors) },
            { "listNull", QJsonArray::fromStringList(m_listNull) } };
        wl::test::writeFile(m_dir.path() + "/device.json", QJsonDocument(root).toJson());
    }

    // Deleted together with the world, and the back end works inside it. A test therefore declares
    // its world before its Subject, so that the engine is destroyed first.
    QTemporaryDir m_dir;
    QList<QJsonObject> m_devices;
    QStringList m_uploadFails;
    QStringList m_listErrors;
    QStringList m_listNull;
};

// Works on the one FakeLibmtp of the process, and resets it at both ends so that no device or
// fault carries over to the next test. Two of these alive at once would share their devices, and
// the second would wipe the first one's on construction.
class LibmtpWorld final : public World {
public:
    LibmtpWorld() { fake().reset(); }
    ~LibmtpWorld() override { fake().reset(); }

    void addDevice(const QString& serial, uint16_t vendorId, const QList<StorageSpec>& storages) override
    {
        FakeMtpDevice device;
        device.vendorId = vendorId;
        // Gives 1, 2, ... so that devices on the same default bus still differ in their USB
        // address.
        device.devnum = uint8_t(fake().devices.size() + 1);
        device.serialNumber = serial.toStdString();
        for (const StorageSpec& storage : storages)
            device.storages.push_back({ storage.id, "Internal Storage", storage.freeSpace, 32000000000ULL });
        fake().devices.push_back(std::move(device));
    }
    void addFile(int device, uint32_t storage, const QString& path, const QByteArray& bytes) override
    {
        auto& d = fake().devices[device];
        d.add(
            storage, parentOf(d, storage, path), QFileInfo(path).fileName().toStdString(), false, bytes.toStdString());
    }
    void addFolder(int device, uint32_t storage, const QString& path) override
    {
        auto& d = fake().devices[device];
        d.add(storage, parentOf(d, storage, path), QFileInfo(path).fileName().toStdString(), true);
    }
    QStringList names(int device, uint32_t storage, const QString& folder) const override
    {
        const auto& d = fake().devices[device];
        // The folder has to exist: find answers 0 for an absent path, and 0 is also the parent of
        // top-level objects, so a misspelt folder would list the top folder.
        const uint32_t parent = folder.isEmpty() ? 0 : d.find(storage, folder.toStdString());
        QStringList result;
        // Goes through the objects rather than looking up paths, so two objects of one name in a
        // folder both appear. That is how a test notices that a second "Home.gpx" was created
        // beside the first.
        for (const auto& [id, object] : d.objects) {
            if (object.storage == storage && object.parent == parent)
                result.append(QString::fromStdString(object.name));
        }
        result.sort();
        return result;
    }
    QByteArray contents(int device, uint32_t storage, const QString& path) const override
    {
        const auto& d = fake().devices[device];
        const uint32_t id = d.find(storage, path.toStdString());
        return id ? QByteArray::fromStdString(d.objects.at(id).data) : QByteArray();
    }
    void failUploadOf(const QString& name) override
    {
        for (auto& device : fake().devices)
            device.sendFailsAfterCreating.insert(name.toStdString());
    }
    void failListingOf(int device, const QString& folder) override
    {
        fake().devices[device].listFailsIn.insert(folder.toStdString());
    }
    void unplug(int device) override { fake().devices[device].unplugged = true; }
    std::shared_ptr<Backend> backend() override { return std::make_shared<wl::engine::LibmtpBackend>(); }

private:
    static FakeLibmtp& fake() { return FakeLibmtp::instance(); }
    static uint32_t parentOf(const FakeMtpDevice& device, uint32_t storage, const QString& path)
    {
        // For a bare name such as "a.gpx" QFileInfo gives "." as the path, which maps to the top
        // folder, 0. For "GPX/Home.gpx" it gives "GPX", whose object id is then looked up.
        const QString folder = QFileInfo(path).path();
        return folder == "." ? 0 : device.find(storage, folder.toStdString());
    }
};

// Any word other than "simulated" yields the libmtp world, so a mistyped row would quietly run
// libmtp twice. The words must match the rows in backends() and in the tests that build their own.
std::unique_ptr<World> makeWorld(const QString& kind)
{
    if (kind == "simulated")
        return std::make_unique<SimulatedWorld>();
    return std::make_unique<LibmtpWorld>();
}

// The engine over the world's back end, with the C functions' text handling.
class Subject {
public:
    // Initialises the engine at once, but does not scan. Tests call scan() themselves before using
    // ids, since that is where storage ids are given out.
    explicit Subject(World& world)
        : m_engine(world.backend())
    {
        m_engine.init();
    }

    Engine& engine() { return m_engine; }

    // Missing or unreadable text ends up as an empty array, so a size of 0 does not tell "no
    // devices" from "no answer".
    QJsonArray scan() { return QJsonDocument::fromJson(take(m_engine.scan())).array(); }
    // The listing's JSON (array or error object); null when the engine gave none.
    std::optional<QJsonDocument> list(uint32_t storage, uint32_t parent = kRoot)
    {
        // Keeps the three answers of a listing apart: an array for success, an object for a
        // refused listing, and a null pointer, returned as nullopt, when there is nothing to
        // report on.
        char* text = m_engine.listFiles(storage, parent);
        if (!text)
            return std::nullopt;
        return QJsonDocument::fromJson(take(text));
    }
    // Lists the folder and returns the id the engine gave the first entry of that name. The result
    // is 0 when there is no such entry, no listing at all, or an error object, whose array() is
    // empty. Pass the storage id from the scan, which can differ from the device's own.
    uint32_t idOf(uint32_t storage, const QString& name, uint32_t parent = kRoot)
    {
        const auto listing = list(storage, parent);
        if (!listing)
            return 0;
        for (const QJsonValue& entry : listing->array()) {
            if (entry["name"].toString() == name)
                return uint32_t(entry["id"].toInteger());
        }
        return 0;
    }
    // The name matters beyond this folder: uploadFile gets nothing but the path, and the object on
    // the device is expected to carry its last part.
    QString writeSource(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_sources.path() + "/" + name;
        wl::test::writeFile(path, bytes);
        return path;
    }
    int32_t upload(uint32_t storage, uint32_t parent, const QString& path, const char* task = kTask)
    {
        return m_engine.uploadFile(storage, parent, QFile::encodeName(path).constData(), task);
    }
    // The downloaded bytes; nothing when the engine reported failure.
    std::optional<QByteArray> download(uint32_t object)
    {
        // Each download gets a new number, "download-1", "download-2" and so on, so bytes from an
        // earlier one can never be read as the result of a later one.
        const QString path = m_sources.path() + "/download-" + QString::number(++m_downloads);
        if (m_engine.downloadFile(object, QFile::encodeName(path).constData(), kTask) < 1)
            return std::nullopt;
        return wl::test::readFile(path);
    }

private:
    // Copies the text and then returns it to the engine that allocated it. The copy has to come
    // first, because the pointer is no longer valid after freeString.
    QByteArray take(char* text)
    {
        QByteArray bytes(text ? text : "");
        m_engine.freeString(text);
        return bytes;
    }

    Engine m_engine;
    QTemporaryDir m_sources;
    int m_downloads = 0;
};

// Reads the id of the device's first storage as the engine reported it. Tests with colliding
// devices must use this for engine calls and keep the device's own 65537 for calls on the world.
uint32_t storageOf(const QJsonArray& devices, int device)
{
    return uint32_t(devices[device]["storage"][0]["id"].toInteger());
}

// Supplies the rows for a test's _data function. Qt Test runs the test once per row, and QFETCH
// finds the value by the column name "backend".
void backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("simulated") << "simulated";
    QTest::newRow("libmtp") << "libmtp";
}

} // namespace

// The tests share one pattern: build a world, wrap it in a Subject, scan, act through the engine,
// then check the result in the world itself. An answer of 0 is paired with a look at the names
// where it matters that nothing changed on the device.
class tst_BackendContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void twoDevicesWithTheSameStorageIdStayApart_data() { backends(); }
    void twoDevicesWithTheSameStorageIdStayApart()
    {
        QFETCH(QString, backend);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        world->addDevice("2", kGarmin, { StorageSpec {} });
        world->addFile(0, 65537, "same.gpx", "FIRST");
        world->addFile(0, 65537, "keep.gpx", "KEEP");
        world->addFile(1, 65537, "same.gpx", "SECOND");
        Subject subject(*world);

        const QJsonArray devices = subject.scan();
        QCOMPARE(devices.size(), 2);
        const uint32_t first = storageOf(devices, 0);
        const uint32_t second = storageOf(devices, 1);
        QCOMPARE(first, 65537u); // a device's own id while no other device holds it
        QVERIFY(second != first);

        const uint32_t firstSame = subject.idOf(first, "same.gpx");
        const uint32_t secondSame = subject.idOf(second, "same.gpx");
        QVERIFY(firstSame != 0 && secondSame != 0);
        QVERIFY(firstSame != secondSame);
        // Every entry names the storage it was listed from.
        for (const QJsonValue& entry : subject.list(second)->array())
            QCOMPARE(uint32_t(entry["storageId"].toInteger()), second);

        // Each id reaches its own device, whichever device was used last.
        QCOMPARE(subject.download(firstSame), std::optional<QByteArray>("FIRST"));
        QCOMPARE(subject.download(secondSame), std::optional<QByteArray>("SECOND"));
        QCOMPARE(subject.engine().deleteObject(firstSame), 1);
        QCOMPARE(world->names(0, 65537, ""), QStringList { "keep.gpx" });
        QCOMPARE(world->names(1, 65537, ""), QStringList { "same.gpx" });

        // The delete above last touched the first device. If the upload simply followed the device
        // used last, the file would turn up there and the next check would fail.
        QCOMPARE(subject.upload(second, kRoot, subject.writeSource("up.gpx", "UP")), 1);
        QCOMPARE(world->names(0, 65537, ""), QStringList { "keep.gpx" });
        QCOMPARE(world->names(1, 65537, ""), (QStringList { "same.gpx", "up.gpx" }));
        QCOMPARE(world->contents(1, 65537, "up.gpx"), QByteArray("UP"));

        const uint32_t folder = subject.engine().createFolder(second, kRoot, "Trips");
        QVERIFY(folder != 0);
        // The id returned by createFolder is used as a parent directly, with no listing in
        // between.
        QCOMPARE(subject.upload(second, folder, subject.writeSource("in.trip", "TRIP")), 1);
        QCOMPARE(world->names(1, 65537, "Trips"), QStringList { "in.trip" });
        QCOMPARE(world->names(0, 65537, ""), QStringList { "keep.gpx" });
        // A folder of one device is no parent on the other.
        QCOMPARE(subject.upload(first, folder, subject.writeSource("x.trip", "X")), 0);
        QCOMPARE(subject.engine().createFolder(first, folder, "Nested"), 0u);
        QCOMPARE(world->names(1, 65537, "Trips"), QStringList { "in.trip" });
    }

    void anIdThatCouldBeEitherDevicesIsRefused_data() { backends(); }
    void anIdThatCouldBeEitherDevicesIsRefused()
    {
        QFETCH(QString, backend);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        world->addDevice("2", kGarmin, { StorageSpec {} });
        world->addFile(0, 65537, "a.gpx", "A");
        world->addFile(1, 65537, "b.gpx", "B");
        Subject subject(*world);
        QCOMPARE(subject.scan().size(), 2);
        // Never listed: the device's own 256 exists on both devices.
        QCOMPARE(subject.engine().deleteObject(0x100), 0);
        QCOMPARE(subject.download(0x100), std::nullopt);
        QCOMPARE(world->names(0, 65537, ""), QStringList { "a.gpx" });
        QCOMPARE(world->names(1, 65537, ""), QStringList { "b.gpx" });
        // A storage id that no scan reported is refused in the same way.
        QCOMPARE(subject.engine().refreshStorage(0x12345), 0);
    }

    void aTakenNameIsRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("what");
        // Two back ends times three cases make six rows; "folder-folder" asks for a folder where a
        // folder of that name already stands.
        for (const char* kind : { "simulated", "libmtp" }) {
            QTest::addRow("%s, upload over a file", kind) << kind << "upload";
            QTest::addRow("%s, folder over a file", kind) << kind << "folder";
            QTest::addRow("%s, folder over a folder", kind) << kind << "folder-folder";
        }
    }
    void aTakenNameIsRefused()
    {
        QFETCH(QString, backend);
        QFETCH(QString, what);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        world->addFolder(0, 65537, "GPX");
        world->addFile(0, 65537, "GPX/Home.gpx", "OLD");
        world->addFolder(0, 65537, "GPX/Home");
        Subject subject(*world);
        subject.scan();
        const uint32_t gpx = subject.idOf(65537, "GPX");
        if (what == "upload")
            QCOMPARE(subject.upload(65537, gpx, subject.writeSource("Home.gpx", "NEW")), 0);
        else
            QCOMPARE(subject.engine().createFolder(65537, gpx, what == "folder" ? "Home.gpx" : "Home"), 0u);
        // The two checks catch different damage: a second object of the same name would lengthen
        // this list on libmtp, while an overwritten file would keep the list and change the
        // contents.
        QCOMPARE(world->names(0, 65537, "GPX"), (QStringList { "Home", "Home.gpx" }));
        QCOMPARE(world->contents(0, 65537, "GPX/Home.gpx"), QByteArray("OLD"));
    }

    void anUploadBeyondTheFreeSpaceIsRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        for (const char* kind : { "simulated", "libmtp" }) {
            QTest::addRow("%s, one byte too many", kind) << kind << QByteArray("12345") << false;
            QTest::addRow("%s, exactly the free space", kind) << kind << QByteArray("1234") << true;
        }
    }
    void anUploadBeyondTheFreeSpaceIsRefused()
    {
        QFETCH(QString, backend);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        auto world = makeWorld(backend);
        // Four bytes free is the exact limit: "1234" must go through and "12345" must not. The
        // fake device does not check its free space, so for libmtp the refusal has to come from
        // the engine's side.
        world->addDevice("1", kGarmin, { StorageSpec { 65537, 4 } });
        Subject subject(*world);
        subject.scan();
        QCOMPARE(subject.upload(65537, kRoot, subject.writeSource("big.gpx", bytes)), fits ? 1 : 0);
        QCOMPARE(world->names(0, 65537, ""), fits ? QStringList { "big.gpx" } : QStringList {});
    }

    void aFailedUploadLeavesNoObject_data() { backends(); }
    void aFailedUploadLeavesNoObject()
    {
        QFETCH(QString, backend);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        world->failUploadOf("broken.gpx");
        Subject subject(*world);
        subject.scan();
        // In the fake, the object exists before its data and the transfer then breaks off
        // half-way. An empty folder afterwards shows that the back end removed the partial object.
        QCOMPARE(subject.upload(65537, kRoot, subject.writeSource("broken.gpx", "0123456789")), 0);
        QCOMPARE(world->names(0, 65537, ""), QStringList {});
        // The name is free again for the next try.
        QCOMPARE(subject.upload(65537, kRoot, subject.writeSource("good.gpx", "0123456789")), 1);
        QCOMPARE(world->names(0, 65537, ""), QStringList { "good.gpx" });
    }

    void onlyNavigatorsAreWritten_data() { backends(); }
    void onlyNavigatorsAreWritten()
    {
        QFETCH(QString, backend);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        // Both devices have storage 65537, so the phone's id must be taken from the scan result
        // rather than written out.
        world->addDevice("2", kPhoneVendor, { StorageSpec {} });
        world->addFile(1, 65537, "photo.jpg", "JPEG");
        Subject subject(*world);
        const QJsonArray devices = subject.scan();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0]["vendorId"].toInteger(), 0x091E);
        QCOMPARE(devices[1]["vendorId"].toInteger(), 0x04E8);
        const uint32_t phone = storageOf(devices, 1);
        // Reading the phone works.
        const uint32_t photo = subject.idOf(phone, "photo.jpg");
        QCOMPARE(subject.download(photo), std::optional<QByteArray>("JPEG"));
        // Writing does not.
        QCOMPARE(subject.upload(phone, kRoot, subject.writeSource("up.gpx", "UP")), 0);
        QCOMPARE(subject.engine().createFolder(phone, kRoot, "New"), 0u);
        // The download above proved that this id is valid, so the 0 here comes from the vendor
        // rule and not from an unknown object.
        QCOMPARE(subject.engine().deleteObject(photo), 0);
        QCOMPARE(world->names(1, 65537, ""), QStringList { "photo.jpg" });
        // The navigator beside it is written as always.
        QCOMPARE(subject.upload(storageOf(devices, 0), kRoot, subject.writeSource("nav.gpx", "NAV")), 1);
        QCOMPARE(world->names(0, 65537, ""), QStringList { "nav.gpx" });
    }

    void failuresMapToTheEnginesAnswers_data() { backends(); }
    void failuresMapToTheEnginesAnswers()
    {
        QFETCH(QString, backend);
        auto world = makeWorld(backend);
        world->addDevice("1", kGarmin, { StorageSpec {} });
        // A different storage id avoids a collision, so both devices keep their own ids and the
        // test can write 65537 and 65538 directly.
        world->addDevice("2", kGarmin, { StorageSpec { 65538 } });
        world->addFolder(0, 65537, "Locked");
        world->addFile(0, 65537, "a.gpx", "A");
        world->failListingOf(0, "Locked");
        Subject subject(*world);
        subject.scan();
        // A refused listing is an error object, naming the failure.
        const auto refused = subject.list(65537, subject.idOf(65537, "Locked"));
        QVERIFY(refused && refused->isObject());
        QVERIFY(refused->object().contains("error"));
        QVERIFY(!refused->object()["message"].toString().isEmpty());
        // A storage nobody has and a device that is gone give no text at all.
        QVERIFY(!subject.list(99));
        // A folder or an id never given out cannot be downloaded.
        QCOMPARE(subject.download(subject.idOf(65537, "Locked")), std::nullopt);
        // Unplugged only after the scan, so the engine already knows storage 65538. Before it, the
        // missing answer could not be told from that for an unknown storage such as 99.
        world->unplug(1);
        QVERIFY(!subject.list(65538));
        // The other device is still reached.
        QCOMPARE(subject.download(subject.idOf(65537, "a.gpx")), std::optional<QByteArray>("A"));
    }

    // libmtp creates the object before its data arrives; a cancelled transfer must not leave it.
    void aCancelledLibmtpUploadLeavesNoObject()
    {
        LibmtpWorld world;
        world.addDevice("1", kGarmin, { StorageSpec {} });
        Subject subject(world);
        subject.scan();
        // The hook runs inside uploadFile, half-way through the data and before the progress
        // callback is asked, so cancelTask has to work while the engine is busy with that same
        // task.
        FakeLibmtp::instance().midTransfer = [&] { subject.engine().cancelTask(kTask); };
        QCOMPARE(subject.upload(65537, kRoot, subject.writeSource("half.gpx", "0123456789")), 0);
        // Shows that the transfer really started; an upload refused beforehand would also return 0
        // and leave no object.
        QCOMPARE(FakeLibmtp::instance().sendCalls, 1);
        QCOMPARE(world.names(0, 65537, ""), QStringList {});
    }

    void libmtpDeviceHandlesAreReleased()
    {
        {
            LibmtpWorld world;
            world.addDevice("1", kGarmin, { StorageSpec {} });
            Subject subject(world);
            QCOMPARE(subject.scan().size(), 1);
            // The handle stays open after the scan has returned.
            QCOMPARE(FakeLibmtp::instance().openHandles, 1);
            // Removes the device altogether, unlike unplug, which leaves it in the list with
            // failing calls. The next scan finds nothing and must close the handle it still holds.
            FakeLibmtp::instance().devices.clear();
            QCOMPARE(subject.scan().size(), 0);
            QCOMPARE(FakeLibmtp::instance().openHandles, 0);
        }
    }
};

WL_TEST_MAIN(tst_BackendContract)
#include "tst_BackendContract.moc"
