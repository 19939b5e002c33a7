/*
 * Checks how a navigator is recognised from its description file, working inwards from plain
 * functions to whole devices. The parser tests hand XML bytes straight to the parser, the volume
 * tests lay out folders on disk, and the MTP tests put files on a simulated navigator, scan for it
 * and connect a session before asking for its identity. Failures are compared by their kind, and a
 * stepping clock makes a fresh reading distinguishable from a cached one. Tests that download also
 * check that the service's temporary folder holds no file afterwards.
 */
#include "device/DeviceIdentityError.h"
#include "device/DeviceIdentityService.h"
#include "device/GarminDeviceXMLParser.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/support/XmlFlood.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace wl;
using wl::test::awaitTask;
using wl::test::SimulatedNavigator;
using Kind = DeviceIdentityError::Kind;

// QTest::addColumn and QFETCH carry values in QVariant, so each type used as a data column that Qt
// does not know itself has to be declared here.
Q_DECLARE_METATYPE(wl::GarminDeviceType)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<wl::DeviceIdentityError::Kind>)

namespace {

// A fixed time in UTC keeps the expected lastSeen independent of the machine's clock and time
// zone.
const QDateTime kStart = QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);

// Values are inserted without XML escaping, so callers must not pass characters such as & or <.
// The three-argument arg() replaces all places in one pass, so a value containing %3 would stay as
// it is.
QByteArray deviceXml(const QString& id, const QString& model, const QString& part = QStringLiteral("006-B3690-00"))
{
    return QStringLiteral("<Device><Model><PartNumber>%1</PartNumber><Description>%2</Description></Model>"
                          "<Id>%3</Id></Device>")
        .arg(part, model, id)
        .toUtf8();
}

// Runs the task to its end and drops its result, so std::nullopt means success. Only
// DeviceIdentityError is turned into a value; another exception passes through and fails the test
// instead of being mistaken for an expected kind.
template <typename T> std::optional<Kind> identityFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const DeviceIdentityError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Every regular file below a folder, for checking that nothing is left behind.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are included so that a temporary file with a leading dot counts as left behind
    // too. A folder that does not exist gives an empty list, so a test also passes if the service
    // never created it.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

// One temporary directory serves the whole run, so tests that need separate content use separate
// folder names below it, while the time is set back for every test function and data row.
class DeviceIdentityServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QDateTime m_now;

    // Each call moves m_now on by 60 seconds before returning it: after init() the first answer is
    // 08:01, the second 08:02. Two readings therefore never share a lastSeen. The lambda holds
    // this, so a service must not outlive the test object.
    DeviceIdentityService::Clock clock()
    {
        return [this] {
            m_now = m_now.addSecs(60);
            return m_now;
        };
    }

    // Kept apart from the "downloads" folder given to sessions and monitors, so whatever is found
    // here was put there through the service's own file manager.
    QString tempFolder() const { return m_dir.filePath(QStringLiteral("transfer")); }

    // Every call builds a new service with its own file manager, but all of them use the same
    // temporary folder and advance the same m_now. A test about caching has to keep one service
    // for all its calls.
    std::unique_ptr<DeviceIdentityService> makeService()
    {
        return std::make_unique<DeviceIdentityService>(
            std::make_shared<dravon::MTPTemporaryFileManager>(tempFolder()), clock());
    }

    // Returns the path of a freshly built volume that holds at most one file. An empty
    // relativeFile gives an empty volume, and bytes are then ignored.
    QString makeVolume(const QString& name, const QString& relativeFile, const QByteArray& bytes)
    {
        const QString root = m_dir.filePath(name);
        // Data rows reuse the same name. Without the removal, Garmin/GarminDevice.xml from the
        // "usual place" row would still be there for the "no file" row.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        if (!relativeFile.isEmpty()) {
            // Creates the parent folders first: for Garmin/GarminDevice.xml/inner.txt this makes
            // GarminDevice.xml itself a folder, which one of the rows relies on.
            QDir().mkpath(QFileInfo(root + u'/' + relativeFile).path());
            test::writeFile(root + u'/' + relativeFile, bytes);
        }
        return root;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls this before every data row as well as every test function, so the clock starts
    // again at 08:00 each time.
    void init() { m_now = kStart; }

    // The rows fix the order of precedence: an XT3 part number or an XT3 in the text comes first,
    // then XT2, then plain XT, and everything unknown falls back to zumoXT2.
    void modelDecisionTable_data()
    {
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<std::optional<QString>>("partNumber");
        QTest::addColumn<GarminDeviceType>("expected");
        using O = std::optional<QString>;
        const O none;
        QTest::newRow("xt3 text") << O("zumo XT3") << none << GarminDeviceType::zumoXT3;
        // The part number outranks the text: "zumo XT" alone would give zumoXT, as the "plain xt"
        // row shows.
        QTest::newRow("xt3 part number exact") << O("zumo XT") << O("006-B4782-00") << GarminDeviceType::zumoXT3;
        // The ending -07 differs from -00 and still matches, so the part number is compared by its
        // beginning.
        QTest::newRow("xt3 part number prefix") << none << O("006-B4782-07") << GarminDeviceType::zumoXT3;
        // Part numbers are case-sensitive, unlike the model text. The small b prevents the XT3
        // match, and without a text the fallback zumoXT2 is left.
        QTest::newRow("part number compared exactly") << none << O("006-b4782-00") << GarminDeviceType::zumoXT2;
        QTest::newRow("XT2 in capitals") << O("ZUMO XT2") << none << GarminDeviceType::zumoXT2;
        // The text also contains "xt", so the XT2 spellings have to be tried before plain XT or
        // this row would give zumoXT.
        QTest::newRow("xt 2 with a space") << O("zumo xt 2") << none << GarminDeviceType::zumoXT2;
        QTest::newRow("plain xt") << O("zumo XT") << O("006-B3690-00") << GarminDeviceType::zumoXT;
        QTest::newRow("xt3 wins over xt2") << O("XT2/XT3") << none << GarminDeviceType::zumoXT3;
        // An unknown model is not an error; it gets the same type as a device that states nothing.
        QTest::newRow("other model") << O("Montana 700") << O("010-02296-00") << GarminDeviceType::zumoXT2;
        QTest::newRow("nothing at all") << none << none << GarminDeviceType::zumoXT2;
    }

    void modelDecisionTable()
    {
        QFETCH(std::optional<QString>, model);
        QFETCH(std::optional<QString>, partNumber);
        QFETCH(GarminDeviceType, expected);
        QCOMPARE(GarminDeviceXMLParser::detectDeviceType(model, partNumber), expected);
    }

    // For rows with an expected error the columns after it are mere fillers, since parsing() does
    // not compare them once the parser has thrown.
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<std::optional<Kind>>("error");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<GarminDeviceType>("type");
        using O = std::optional<QString>;
        const std::optional<Kind> ok;

        QTest::newRow("checked-in file") << test::readFile(
            test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml")))
                                         << ok << "3400000001"
                                         << "zumo XT2" << O("zumo XT2") << GarminDeviceType::zumoXT2;
        QTest::newRow("device description names it") << QByteArray(
            "<Device><Description>My bike</Description><Model><Description>zumo XT</Description>"
            "</Model><Id>77</Id></Device>") << ok << "77"
                                                     << "My bike" << O("zumo XT") << GarminDeviceType::zumoXT;
        // An empty element differs from an absent one: the display name becomes "" and does not
        // fall back to the model's "zumo XT".
        QTest::newRow("empty device description is kept")
            << QByteArray("<Device><Description/><Model><Description>zumo XT</Description></Model><Id>77</Id></Device>")
            << ok << "77"
            << "" << O("zumo XT") << GarminDeviceType::zumoXT;
        // Shows the end of the fallback for the display name: the device's description, then the
        // model's description, then "Garmin Device". The model itself stays unset instead of
        // taking over that last text.
        QTest::newRow("no descriptions at all") << QByteArray("<Device><Id>5</Id></Device>") << ok << "5"
                                                << "Garmin Device" << O() << GarminDeviceType::zumoXT2;
        // Only an Id directly below Device counts. The Model has one here, yet the result is
        // missingDeviceId, so the parser must keep track of the element's parent.
        QTest::newRow("id inside model does not count")
            << QByteArray("<Device><Model><Id>9</Id><Description>zumo XT3</Description></Model></Device>")
            << std::optional<Kind>(Kind::missingDeviceId) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        // White space around the value is not an id, so an Id of blanks and a line break is
        // treated like no Id at all.
        QTest::newRow("empty id counts as missing")
            << QByteArray("<Device><Id> \n </Id></Device>") << std::optional<Kind>(Kind::missingDeviceId) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        QTest::newRow("id outside device")
            << QByteArray("<Root><Id>5</Id></Root>") << std::optional<Kind>(Kind::missingDeviceId) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        QTest::newRow("the last id wins") << QByteArray("<Device><Id>1</Id><Id>2</Id></Device>") << ok << "2"
                                          << "Garmin Device" << O() << GarminDeviceType::zumoXT2;
        // XML names are case-sensitive, so device and id are unknown elements. The document is
        // well-formed, which is why the error is missingDeviceId and not parseError.
        QTest::newRow("names compared as written")
            << QByteArray("<device><id>1</id></device>") << std::optional<Kind>(Kind::missingDeviceId) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        QTest::newRow("part number decides")
            << QByteArray("<Device><Model><PartNumber>006-B4782-00</PartNumber><Description>zumo XT</Description>"
                          "</Model><Id>3</Id></Device>")
            << ok << "3"
            << "zumo XT" << O("zumo XT") << GarminDeviceType::zumoXT3;
        // The Id has already been read when the input ends, but a document that is not well-formed
        // must not yield an identity from its readable part.
        QTest::newRow("unclosed element")
            << QByteArray("<Device><Id>1</Id>") << std::optional<Kind>(Kind::parseError) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        // The length is passed explicitly because the data begins with a zero byte; without it
        // QByteArray would stop there and the row would repeat the empty file.
        QTest::newRow("not xml") << QByteArray("\x00\x01garbage", 9) << std::optional<Kind>(Kind::parseError) << ""
                                 << "" << O() << GarminDeviceType::zumoXT2;
        QTest::newRow("empty file") << QByteArray() << std::optional<Kind>(Kind::parseError) << ""
                                    << "" << O() << GarminDeviceType::zumoXT2;
        // The entity is declared nowhere, so the document has to be rejected rather than give an
        // id with the reference left out.
        QTest::newRow("undeclared entity")
            << QByteArray("<Device><Id>&boom;</Id></Device>") << std::optional<Kind>(Kind::parseError) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
        // Large numbers of attributes on Device and Model are legal XML and must not disturb the
        // elements that follow, so the identity is still complete.
        QTest::newRow("thousands of attributes are passed over")
            << QByteArray("<Device") + test::attributeFlood(40'000) + "><Model" + test::attributeFlood(40'000)
                + "><Description>zumo XT</Description></Model><Id>8</Id></Device>"
            << ok << "8"
            << "zumo XT" << O("zumo XT") << GarminDeviceType::zumoXT;
        // XML forbids the same attribute twice on one element. The repeated a3 comes after the
        // whole flood, so the check for duplicates must still work at that size.
        QTest::newRow("duplicate attribute far into a flood")
            << QByteArray("<Device") + test::attributeFlood(40'000) + " a3=\"x\"><Id>8</Id></Device>"
            << std::optional<Kind>(Kind::parseError) << ""
            << "" << O() << GarminDeviceType::zumoXT2;
    }

    void parsing()
    {
        QFETCH(QByteArray, xml);
        QFETCH(std::optional<Kind>, error);
        QFETCH(QString, deviceId);
        QFETCH(QString, displayName);
        QFETCH(std::optional<QString>, model);
        QFETCH(GarminDeviceType, type);

        GarminDeviceXMLParser parser;
        try {
            // The time is handed in by the caller, so lastSeen can be compared for equality below
            // without the stepping clock.
            const GarminDeviceIdentity identity = parser.parse(xml, kStart);
            QVERIFY2(!error, "the parse should have failed");
            QCOMPARE(identity.deviceId, deviceId);
            QCOMPARE(identity.displayName, displayName);
            QCOMPARE(identity.model, model);
            QCOMPARE(identity.detectedType, type);
            QCOMPARE(identity.lastSeen, kStart);
        } catch (const DeviceIdentityError& thrown) {
            // If no error was expected, the thrown description becomes the failure message, which
            // shows why a good document was rejected. The check also has to come before *error is
            // read.
            QVERIFY2(error, qPrintable(thrown.description()));
            QCOMPARE(thrown.kind(), *error);
            // Parse errors carry a detail from the parser. Its wording is not fixed here, but it
            // must not be empty and must appear in the description after the constant text.
            if (*error == Kind::parseError) {
                QVERIFY(!thrown.detail().isEmpty());
                QCOMPARE(
                    thrown.description(), QStringLiteral("Failed to parse device information: ") + thrown.detail());
            }
        }
    }

    // Spelling in capitals or small letters does not matter for file and folder, but the place
    // does: directly in the Garmin folder or directly in the volume root.
    void volumeTrees_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("found");
        QTest::newRow("usual place") << "Garmin/GarminDevice.xml" << true;
        QTest::newRow("lower-case file") << "Garmin/garmindevice.xml" << true;
        QTest::newRow("mixed-case file") << "Garmin/GarMinDevice.Xml" << true;
        QTest::newRow("upper-case folder and file") << "GARMIN/GARMINDEVICE.XML" << true;
        QTest::newRow("volume root only") << "GarminDevice.xml" << true;
        QTest::newRow("mixed case at the root") << "garminDEVICE.xml" << true;
        // The path has a further part, so GarminDevice.xml is created as a folder. A matching name
        // alone is not enough; it must belong to a file.
        QTest::newRow("a folder bearing the name") << "Garmin/GarminDevice.xml/inner.txt" << false;
        QTest::newRow("somewhere else") << "Garmin/Other/GarminDevice.xml" << false;
        QTest::newRow("no file") << "" << false;
    }

    void volumeTrees()
    {
        QFETCH(QString, file);
        QFETCH(bool, found);
        const QString volume
            = makeVolume(QStringLiteral("volume"), file, deviceXml(QStringLiteral("42"), QStringLiteral("zumo XT3")));
        auto service = makeService();
        // This call settles success or failure and discards the identity, so a found file is
        // identified a second time below to look at its values.
        const std::optional<Kind> failure = identityFailure(service->identifyVolume(volume));
        if (found) {
            QVERIFY(!failure);
            const GarminDeviceIdentity identity = awaitTask(service->identifyVolume(volume));
            QCOMPARE(identity.deviceId, QStringLiteral("42"));
            QCOMPARE(identity.detectedType, GarminDeviceType::zumoXT3);
        } else {
            QCOMPARE(failure, std::optional<Kind>(Kind::xmlNotFound));
        }
    }

    void volumeWithMalformedFileFailsAndIsNotCached()
    {
        const QString volume
            = makeVolume(QStringLiteral("broken"), QStringLiteral("Garmin/GarminDevice.xml"), "<Device><Id>1");
        auto service = makeService();
        // A failed reading must not be kept. The same service is asked about the same path after
        // the file is repaired, and a remembered failure would make the second call fail again.
        QCOMPARE(identityFailure(service->identifyVolume(volume)), std::optional<Kind>(Kind::parseError));
        test::writeFile(volume + QStringLiteral("/Garmin/GarminDevice.xml"), deviceXml("1", "zumo XT"));
        QCOMPARE(awaitTask(service->identifyVolume(volume)).deviceId, QStringLiteral("1"));
    }

    void volumeCacheFollowsTheNavigator()
    {
        const QString volume = makeVolume(QStringLiteral("cached"), QStringLiteral("Garmin/GarminDevice.xml"),
            deviceXml(QStringLiteral("111"), QStringLiteral("zumo XT")));
        auto service = makeService();
        const GarminDeviceIdentity first = awaitTask(service->identifyVolume(volume));
        // Equality covers lastSeen, so this holds only for a cached answer: a second use of the
        // clock would be at least 60 seconds later.
        const GarminDeviceIdentity again = awaitTask(service->identifyVolume(volume));
        QCOMPARE(again, first); // the first reading's lastSeen, not a new one

        // Another navigator mounted at the same path is not taken for the first.
        test::writeFile(volume + QStringLiteral("/Garmin/GarminDevice.xml"),
            deviceXml(QStringLiteral("222"), QStringLiteral("zumo XT3")));
        // The path and the service are unchanged and only the file differs, so a cache keyed by
        // the path alone would still answer 111 here.
        const GarminDeviceIdentity other = awaitTask(service->identifyVolume(volume));
        QCOMPARE(other.deviceId, QStringLiteral("222"));
        QCOMPARE(other.detectedType, GarminDeviceType::zumoXT3);
        QVERIFY(other.lastSeen > first.lastSeen);
    }

    // A description that is no regular file of the volume is refused unopened, with the
    // reason: a link leading out of the volume is never followed, not even to a description.
    void volumeDescriptionsThatAreNoFileAreRefused_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder);
    }
    void volumeDescriptionsThatAreNoFileAreRefused()
    {
        QFETCH(test::HostileEntry, entry);
        const QString volume = makeVolume(QStringLiteral("hostile"), QString(), {});
        // The volume was made empty, so the Garmin folder is created by hand and the entry placed
        // in it takes the description's name.
        QVERIFY(QDir(volume).mkdir(QStringLiteral("Garmin")));
        const QString file = volume + QStringLiteral("/Garmin/GarminDevice.xml");
        WL_MAKE_HOSTILE_ENTRY(entry, file, deviceXml(QStringLiteral("7"), QStringLiteral("zumo XT")));
        // The watch is set up before the service runs so that an opening during the call is
        // noticed. It can be null, which the last check allows for.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, file);
        auto service = makeService();
        QString failure;
        // Any std::exception is accepted, because what matters here is the reason in its text. It
        // is compared by its ending, which leaves room for words put in front of it.
        try {
            awaitTask(service->identifyVolume(volume));
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        // A folder under the description's name is no description at all.
        const QString expected = entry == test::HostileEntry::folder
            ? DeviceIdentityError(Kind::xmlNotFound).description()
            : test::hostileEntryReason(entry, volume);
        QVERIFY2(failure.endsWith(expected), qPrintable(failure));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void oversizedFileIsRefused()
    {
        QByteArray big = deviceXml("1", "zumo XT");
        // White space after the root element is well-formed XML, so the content itself is fine.
        // The spaces alone already reach maxDescriptionSize, and with the XML in front the file is
        // larger than that by the length of the XML.
        big.append(QByteArray(DeviceIdentityService::maxDescriptionSize, ' '));
        const QString volume = makeVolume(QStringLiteral("big"), QStringLiteral("Garmin/GarminDevice.xml"), big);
        auto service = makeService();
        QCOMPARE(identityFailure(service->identifyVolume(volume)), std::optional<Kind>(Kind::parseError));
    }

    // The two kinds of failure tell how far the search came: garminFolderNotFound when the folder
    // is missing, xmlNotFound when the folder is there but has no such file.
    void mtpIdentification_data()
    {
        QTest::addColumn<QString>("garminFolder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("fileIsFolder");
        QTest::addColumn<std::optional<Kind>>("error");
        const std::optional<Kind> ok;
        QTest::newRow("usual names") << "Garmin"
                                     << "GarminDevice.xml" << false << ok;
        QTest::newRow("upper-case names") << "GARMIN"
                                          << "GARMINDEVICE.XML" << false << ok;
        QTest::newRow("a folder bearing the file's name")
            << "Garmin"
            << "GarminDevice.xml" << true << std::optional<Kind>(Kind::xmlNotFound);
        QTest::newRow("no description file") << "Garmin"
                                             << "" << false << std::optional<Kind>(Kind::xmlNotFound);
        QTest::newRow("no Garmin folder") << ""
                                          << "" << false << std::optional<Kind>(Kind::garminFolderNotFound);
    }

    void mtpIdentification()
    {
        QFETCH(QString, garminFolder);
        QFETCH(QString, file);
        QFETCH(bool, fileIsFolder);
        QFETCH(std::optional<Kind>, error);

        SimulatedNavigator navigator;
        // A file named like the Garmin folder must not be taken for it.
        navigator.addFile(QStringLiteral("garmin"), "not a folder");
        if (!garminFolder.isEmpty()) {
            navigator.addFolder(garminFolder);
            if (fileIsFolder)
                navigator.addFolder(garminFolder + u'/' + file);
            else if (!file.isEmpty())
                navigator.addFile(
                    garminFolder + u'/' + file, deviceXml(QStringLiteral("3400000001"), QStringLiteral("zumo XT2")));
        }
        navigator.activate();

        // The session and the monitor get their own download folder, so nothing they store there
        // can appear in the later check of tempFolder().
        auto session = std::make_shared<dravon::MTPSession>(m_dir.filePath(QStringLiteral("downloads")), nullptr);
        auto monitor = dravon::MTPDeviceMonitor::create(m_dir.filePath(QStringLiteral("downloads")));
        const auto devices = awaitTask(monitor->scanOnce());
        QCOMPARE(devices.size(), size_t(1));
        // The device must come from a scan and the session must be connected to it before the
        // service can read files through it.
        awaitTask(session->connect(devices.front()));

        auto service = makeService();
        const std::optional<Kind> failure = identityFailure(service->identifyMTPDevice(devices.front(), session));
        QCOMPARE(failure, error);
        if (!error) {
            const GarminDeviceIdentity identity = awaitTask(service->identifyMTPDevice(devices.front(), session));
            QCOMPARE(identity.deviceId, QStringLiteral("3400000001"));
            QCOMPARE(identity.detectedType, GarminDeviceType::zumoXT2);
        }
        // Checked for every row, whether the identification succeeded or failed.
        QCOMPARE(filesBelow(tempFolder()), QStringList());
        awaitTask(session->disconnect());
    }

    void mtpSearchesOnlyTheFirstStorageAndCachesBySerial()
    {
        SimulatedNavigator navigator;
        // toArray() returns a copy, so the extended list has to be written back into the
        // description to take effect.
        QJsonArray storages = navigator.description()["storages"].toArray();
        storages.append(SimulatedNavigator::storage(131073, QStringLiteral("SD Card"), QStringLiteral("card")));
        navigator.description()["storages"] = storages;
        QDir(navigator.root()).mkpath(QStringLiteral("card"));
        // The description exists on the second storage only. The first has no Garmin folder, so
        // the search must end with garminFolderNotFound instead of moving on to the card.
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), deviceXml("card", "zumo XT"), 1700000000,
            QStringLiteral("card"));
        navigator.activate();

        auto session = std::make_shared<dravon::MTPSession>(m_dir.filePath(QStringLiteral("downloads")), nullptr);
        auto monitor = dravon::MTPDeviceMonitor::create(m_dir.filePath(QStringLiteral("downloads")));
        auto devices = awaitTask(monitor->scanOnce());
        QCOMPARE(devices.size(), size_t(1));
        awaitTask(session->connect(devices.front()));
        auto service = makeService();
        QCOMPARE(identityFailure(service->identifyMTPDevice(devices.front(), session)),
            std::optional<Kind>(Kind::garminFolderNotFound));

        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), deviceXml("internal", "zumo XT"));
        // The session is connected anew after the file was added to the first storage. The same
        // service now succeeds, so its earlier failure was not cached.
        awaitTask(session->disconnect());
        awaitTask(session->connect(devices.front()));
        const GarminDeviceIdentity first = awaitTask(service->identifyMTPDevice(devices.front(), session));
        QCOMPARE(first.deviceId, QStringLiteral("internal"));
        // Taken after the first successful reading as the base for counting: the cached answer
        // must leave it unchanged, and the two readings without a serial number must raise it by
        // two.
        const qsizetype downloads = navigator.operations(QStringLiteral("download")).size();

        // The same serial number is answered from the cache, without touching the device.
        const GarminDeviceIdentity again = awaitTask(service->identifyMTPDevice(devices.front(), session));
        QCOMPARE(again, first);
        QCOMPARE(navigator.operations(QStringLiteral("download")).size(), downloads);

        // A device without a serial number is read every time.
        dravon::MTPDevice anonymous(devices.front().id(), devices.front().deviceIndex(), devices.front().name(),
            devices.front().manufacturer(), devices.front().model(), QString(), std::nullopt,
            devices.front().storageInfo(), std::nullopt, true);
        // The copy keeps the id and the device index of the device already cached, so neither of
        // them may serve as a key in place of the serial number.
        awaitTask(service->identifyMTPDevice(anonymous, session));
        awaitTask(service->identifyMTPDevice(anonymous, session));
        QCOMPARE(navigator.operations(QStringLiteral("download")).size(), downloads + 2);
        QCOMPARE(filesBelow(tempFolder()), QStringList());
        awaitTask(session->disconnect());
    }

    void mtpFailuresLeaveNoTemporaryFile()
    {
        SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), deviceXml("1", "zumo XT"));
        // Makes the download of this file fail while the scan, the connection and the search for
        // the file still work, so the error arises in the middle of the service's work.
        navigator.description()["faults"] = QJsonObject { { "downloadFails", QJsonArray { "GarminDevice.xml" } } };
        navigator.activate();

        auto session = std::make_shared<dravon::MTPSession>(m_dir.filePath(QStringLiteral("downloads")), nullptr);
        auto monitor = dravon::MTPDeviceMonitor::create(m_dir.filePath(QStringLiteral("downloads")));
        auto devices = awaitTask(monitor->scanOnce());
        awaitTask(session->connect(devices.front()));
        auto service = makeService();
        bool threw = false;
        // The more specific handler has to come first; behind the one for std::exception it would
        // never be reached, and a wrapped error would pass unnoticed.
        try {
            awaitTask(service->identifyMTPDevice(devices.front(), session));
        } catch (const DeviceIdentityError&) {
            QFAIL("a failed download is passed on as Dravon's error");
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(filesBelow(tempFolder()), QStringList());

        // A malformed file is removed as well once parsed.
        navigator.setFaults(QJsonObject {});
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), "<Device>");
        // A parse error shows that the download itself worked this time, so there was a file to
        // remove. It also shows that the failed attempt before did not block the next one.
        QCOMPARE(identityFailure(service->identifyMTPDevice(devices.front(), session)),
            std::optional<Kind>(Kind::parseError));
        QCOMPARE(filesBelow(tempFolder()), QStringList());
        awaitTask(session->disconnect());
    }

    void deviceWithoutStorage()
    {
        // The empty list of storages is what counts here; name, model and serial number are given,
        // so nothing else is missing.
        dravon::MTPDevice device(QUuid::createUuid(), 0, QStringLiteral("zumo"), QStringLiteral("Garmin"),
            QStringLiteral("zumo XT"), QStringLiteral("1"), std::nullopt, {}, std::nullopt, true);
        // This session is never connected, so the answer has to come from the device's own list of
        // storages before any file is asked for.
        auto session = std::make_shared<dravon::MTPSession>(m_dir.filePath(QStringLiteral("downloads")), nullptr);
        auto service = makeService();
        QCOMPARE(identityFailure(service->identifyMTPDevice(device, session)), std::optional<Kind>(Kind::noStorage));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
WL_TEST_MAIN(DeviceIdentityServiceTest)
#include "tst_DeviceIdentityService.moc"
