// The engine's C functions against the simulated navigator, function by function, with every
// scripted fault.
#include "KalamLibrary.h"
#include "SimulatedNavigator.h"
#include "tests/support/WarningGuard.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using wl::test::KalamLibrary;
using wl::test::kRoot;
using wl::test::SimulatedNavigator;

namespace {

// Nearly all transfers here share this one task id. A cancel that is still pending when a test
// ends would therefore hit the first transfer of a later test, so a test that cancels must also
// start the transfer that uses the cancel up.
constexpr const char* kTask = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// A missing text gives an empty array, so a test that must tell a failed call from an empty list
// has to check the text itself first. Text that is present but isn't a JSON array, an error object
// included, ends the program through qFatal.
QJsonArray parseArray(const std::optional<QByteArray>& text)
{
    if (!text)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qFatal("not a JSON array: %s", text->constData());
    return document.array();
}

// Compares names exactly, case included, and returns the first match. With no match the result is
// an empty object, which idOf() turns into 0.
QJsonObject entryNamed(const QJsonArray& files, const QString& name)
{
    for (const QJsonValue& value : files) {
        if (value["name"].toString() == name)
            return value.toObject();
    }
    return {};
}

// Keeps the order of the listing, so comparing the result with a literal list checks the engine's
// sorting as well as its content.
QStringList names(const QJsonArray& files)
{
    QStringList result;
    for (const QJsonValue& value : files)
        result.append(value["name"].toString());
    return result;
}

// A missing "id" reads as 0, which the helpers treat as "not found". The value is read as a 64-bit
// integer before narrowing, so ids above 0x7FFFFFFF keep their bits.
uint32_t idOf(const QJsonObject& entry)
{
    return uint32_t(entry["id"].toInteger());
}

} // namespace

// Drives the engine's C functions against a simulated navigator whose storages are ordinary
// folders on disk. A test describes a navigator, activates it and scans, and then calls the engine
// through k. It checks the outcome in up to three places: the returned value, the files in the
// storage folders, and the navigator's log of operations. The library is loaded once for all
// tests, so cached ids and pending cancels can outlive a single test, while each test makes its
// own navigator. A scan has to come before any call that needs a device.
class tst_SimulatedEngine : public QObject {
    Q_OBJECT

private:
    // Null until initTestCase() has loaded the library; all tests and helpers use it without
    // checking.
    const KalamLibrary* k = nullptr;

    // A navigator with a few files, active and scanned.
    void standardNavigator(SimulatedNavigator& nav)
    {
        // Several tests compare the whole top folder with .System, GPX, POI and Themes, and the
        // GPX folder with Current.gpx alone. An entry added here has to be added to those lists
        // too.
        nav.addFile(".System/Trips/Alps.trip", "ALPS-TRIP");
        nav.addFile("GPX/Current.gpx", "<gpx/>", 1710000000);
        nav.addFile("POI/Cameras.gpi", QByteArray(1000, 'c'));
        nav.addFolder("Themes");
        nav.activate();
        QVERIFY(k->scanText());
    }

    // Fits only listings that should succeed: a null listing looks like an empty folder here, and
    // an error object ends the program. Tests that expect a failure call listText() directly.
    QJsonArray list(uint32_t parent, uint32_t storage = SimulatedNavigator::kStorage)
    {
        return parseArray(k->listText(storage, parent));
    }

    // Finds an id the way a client must, one listing for each path component: for
    // "POI/Cameras.gpi" it lists the top folder, takes the id of POI and lists that. Each step
    // goes through the engine, so it takes part in the log and in any scripted delay.
    uint32_t idAt(const QString& path)
    {
        uint32_t parent = kRoot;
        uint32_t id = 0;
        for (const QString& component : path.split('/')) {
            id = idOf(entryNamed(list(parent), component));
            // Without this stop a missing component would go on as parent 0, which is the top
            // folder again, and a later component could be found in the wrong place.
            if (id == 0)
                return 0;
            parent = id;
        }
        return id;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QString error;
        k = KalamLibrary::load(&error);
        QVERIFY2(k, qPrintable(error));
        // Clears an inherited value before the local navigator is activated. init() then runs
        // once, with that navigator active; the tests afterwards activate their own navigators and
        // only scan again.
        qunsetenv("DAZUDODA_SIMULATED_DEVICE");
        SimulatedNavigator nav;
        nav.activate();
        k->init();
    }

    void scan_reportsTheDescribedNavigator()
    {
        SimulatedNavigator nav;
        nav.description()["mtpVersion"] = "1.1";
        nav.description()["vendorExtension"] = "microsoft.com: 1.0; garmin.com: 1.0";
        nav.description()["storages"] = QJsonArray{
            SimulatedNavigator::storage(65537, "Internal Storage", "internal", 32000000000ULL, 7500000000ULL),
            SimulatedNavigator::storage(131073, "SD Card", "sd", 64000000000ULL, 60000000000ULL)};
        // Each described storage needs its folder on disk. Without this one the scan would fail,
        // as the "storage folder missing" row of scan_failures() expects.
        QDir(nav.root()).mkpath("sd");
        nav.activate();

        const auto text = k->scanText();
        QVERIFY(text);
        const QJsonArray devices = parseArray(text);
        QCOMPARE(devices.size(), 1);
        // The whole object is compared, so a key added to or dropped from the engine's answer
        // fails the test, while the order of the keys doesn't matter. The vendor id is reported as
        // a number, 0x091E being 2334.
        const QJsonObject expected {
            { "id", 1 },
            { "name", "zumo XT2" },
            { "manufacturer", "Garmin" },
            { "model", "zumo XT2" },
            { "serialNumber", "3400000001" },
            { "storage",
                QJsonArray { QJsonObject { { "id", 65537 }, { "description", "Internal Storage" },
                                 { "freeSpace", 7500000000LL }, { "maxCapacity", 32000000000LL } },
                    QJsonObject { { "id", 131073 }, { "description", "SD Card" }, { "freeSpace", 60000000000LL },
                        { "maxCapacity", 64000000000LL } } } },
            { "mtpSupport",
                QJsonObject { { "mtpVersion", "1.1" }, { "deviceVersion", "7.20" },
                    { "vendorExtension", "microsoft.com: 1.0; garmin.com: 1.0" } } },
            { "vendorId", 0x091E },
        };
        QCOMPARE(devices[0].toObject(), expected);
        // One call to the engine must make one entry in the log, so a scan that was silently
        // repeated would show up here.
        QCOMPARE(nav.operations("scan").size(), 1);
        QCOMPARE(nav.operations("scan")[0]["result"].toString(), "ok");
    }

    void scan_secondDeviceHasItsOwnId()
    {
        SimulatedNavigator nav;
        // This device is described without a vendor extension, and the check below expects the
        // default "microsoft.com: 1.0". Its storage id 65538 differs from the first device's, so
        // it is reported unchanged; idsReachOnlyTheirOwnDevice() covers two equal ids.
        nav.addDevice(QJsonObject { { "name", "zumo XT" }, { "manufacturer", "Garmin" }, { "model", "zumo XT" },
            { "serialNumber", "3300000002" }, { "vendorId", 0x04E8 },
            { "storages", QJsonArray { SimulatedNavigator::storage(65538, "Internal", "second") } } });
        nav.activate();
        const QJsonArray devices = parseArray(k->scanText());
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0]["id"].toInteger(), 1);
        QCOMPARE(devices[1]["id"].toInteger(), 2);
        QCOMPARE(devices[1]["serialNumber"].toString(), "3300000002");
        QCOMPARE(devices[1]["mtpSupport"]["vendorExtension"].toString(), "microsoft.com: 1.0");
        QCOMPARE(devices[1]["storage"][0]["id"].toInteger(), 65538);
        QCOMPARE(devices[0]["vendorId"].toInteger(), 0x091E);
        QCOMPARE(devices[1]["vendorId"].toInteger(), 0x04E8);
    }

    void scan_deviceAppearsOnTheNthScan()
    {
        SimulatedNavigator nav;
        // Scans one and two find nothing; the third finds the device and the fourth still does.
        // The listing between the first two scans must not count, or the device would already
        // appear in the second scan.
        nav.description()["appearsOnScan"] = 3;
        nav.activate();
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, kRoot)); // not there yet
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
        QCOMPARE(parseArray(k->scanText()).size(), 1);
        QCOMPARE(parseArray(k->scanText()).size(), 1);
    }

    void scan_failures_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("removeStorageFolder");
        // The two columns together choose the case. An empty description with false scripts a
        // failing scan, an empty one with true removes the storage folder, and any other text
        // replaces device.json.
        QTest::newRow("scripted failure") << QByteArray() << false;
        QTest::newRow("description not JSON") << QByteArray("{\"name\": ") << false;
        QTest::newRow("required key missing")
            << QByteArray(R"({"name":"x","manufacturer":"m","model":"m","storages":[]})") << false;
        // A folder of ".." would lead out of the navigator's own root, so the description as a
        // whole must be refused.
        QTest::newRow("storage folder outside")
            << QByteArray(R"({"name":"x","manufacturer":"m","model":"m","serialNumber":"1",
                "storages":[{"id":1,"description":"d","folder":"..","maxCapacity":1,"freeSpace":1}]})")
            << false;
        QTest::newRow("storage id twice")
            << QByteArray(R"({"name":"x","manufacturer":"m","model":"m","serialNumber":"1",
                "storages":[{"id":1,"description":"d","folder":"internal","maxCapacity":1,"freeSpace":1},
                            {"id":1,"description":"e","folder":"other","maxCapacity":1,"freeSpace":1}]})")
            << false;
        QTest::newRow("storage folder missing") << QByteArray() << true;
    }

    void scan_failures()
    {
        QFETCH(QByteArray, description);
        QFETCH(bool, removeStorageFolder);
        SimulatedNavigator nav;
        // The navigator starts out valid and is damaged only after activation, so each row differs
        // from a working navigator by its one change.
        nav.activate();
        if (description.isEmpty() && !removeStorageFolder)
            nav.setFaults(QJsonObject{{"scanFails", true}});
        else if (!description.isEmpty())
            wl::test::writeFile(nav.root() + "/device.json", description);
        if (removeStorageFolder)
            QVERIFY(QDir(nav.storagePath()).removeRecursively());
        // The raw scan() is used because a null pointer is the expected answer; there is then no
        // text to hand back to freeString().
        QVERIFY(!k->scan());
        // A failed scan leaves no device to talk to.
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, kRoot));
        const auto scans = nav.operations("scan");
        QCOMPARE(scans.size(), 1);
        // The log has two words for a scan that went wrong, and this check accepts either of them
        // in every row. What it excludes is "ok".
        QVERIFY(scans[0]["result"].toString() == "fault" || scans[0]["result"].toString() == "failed");
    }

    void listFiles_entriesCarryTheirFacts()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        // The link stands in the storage but points at device.json outside it. Listing it would
        // offer a file that isn't part of the navigator's storage.
        QVERIFY(QFile::link(nav.root() + "/device.json", nav.storagePath() + "/link.gpx"));

        const QJsonArray top = list(kRoot);
        // Sorted by name, hidden folders included, links left out.
        QCOMPARE(names(top), (QStringList{".System", "GPX", "POI", "Themes"}));
        for (const QJsonValue& entry : top) {
            // Entries of the top folder report parent 0 even though the listing was asked for with
            // kRoot; the two values name the same folder.
            QCOMPARE(entry["parentId"].toInteger(), 0);
            QCOMPARE(entry["storageId"].toInteger(), SimulatedNavigator::kStorage);
            QCOMPARE(entry["isFolder"].toBool(), true);
            QCOMPARE(entry["size"].toInteger(), 0);
            QVERIFY(entry["modTime"].toInteger() > 0);
            // QJsonObject::keys() returns the keys in sorted order, so the literal list has to be
            // alphabetical whatever order the engine writes them in.
            QCOMPARE(entry.toObject().keys(),
                     (QStringList{"id", "isFolder", "modTime", "name", "parentId", "size", "storageId"}));
        }
        // The top folder answers to 0 as well as to 0xFFFFFFFF.
        QCOMPARE(list(0), top);

        const uint32_t poi = idOf(entryNamed(top, "POI"));
        const QJsonArray poiFiles = list(poi);
        QCOMPARE(poiFiles.size(), 1);
        const QJsonObject cameras = poiFiles[0].toObject();
        QCOMPARE(cameras["name"].toString(), "Cameras.gpi");
        QCOMPARE(cameras["parentId"].toInteger(), poi);
        QCOMPARE(cameras["size"].toInteger(), 1000);
        QCOMPARE(cameras["isFolder"].toBool(), false);
        // addFile() was given no time for this file, so the navigator's default is expected.
        // Current.gpx below has an explicit time, which shows that the value comes from the file
        // and isn't fixed.
        QCOMPARE(cameras["modTime"].toInteger(), 1700000000);
        QCOMPARE(entryNamed(list(idOf(entryNamed(top, "GPX"))), "Current.gpx")["modTime"].toInteger(), 1710000000);

        // Ids stay the same from listing to listing and across a new scan.
        QVERIFY(k->scanText());
        // Whole listings are compared, so the ids, sizes and times must all survive the second
        // scan. Clients may therefore go on using ids they got before it.
        QCOMPARE(list(kRoot), top);
        QCOMPARE(list(poi), poiFiles);
        // The last listing was that of POI, which holds one file, so the log must give a count of
        // 1.
        QCOMPARE(nav.operations("list").last()["count"].toInteger(), 1);
    }

    // An upload's hidden file beside its destination (the upload under way, or its process
    // killed before it ended) is not an object of the navigator; a name only like it is.
    void listFiles_leavesOutUploadsUnderWay()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        // Only the first name counts as an upload under way: it starts with a dot and ends in
        // ".partial-" with sixteen hex digits. The second has four digits and the third has no
        // leading dot, so both are ordinary files and must be listed.
        for (const char* name : { ".Alps.gpi.partial-0123456789abcdef", ".Alps.gpi.partial-0123", "Alps.gpi.partial-0123456789abcdef" })
            wl::test::writeFile(nav.storagePath() + "/POI/" + name, "PART");
        QCOMPARE(names(list(idAt("POI"))),
                 (QStringList{".Alps.gpi.partial-0123", "Alps.gpi.partial-0123456789abcdef", "Cameras.gpi"}));
    }

    void listFiles_namesKeepCaseAndBytes()
    {
        SimulatedNavigator nav;
        // The literal is split after \x9f because a hex escape takes in every hex digit that
        // follows it; the "e" would otherwise become part of the escape.
        nav.addFile(QString::fromUtf8("Stra\xc3\x9f" "e.GPX"), "x");
        nav.addFile("mixedCase.Trip", "y");
        nav.activate();
        QVERIFY(k->scanText());
        // Byte order of the names: upper case before lower case.
        QCOMPARE(names(list(kRoot)), (QStringList{QString::fromUtf8("Stra\xc3\x9f" "e.GPX"), "mixedCase.Trip"}));
    }

    void listFiles_namesThatAreNotUtf8StayValidJson()
    {
        SimulatedNavigator nav;
        // A name as a disk may hold it: a stray byte, a control character, a quote.
        const QByteArray raw = QFile::encodeName(nav.storagePath()) + "/bad\xff\x01\"q\\.gpx";
        // The POSIX call takes the name as raw bytes; QFile would need it as a QString, which
        // can't carry the stray 0xFF. The clean-up guard below is declared after the navigator and
        // so runs before the navigator's destructor.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "RAW", 3), ssize_t(3));
        ::close(fd);
        // Qt cannot name this file to remove it with the navigator's folder.
        const auto removeRaw = qScopeGuard([&raw] { ::unlink(raw.constData()); });
        nav.activate();
        QVERIFY(k->scanText());
        const auto text = k->listText(SimulatedNavigator::kStorage, kRoot);
        QVERIFY(text);
        // JSON forbids raw control characters inside a string, so byte 0x01 has to arrive as an
        // escape sequence.
        QVERIFY2(text->contains("\\u0001"), text->constData());
        const QJsonArray files = parseArray(text);
        QCOMPARE(files.size(), 1);
        // The stray 0xFF comes back as U+FFFD, the bytes EF BF BD, while the control character,
        // the quote and the backslash are restored by the JSON parser.
        QCOMPARE(files[0]["name"].toString(), QString::fromUtf8("bad\xef\xbf\xbd\x01\"q\\.gpx"));
        QTemporaryDir target;
        const QByteArray destination = (target.path() + "/raw.gpx").toUtf8();
        // The listed name no longer equals the name on disk, yet the id must still reach the file.
        // The engine therefore can't find the object again by the text it put in the listing.
        QCOMPARE(k->downloadFile(idOf(files[0].toObject()), destination.constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(QString::fromUtf8(destination)), QByteArray("RAW"));
    }

    void listFiles_failures_data()
    {
        QTest::addColumn<QString>("kind");
        // The engine fails in two ways: "null" means no text at all, and "error" means a JSON
        // object with an error and a message. A client has to handle both.
        QTest::addColumn<QString>("expected"); // "null" or "error"
        QTest::newRow("unknown storage") << "unknownStorage" << "null";
        QTest::newRow("unknown parent") << "unknownParent" << "error";
        QTest::newRow("file as parent") << "fileParent" << "error";
        QTest::newRow("scripted error") << "listError" << "error";
        QTest::newRow("scripted error at the top") << "listErrorTop" << "error";
        QTest::newRow("scripted null") << "listNull" << "null";
        QTest::newRow("parent deleted behind the engine") << "vanished" << "error";
    }

    void listFiles_failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        SimulatedNavigator nav;
        standardNavigator(nav);
        uint32_t storage = SimulatedNavigator::kStorage;
        // Looked up while everything still works. For the "vanished" row this matters most: the id
        // must be known before the folder is removed, so that the engine is asked about something
        // it once listed.
        uint32_t parent = idAt("POI");
        if (kind == "unknownStorage")
            storage = 99;
        else if (kind == "unknownParent")
            parent = 0x7FFF0000;
        else if (kind == "fileParent")
            parent = idAt("POI/Cameras.gpi");
        else if (kind == "listError")
            nav.setFaults(QJsonObject{{"listError", QJsonArray{"POI"}}});
        else if (kind == "listErrorTop") {
            // The top folder has no name of its own within the storage, so the fault names it by
            // the storage's folder, "internal".
            nav.setFaults(QJsonObject{{"listError", QJsonArray{"internal"}}});
            parent = kRoot;
        } else if (kind == "listNull")
            nav.setFaults(QJsonObject{{"listNull", QJsonArray{"POI"}}});
        else if (kind == "vanished")
            QVERIFY(QDir(nav.storagePath() + "/POI").removeRecursively());

        // Both values are taken from the row: one kind changes the storage, some change the
        // parent, and the others leave the ids valid and change the navigator instead.
        const auto text = k->listText(storage, parent);
        if (expected == "null") {
            QVERIFY(!text);
            return;
        }
        QVERIFY(text);
        // The first character is enough to tell the answers apart: a listing starts with "[" and
        // an error with "{".
        QVERIFY(text->startsWith('{'));
        const QJsonObject error = QJsonDocument::fromJson(*text).object();
        QVERIFY(error["error"].isString());
        QVERIFY(error["message"].isString());
        QVERIFY(!error["message"].toString().isEmpty());
        if (kind == "listError")
            QCOMPARE(error["message"].toString(), "Listing \"POI\" failed");
        // A scripted fault stops only that folder.
        if (kind == "listError")
            QCOMPARE(list(idAt("GPX")).size(), 1);
    }

    void downloadFile_writesTheObject()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        QTemporaryDir target;
        const QString destination = target.path() + "/Alps.trip";
        // The destination already holds other content, so a download has to replace an existing
        // file and not refuse it or append to it.
        wl::test::writeFile(destination, "older copy");
        const uint32_t id = idAt(".System/Trips/Alps.trip");
        QCOMPARE(k->downloadFile(id, destination.toUtf8().constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(destination), QByteArray("ALPS-TRIP"));
        // Hidden files are included, so a partial file left beside the finished download would
        // fail this check.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Alps.trip"});
        const auto downloads = nav.operations("download");
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads[0]["name"].toString(), "Alps.trip");
        QCOMPARE(downloads[0]["result"].toString(), "ok");

        // The longest name a folder can hold still downloads (its partial file is named shorter).
        const QString longName = target.path() + "/" + QString(250, 'n') + ".trip";
        // 250 letters and ".trip" make 255 bytes, the usual limit for one name on Linux file
        // systems. A partial file named by adding a suffix to this name couldn't be created.
        QCOMPARE(k->downloadFile(id, longName.toUtf8().constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(longName), QByteArray("ALPS-TRIP"));
    }

    void downloadFile_largeFileIsExact()
    {
        SimulatedNavigator nav;
        // The 17 extra bytes leave a short last piece for any block size that is a larger power of
        // two. The pattern runs through all 256 byte values, since 131 is odd: 0, 131, 6, 137 and
        // so on. Lost, swapped or text-converted bytes would therefore show.
        QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) & 0xFF);
        nav.addFile("big.bin", bytes);
        nav.activate();
        QVERIFY(k->scanText());
        QTemporaryDir target;
        const QString destination = target.path() + "/big.bin";
        QCOMPARE(k->downloadFile(idAt("big.bin"), destination.toUtf8().constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(destination), bytes);
    }

    void downloadFile_failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("scripted fault") << "fault";
        QTest::newRow("unknown object") << "unknown";
        QTest::newRow("folder") << "folder";
        QTest::newRow("relative destination") << "relative";
        QTest::newRow("destination folder missing") << "noFolder";
        QTest::newRow("destination is a folder") << "isFolder";
        QTest::newRow("null destination") << "null";
        QTest::newRow("file removed behind the engine") << "vanished";
    }

    void downloadFile_failures()
    {
        QFETCH(QString, kind);
        SimulatedNavigator nav;
        standardNavigator(nav);
        QTemporaryDir target;
        QString destination = target.path() + "/Alps.trip";
        // The existing file is the thing at risk: whatever goes wrong, it must keep this content,
        // so the engine can't empty it before the transfer has succeeded.
        wl::test::writeFile(destination, "keep me");
        uint32_t id = idAt(".System/Trips/Alps.trip");
        if (kind == "fault")
            nav.setFaults(QJsonObject{{"downloadFails", QJsonArray{"Alps.trip"}}});
        else if (kind == "unknown")
            id = 0x7FFF0000;
        else if (kind == "folder")
            id = idAt("POI");
        else if (kind == "relative")
            destination = "Alps.trip";
        else if (kind == "noFolder")
            destination = target.path() + "/missing/Alps.trip";
        else if (kind == "isFolder") {
            QVERIFY(QDir(target.path()).mkdir("Folder"));
            destination = target.path() + "/Folder";
        }
        else if (kind == "vanished")
            QVERIFY(QFile::remove(nav.storagePath() + "/.System/Trips/Alps.trip"));

        // For the "null" row this path is built but not passed. The checks after the call read
        // Alps.trip in the target folder and not the destination, which some rows have changed.
        const QByteArray path = destination.toUtf8();
        QCOMPARE(k->downloadFile(id, kind == "null" ? nullptr : path.constData(), kTask), 0);
        // Nothing at the destination is lost or left half-written.
        QCOMPARE(wl::test::readFile(target.path() + "/Alps.trip"), QByteArray("keep me"));
        // The folder in the "isFolder" row was made by the test, so it is expected beside the kept
        // file. Any other entry would be something the failed download left behind.
        QStringList expected{"Alps.trip"};
        if (kind == "isFolder")
            expected.append("Folder");
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
        if (kind == "fault")
            QCOMPARE(nav.operations("download").last()["result"].toString(), "fault");
    }

    // The navigator pulled: scans no longer report it and nothing reaches it; an upload that
    // is under way when it is pulled fails and leaves nothing behind.
    void unplugged_navigatorIsGone()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        // The id has to be fetched now, since no listing works once the navigator is unplugged.
        const uint32_t gpx = idAt("GPX");
        QTemporaryDir source;
        const QString path = source.path() + "/Alps.gpx";
        wl::test::writeFile(path, "ALPS");
        const QByteArray bytes = path.toUtf8();

        // The delay holds the upload open for 600 milliseconds, which gives the test time to see
        // the hidden file and pull the navigator in the middle of the transfer.
        nav.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 600 } } } });
        // The value -100 is none of the results the tests expect from a transfer, so the later
        // comparison with 0 passes only if the thread has stored a real answer.
        std::atomic<int32_t> result { -100 };
        // The call blocks until the transfer ends, so it needs a thread of its own. The lambda
        // uses local variables by reference, and these must live until join().
        std::thread transfer([&] { result = k->uploadFile(SimulatedNavigator::kStorage, gpx, bytes.constData(), kTask); });
        // The upload is under way once its hidden file is in the folder; it then waits out its delay.
        const auto underWay = [&] {
            // Looks at the disk and not through the engine: listings leave such files out, and
            // engine calls are serialised, so a listing would wait for the upload it is meant to
            // observe.
            return !QDir(nav.storagePath() + "/GPX")
                        .entryList(QDir::Files | QDir::Hidden)
                        .filter(QRegularExpression("^\\.Alps\\.gpx\\.partial-"))
                        .isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(underWay(), 5000);
        nav.setFaults(QJsonObject { { "unplugged", true } });
        transfer.join();
        QCOMPARE(result.load(), 0);
        QCOMPARE(nav.operations("upload").last()["reason"].toString(), QStringLiteral("the device was unplugged"));
        // Neither Alps.gpx nor its hidden partial file may remain, so a client can simply upload
        // again later.
        QCOMPARE(QDir(nav.storagePath() + "/GPX").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "Current.gpx" });

        // Fails although no scan has run since the navigator was pulled: the engine must notice
        // the loss on the call itself. The scan that follows gives an empty list and not a
        // failure.
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, gpx));
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, kRoot));
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, 0, bytes.constData(), kTask), 0);

        // Plugged in again, it is found by the next scan.
        nav.setFaults(QJsonObject {});
        QCOMPARE(parseArray(k->scanText()).size(), 1);
        QVERIFY(k->listText(SimulatedNavigator::kStorage, kRoot));
    }

    // A navigator scripted to be pulled by the upload of a named file: uploads of other files
    // go through; that upload fails, and from then on the navigator is gone until plugged in.
    void pullOnUpload_pullsTheNavigatorAsThatUploadBegins()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        const uint32_t gpx = idAt("GPX");
        QTemporaryDir source;
        const QByteArray other = (source.path() + "/Other.gpx").toUtf8();
        const QByteArray alps = (source.path() + "/Alps.gpx").toUtf8();
        wl::test::writeFile(QString::fromUtf8(other), "OTHER");
        wl::test::writeFile(QString::fromUtf8(alps), "ALPS");
        // The pattern is matched against the uploaded file's name: Other.gpx doesn't match and
        // goes through, while Alps.gpx matches and pulls the navigator.
        nav.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "Alps.*" } } });

        QVERIFY(k->uploadFile(SimulatedNavigator::kStorage, gpx, other.constData(), kTask) != 0);
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, gpx, alps.constData(), kTask), 0);
        QCOMPARE(nav.operations("upload").last()["reason"].toString(), QStringLiteral("the device was unplugged"));
        // The file uploaded before the pull stays. Only the upload that set off the pull is
        // undone, with no partial file left over.
        QCOMPARE(QDir(nav.storagePath() + "/GPX").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { "Current.gpx", "Other.gpx" }));
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, kRoot));

        nav.setFaults(QJsonObject {});
        QCOMPARE(parseArray(k->scanText()).size(), 1);
        QVERIFY(k->listText(SimulatedNavigator::kStorage, kRoot));
    }

    void downloadFile_cancelledByTaskId_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("while running") << false;
        QTest::newRow("before it starts") << true;
    }

    void downloadFile_cancelledByTaskId()
    {
        QFETCH(bool, cancelFirst);
        SimulatedNavigator nav;
        standardNavigator(nav);
        // Twenty seconds are far more than the 100 milliseconds before the cancel, so the transfer
        // can't finish first and the 0 expected below has to come from the cancel.
        nav.setFaults(QJsonObject{{"delayMilliseconds", QJsonObject{{"download", 20000}}}});
        const uint32_t id = idAt(".System/Trips/Alps.trip");
        QTemporaryDir target;
        const QByteArray destination = (target.path() + "/Alps.trip").toUtf8();
        if (cancelFirst)
            k->cancelTask(kTask);
        // Starts at -100, so a 0 read after join() is the engine's own answer and not the initial
        // value.
        std::atomic<int32_t> result{-100};
        std::thread transfer([&] { result = k->downloadFile(id, destination.constData(), kTask); });
        if (!cancelFirst) {
            // Whether the transfer is already running or still queued, the cancel reaches it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            k->cancelTask(kTask);
        }
        transfer.join();
        QCOMPARE(result.load(), 0);
        QVERIFY(!QFile::exists(QString::fromUtf8(destination)));
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        // The log must say "cancelled" and not "fault", so a cancel that merely looks like a
        // broken transfer would be caught. This holds for the cancel given before the start too.
        QCOMPARE(nav.operations("download").last()["result"].toString(), "cancelled");
        QCOMPARE(nav.operations("cancel").size(), 1);
        QCOMPARE(nav.operations("cancel")[0]["taskId"].toString(), QString::fromLatin1(kTask));

        // The same task id is not cancelled for ever.
        nav.setFaults(QJsonObject{});
        // The first download used the cancel up. If it stayed attached to the id, this second
        // download with the same id would fail as well.
        QCOMPARE(k->downloadFile(id, destination.constData(), kTask), 1);
    }

    void uploadFile_addsAnObject()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        QTemporaryDir source;
        const QString path = source.path() + "/Dolomites.trip";
        wl::test::writeFile(path, "DOLOMITES");
        const uint32_t trips = idAt(".System/Trips");
        // The path's bytes are a temporary that lives until the end of the full expression, and so
        // for the whole blocking call.
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, trips, path.toUtf8().constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(nav.storagePath() + "/.System/Trips/Dolomites.trip"), QByteArray("DOLOMITES"));
        const QJsonObject added = entryNamed(list(trips), "Dolomites.trip");
        QCOMPARE(added["size"].toInteger(), 9);
        QCOMPARE(added["parentId"].toInteger(), trips);
        // The log and the listing must agree on the new object's id, so the upload has registered
        // the very object that clients find afterwards.
        QCOMPARE(nav.operations("upload").last()["objectId"].toInteger(), added["id"].toInteger());
        // Into the top folder, named either way.
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, 0, path.toUtf8().constData(), kTask), 1);
        QCOMPARE(entryNamed(list(kRoot), "Dolomites.trip")["parentId"].toInteger(), 0);
    }

    void uploadFile_failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("scripted fault") << "fault";
        QTest::newRow("name taken") << "exists";
        QTest::newRow("unknown parent") << "unknownParent";
        QTest::newRow("file as parent") << "fileParent";
        QTest::newRow("unknown storage") << "unknownStorage";
        QTest::newRow("source missing") << "noSource";
        QTest::newRow("source is a folder") << "folderSource";
        QTest::newRow("null source") << "null";
        QTest::newRow("larger than the free space") << "full";
        QTest::newRow("cancelled before it starts") << "cancelled";
    }

    void uploadFile_failures()
    {
        QFETCH(QString, kind);
        SimulatedNavigator nav;
        standardNavigator(nav);
        QTemporaryDir source;
        QString path = source.path() + "/Alps.trip";
        wl::test::writeFile(path, "NEW CONTENT");
        uint32_t storage = SimulatedNavigator::kStorage;
        // GPX holds no Alps.trip, so the upload would succeed if the row changed nothing. Each
        // branch below breaks exactly one condition; "exists" does so by choosing the folder that
        // already has a file of that name.
        uint32_t parent = idAt("GPX");
        if (kind == "fault")
            nav.setFaults(QJsonObject{{"uploadFails", QJsonArray{"Alps.trip"}}});
        else if (kind == "exists")
            parent = idAt(".System/Trips");
        else if (kind == "unknownParent")
            parent = 0x7FFF0000;
        else if (kind == "fileParent")
            parent = idAt("GPX/Current.gpx");
        else if (kind == "unknownStorage")
            storage = 99;
        else if (kind == "noSource")
            path = source.path() + "/missing.trip";
        else if (kind == "folderSource")
            path = source.path();
        else if (kind == "full") {
            // Gives the storage a capacity of 100 bytes with 5 free, while the source "NEW
            // CONTENT" has 11. write() saves the change, and the upload must respect it although
            // no new scan is made.
            nav.description()["storages"] =
                QJsonArray{SimulatedNavigator::storage(SimulatedNavigator::kStorage, "Internal", "internal", 100, 5)};
            nav.write();
        } else if (kind == "cancelled")
            k->cancelTask(kTask);

        const QByteArray bytes = path.toUtf8();
        QCOMPARE(k->uploadFile(storage, parent, kind == "null" ? nullptr : bytes.constData(), kTask), 0);
        // Matters most for the "exists" row: the navigator's own copy must not be replaced by the
        // new content. In the other rows it shows that the failure touched nothing outside the
        // chosen folder.
        QCOMPARE(wl::test::readFile(nav.storagePath() + "/.System/Trips/Alps.trip"), QByteArray("ALPS-TRIP"));
        // Hidden files are included, so a partial file from an upload that began and then failed
        // would be found.
        QCOMPARE(QDir(nav.storagePath() + "/GPX").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Current.gpx"});
        // Only these two rows have a log entry that the test relies on; for the others the
        // returned 0 and the unchanged folders are the whole check.
        if (kind == "fault" || kind == "cancelled")
            QCOMPARE(nav.operations("upload").last()["result"].toString(), kind == "fault" ? "fault" : "cancelled");
    }

    void createFolder_makesAFolderWithItsId()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        const uint32_t gpx = idAt("GPX");
        const uint32_t id = k->createFolder(SimulatedNavigator::kStorage, gpx, "Tours 2026");
        // Both excluded values name the top folder in a listing, and 0 is also the failure result,
        // so neither can stand for a new folder.
        QVERIFY(id != 0 && id != 0xFFFFFFFFu);
        QVERIFY(QFileInfo(nav.storagePath() + "/GPX/Tours 2026").isDir());
        const QJsonObject folder = entryNamed(list(gpx), "Tours 2026");
        QCOMPARE(idOf(folder), id);
        QCOMPARE(folder["isFolder"].toBool(), true);
        // The returned id works at once as a parent, without a scan or a listing of GPX having to
        // come first.
        QCOMPARE(list(id).size(), 0);
        const uint32_t top = k->createFolder(SimulatedNavigator::kStorage, kRoot, "Vehicle");
        QVERIFY(top != 0);
        QCOMPARE(idOf(entryNamed(list(kRoot), "Vehicle")), top);
    }

    void createFolder_failures_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("scripted fault") << QByteArray("Tours") << "fault";
        // The taken name belongs to a file and not to a folder; it must be refused all the same,
        // and the file must stay.
        QTest::newRow("name taken") << QByteArray("Current.gpx") << "";
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("dot") << QByteArray(".") << "";
        QTest::newRow("dot dot") << QByteArray("..") << "";
        QTest::newRow("slash") << QByteArray("../escape") << "";
        QTest::newRow("backslash") << QByteArray("a\\b") << "";
        // constData() of a null QByteArray is still a valid pointer to an empty string, so it is
        // the kind column that makes the test pass a null pointer.
        QTest::newRow("null") << QByteArray() << "null";
        QTest::newRow("unknown parent") << QByteArray("Tours") << "unknownParent";
        QTest::newRow("unknown storage") << QByteArray("Tours") << "unknownStorage";
    }

    void createFolder_failures()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, kind);
        SimulatedNavigator nav;
        standardNavigator(nav);
        uint32_t storage = SimulatedNavigator::kStorage;
        uint32_t parent = idAt("GPX");
        if (kind == "fault")
            nav.setFaults(QJsonObject{{"createFolderFails", QJsonArray{"Tours"}}});
        else if (kind == "unknownParent")
            parent = 0x7FFF0000;
        else if (kind == "unknownStorage")
            storage = 99;
        QCOMPARE(k->createFolder(storage, parent, kind == "null" ? nullptr : name.constData()), 0u);
        // Three levels are checked because a bad name could act outside its parent. From GPX,
        // "../escape" would land in the storage's top folder, which only the last comparison would
        // notice; the one before it looks outside the storage.
        QCOMPARE(QDir(nav.storagePath() + "/GPX").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Current.gpx"});
        QCOMPARE(QDir(nav.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"internal"});
        QCOMPARE(QDir(nav.storagePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".System", "GPX", "POI", "Themes"}));
    }

    void deleteObject_removesFilesAndFolders()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        const uint32_t cameras = idAt("POI/Cameras.gpi");
        QCOMPARE(k->deleteObject(cameras), 1);
        QVERIFY(!QFile::exists(nav.storagePath() + "/POI/Cameras.gpi"));
        QCOMPARE(list(idAt("POI")).size(), 0);
        // The id died with its object. A second delete reports 0, so a repeated request can't hit
        // something else.
        QCOMPARE(k->deleteObject(cameras), 0); // gone

        // The folder isn't empty: it holds Trips and Alps.trip. One delete must take the whole
        // tree, with no need to remove the contents first.
        const uint32_t system = idAt(".System");
        QCOMPARE(k->deleteObject(system), 1);
        QVERIFY(!QFile::exists(nav.storagePath() + "/.System"));
        QCOMPARE(names(list(kRoot)), (QStringList{"GPX", "POI", "Themes"}));

        // A file of the same name later is a new object with a new id.
        nav.addFile("POI/Cameras.gpi", "again");
        // If the old id were given out again for the new file, a client that still held it could
        // download or delete the wrong object.
        QVERIFY(idAt("POI/Cameras.gpi") != cameras);
    }

    void deleteObject_failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("scripted fault") << "fault";
        QTest::newRow("unknown object") << "unknown";
        QTest::newRow("the storage's top folder") << "root";
        QTest::newRow("zero") << "zero";
    }

    void deleteObject_failures()
    {
        QFETCH(QString, kind);
        SimulatedNavigator nav;
        standardNavigator(nav);
        // The valid id of an existing file, used as it is only by the "fault" row. There the
        // object could be deleted and only the script prevents it.
        uint32_t id = idAt("POI/Cameras.gpi");
        if (kind == "fault")
            nav.setFaults(QJsonObject{{"deleteFails", QJsonArray{"Cameras.gpi"}}});
        else if (kind == "unknown")
            id = 0x7FFF0000;
        else if (kind == "root")
            id = kRoot;
        else if (kind == "zero")
            id = 0;
        QCOMPARE(k->deleteObject(id), 0);
        QVERIFY(QFile::exists(nav.storagePath() + "/POI/Cameras.gpi"));
        // Even a refused delete of the top folder could have removed part of its contents, so the
        // complete listing is compared.
        QCOMPARE(names(list(kRoot)), (QStringList{".System", "GPX", "POI", "Themes"}));
        if (kind == "fault")
            QCOMPARE(nav.operations("delete").last()["result"].toString(), "fault");
    }

    void refreshAndReset()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        QCOMPARE(k->refreshStorage(SimulatedNavigator::kStorage), 1);
        QCOMPARE(k->refreshStorage(99), 0);
        QCOMPARE(k->resetDeviceCache(), 1);
        // The same two calls that have just succeeded now fail, so only the script can be the
        // reason. The log calls each of them a "fault".
        nav.setFaults(QJsonObject{{"refreshFails", true}, {"resetFails", true}});
        QCOMPARE(k->refreshStorage(SimulatedNavigator::kStorage), 0);
        QCOMPARE(k->resetDeviceCache(), 0);
        QCOMPARE(nav.operations("refresh").last()["result"].toString(), "fault");
        QCOMPARE(nav.operations("reset").last()["result"].toString(), "fault");
    }

    // A phone and a navigator both call their first storage 65537 and number their objects
    // alike: every id must reach the device it came from, whichever device was used last.
    void idsReachOnlyTheirOwnDevice()
    {
        SimulatedNavigator nav;
        nav.addFile("one.gpx", "FIRST");
        nav.addFile("keep.gpx", "KEEP");
        nav.addDevice(QJsonObject { { "name", "zumo XT" }, { "manufacturer", "Garmin" }, { "model", "zumo XT" },
            { "serialNumber", "3300000002" },
            { "storages", QJsonArray { SimulatedNavigator::storage(65537, "Internal", "second") } } });
        // The fourth argument places the file in the second device's folder. It has the same name
        // as a file on the first device but other content, so the content tells which device was
        // reached.
        nav.addFile("one.gpx", "SECOND", 1700000000, "second");
        nav.activate();
        const QJsonArray devices = parseArray(k->scanText());
        QCOMPARE(devices.size(), 2);
        const uint32_t firstStorage = uint32_t(devices[0]["storage"][0]["id"].toInteger());
        const uint32_t secondStorage = uint32_t(devices[1]["storage"][0]["id"].toInteger());
        QCOMPARE(firstStorage, 65537u);
        // Both devices describe their storage as 65537. The first keeps that id, so the second
        // must be reported under another, and calls have to use the reported id and not the
        // described one.
        QVERIFY(secondStorage != firstStorage);
        const uint32_t one = idOf(entryNamed(list(kRoot, firstStorage), "one.gpx"));
        const uint32_t two = idOf(entryNamed(list(kRoot, secondStorage), "one.gpx"));
        QVERIFY(one != 0 && two != 0 && one != two);
        QTemporaryDir target;
        const QByteArray destination = (target.path() + "/out.gpx").toUtf8();
        QCOMPARE(k->downloadFile(one, destination.constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(QString::fromUtf8(destination)), QByteArray("FIRST"));

        // The second device was listed last; the delete still reaches the first.
        QCOMPARE(k->deleteObject(one), 1);
        QVERIFY(!QFile::exists(nav.storagePath() + "/one.gpx"));
        QCOMPARE(wl::test::readFile(nav.storagePath("second") + "/one.gpx"), QByteArray("SECOND"));
        // An upload to the second storage lands on the second device only.
        const QString source = target.path() + "/up.gpx";
        wl::test::writeFile(source, "UP");
        // kRoot is the same for every storage, so here the storage id alone decides which device
        // receives the file.
        QCOMPARE(k->uploadFile(secondStorage, kRoot, source.toUtf8().constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(nav.storagePath("second") + "/up.gpx"), QByteArray("UP"));
        QVERIFY(!QFile::exists(nav.storagePath() + "/up.gpx"));
        QCOMPARE(nav.operations("upload").last()["device"].toInteger(), 2);

        // A device that leaves takes its ids along; the other device's ids still work.
        const uint32_t keep = idOf(entryNamed(list(kRoot, firstStorage), "keep.gpx"));
        // Changes the description and saves it; the next scan then finds one device and drops the
        // ids of the one that left.
        nav.description().remove("additionalDevices");
        nav.write();
        QCOMPARE(parseArray(k->scanText()).size(), 1);
        QVERIFY(!k->listText(secondStorage, kRoot));
        QCOMPARE(k->downloadFile(two, destination.constData(), kTask), 0);
        QCOMPARE(k->deleteObject(two), 0);
        // The file still lies on disk, so the two calls above failed because their id had lapsed
        // and not because there was nothing to act on.
        QVERIFY(QFile::exists(nav.storagePath("second") + "/one.gpx"));
        QCOMPARE(k->downloadFile(keep, destination.constData(), kTask), 1);
        QCOMPARE(wl::test::readFile(QString::fromUtf8(destination)), QByteArray("KEEP"));
    }

    void writesReachOnlyNavigators()
    {
        SimulatedNavigator nav;
        // Replaces the default vendor id 0x091E, which is all that separates this device from one
        // that accepts writes.
        nav.description()["vendorId"] = 0x04E8;
        nav.addFile("photo.jpg", "JPEG");
        nav.activate();
        QCOMPARE(parseArray(k->scanText()).at(0)["vendorId"].toInteger(), 0x04E8);
        const uint32_t photo = idOf(entryNamed(list(kRoot), "photo.jpg"));
        QTemporaryDir target;
        const QString source = target.path() + "/up.gpx";
        wl::test::writeFile(source, "UP");
        // The three writes are ordinary requests with an existing source, a free name and a valid
        // id. The same kinds of call succeed elsewhere in these tests, so the vendor id decides
        // the refusal.
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, kRoot, source.toUtf8().constData(), kTask), 0);
        QCOMPARE(k->createFolder(SimulatedNavigator::kStorage, kRoot, "New"), 0u);
        QCOMPARE(k->deleteObject(photo), 0);
        QCOMPARE(
            QDir(nav.storagePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "photo.jpg" });
        // The refusals never reached the device.
        QVERIFY(nav.operations("upload").isEmpty());
        QVERIFY(nav.operations("createFolder").isEmpty());
        QVERIFY(nav.operations("delete").isEmpty());
        const QByteArray destination = (target.path() + "/photo.jpg").toUtf8();
        // Reading stays possible: only calls that would change the device are held back from other
        // vendors' devices.
        QCOMPARE(k->downloadFile(photo, destination.constData(), kTask), 1);
    }

    void callsAreSerialised()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        // The delays stretch each call, so two calls that ran at the same time would leave
        // overlapping intervals in the log instead of passing by chance.
        nav.setFaults(QJsonObject{{"delayMilliseconds", QJsonObject{{"list", 15}, {"refresh", 15}, {"download", 60}}}});
        const uint32_t trip = idAt(".System/Trips/Alps.trip");
        QTemporaryDir target;
        const QByteArray destination = (target.path() + "/Alps.trip").toUtf8();
        std::vector<std::thread> threads;
        // The threads only count failures, and the main thread compares the count after joining
        // them. A QVERIFY inside a lambda would return from that lambda alone.
        std::atomic<int> failures{0};
        // A running transfer and the pool clean-up never meet either.
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                if (k->downloadFile(trip, destination.constData(), kTask) != 1)
                    ++failures;
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                k->cleanupDevicePool();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        for (int t = 0; t < 4; ++t) {
            // The index is captured by value because the loop changes it while the threads run.
            // The other variables are captured by reference and outlive the threads, which are
            // joined below.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 4; ++i) {
                    // Threads 0 and 2 list and threads 1 and 3 refresh, four times each, which
                    // makes eight calls of either kind competing with the downloads and the
                    // clean-ups.
                    if (t % 2 == 0) {
                        char* text = k->listFiles(SimulatedNavigator::kStorage, kRoot);
                        if (!text || text[0] != '[')
                            ++failures;
                        // Each listing is the caller's to free. The raw function is used here so
                        // that freeing takes part in the concurrent load as well.
                        k->freeString(text);
                    } else if (k->refreshStorage(SimulatedNavigator::kStorage) != 1) {
                        ++failures;
                    }
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
        // The log is read after all threads have ended. It also holds the listings made by idAt()
        // above, which must keep to the same order.
        QList<QJsonObject> calls = nav.operations("list") + nav.operations("refresh") + nav.operations("download") +
                                   nav.operations("cleanupDevicePool");
        QCOMPARE(nav.operations("download").size(), 3);
        QCOMPARE(nav.operations("cleanupDevicePool").size(), 3);
        // Once the calls are sorted by start, comparing neighbours is enough: if each starts no
        // earlier than the previous one ended, no two can overlap. After a call from 100 to 115, a
        // start at 115 passes and one at 110 fails.
        std::sort(calls.begin(), calls.end(),
                  [](const QJsonObject& a, const QJsonObject& b) { return a["started"].toInteger() < b["started"].toInteger(); });
        for (qsizetype i = 1; i < calls.size(); ++i)
            QVERIFY2(calls[i]["started"].toInteger() >= calls[i - 1]["ended"].toInteger(), "two calls overlapped");
    }

    void texts_areFreedExactlyOnce()
    {
        SimulatedNavigator nav;
        standardNavigator(nav);
        char* text = k->listFiles(SimulatedNavigator::kStorage, kRoot);
        QVERIFY(text);
        // Cleaning up abandoned texts never takes one that was just handed out.
        k->cleanupLeakedStrings();
        // The second clean-up has already seen the text once, so now only its age protects it: it
        // is much younger than the grace period.
        k->cleanupLeakedStrings();
        // Reading the whole text touches the memory itself, so AddressSanitizer would report a
        // text that the clean-ups had freed too early.
        QVERIFY(std::strlen(text) > 2 && text[0] == '[');
        k->freeString(text);
        // Not ours, or already freed: left alone (AddressSanitizer would report a double free).
        k->freeString(text);
        k->freeString(nullptr);
        // Eight bytes hold the seven letters of "foreign" and the closing zero. The engine must
        // leave the block alone, because the test reads it and frees it afterwards.
        char* foreign = static_cast<char*>(std::malloc(8));
        std::strcpy(foreign, "foreign");
        k->freeString(foreign);
        QCOMPARE(QByteArray(foreign), QByteArray("foreign"));
        std::free(foreign);
    }

    void everyFunctionFailsCleanlyWithoutADevice()
    {
        SimulatedNavigator nav;
        nav.addFile("a.gpx", "A");
        // The device would appear on the 99th scan and the test makes only one, so the engine runs
        // with a navigator that is described but never present.
        nav.description()["appearsOnScan"] = 99;
        nav.activate();
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
        QTemporaryDir target;
        const QByteArray destination = (target.path() + "/a.gpx").toUtf8();
        // An existing file serves as the source, so the upload can't fail for want of one; the
        // missing device has to be the reason.
        const QByteArray source = (nav.storagePath() + "/a.gpx").toUtf8();
        QVERIFY(!k->listText(SimulatedNavigator::kStorage, kRoot));
        QCOMPARE(k->createFolder(SimulatedNavigator::kStorage, kRoot, "New"), 0u);
        QCOMPARE(k->deleteObject(0x100), 0);
        QCOMPARE(k->downloadFile(0x100, destination.constData(), kTask), 0);
        QCOMPARE(k->uploadFile(SimulatedNavigator::kStorage, kRoot, source.constData(), kTask), 0);
        QCOMPARE(k->refreshStorage(SimulatedNavigator::kStorage), 0);
        QCOMPARE(k->resetDeviceCache(), 0);
        // A null or malformed task id must be tolerated, as cancelTask() has no result through
        // which it could report an error.
        k->cancelTask(nullptr);
        k->cancelTask("not a uuid");
        k->cleanupLeakedStrings();
        k->cleanupDevicePool();
        QVERIFY(!QFile::exists(QString::fromUtf8(destination)));
        // Neither the folder "New" nor an uploaded copy may have reached the storage folder, even
        // though that folder exists on disk all along.
        QCOMPARE(QDir(nav.storagePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.gpx"});
        // The pool clean-up is logged even with no device present, so it is carried out and not
        // skipped.
        QCOMPARE(nav.operations("cleanupDevicePool").size(), 1);
    }
};

// The .moc include has to follow the class, because Q_OBJECT is used in a source file and the
// generated code needs the complete class definition.
WL_TEST_MAIN(tst_SimulatedEngine)
#include "tst_SimulatedEngine.moc"
