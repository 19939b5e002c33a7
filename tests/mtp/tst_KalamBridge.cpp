/*
 * Tests the bridge that sits between the app and the engine, and the loader that fills its
 * function table. The bridge tests script a FakeKalam, make a KalamBridge on its runtime, and
 * compare the outcome with the calls, log lines and freed texts the fake has noted. The loader
 * tests use a lookup function or stub libraries instead, and the case that ends the process runs
 * in a child program. The tests share a temporary root and the process-wide DOWNLOAD_DIR variable,
 * which making a bridge sets. Paths of the child program and the stub libraries come from
 * environment variables that must be set before the run.
 */
#include "mtp/KalamBridge.h"
#include "mtp/KalamLibrary.h"
#include "mtp/MTPErrors.h"
#include "platform/StrictJson.h"
#include "tests/mtp/FakeKalam.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <thread>

using namespace dravon;
using dravon::test::FakeKalam;

namespace {

// The order in which the loader must ask for symbols. The tests use a name's position as the index
// of the missing symbol, so reordering this list changes what they demand.
const QStringList symbolOrder = {
    "Kalam_Init",          "Kalam_Scan",         "Kalam_ListFiles",      "Kalam_FreeString",
    "Kalam_CreateFolder",  "Kalam_DeleteObject", "Kalam_DownloadFile",   "Kalam_CancelTask",
    "Kalam_UploadFile",    "Kalam_RefreshStorage", "Kalam_ResetDeviceCache", "Kalam_CleanupLeakedStrings",
    "Kalam_CleanupDevicePool"};

} // namespace

class KalamBridgeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;

    // Tests compare this path with DOWNLOAD_DIR as it stands, although the bridge exports a path
    // with links resolved. The two agree as long as the temporary root has no link in its path.
    QString downloadFolder() const { return QDir(m_root.path()).filePath("cache/WanderloomMTPTrips"); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Goes through a symbolic link to show that the bridge creates the folder and exports its real
    // path, not the one it was given.
    void initialisationExportsTheFolderAndInitialisesOnce()
    {
        FakeKalam fake;
        const QString real = QDir(m_root.path()).filePath("real");
        QVERIFY(QDir().mkpath(real));
        const QString link = QDir(m_root.path()).filePath("link");
        QVERIFY(QFile::link(real, link));
        const QString folder = link + "/WanderloomMTPTrips";
        // The last part is added after resolving, because canonicalPath() gives an empty string
        // for a folder that does not exist yet.
        const QString resolved = QDir(real).canonicalPath() + "/WanderloomMTPTrips";

        KalamBridge first(folder, fake.runtime());
        QVERIFY(QFileInfo(resolved).isDir());
        QCOMPARE(qgetenv("DOWNLOAD_DIR"), resolved.toUtf8());
        const QStringList expectedLog = {"[KalamBridge] setenv result: 0, DOWNLOAD_DIR=" + resolved,
                                         "[KalamBridge] getenv DOWNLOAD_DIR: " + resolved};
        QCOMPARE(fake.logLines(), expectedLog);
        QCOMPARE(fake.calls(), QStringList{"Kalam_Init"});
        QVERIFY(fake.runtime().isInitialized());
        QCOMPARE(fake.loadCount(), 1);

        // A second bridge looks the functions up again and logs again, but never re-initialises.
        fake.clearLog();
        // Shares the first bridge's runtime, which remembers that the engine is initialised. The
        // variable still moves on to the new folder.
        KalamBridge second(downloadFolder(), fake.runtime());
        QCOMPARE(qgetenv("DOWNLOAD_DIR"), downloadFolder().toUtf8());
        QCOMPARE(fake.logLines().size(), 2);
        QCOMPARE(fake.logLines().at(1), "[KalamBridge] getenv DOWNLOAD_DIR: " + downloadFolder());
        QCOMPARE(fake.count("Kalam_Init"), 1);
        QCOMPARE(fake.loadCount(), 2);
    }

    // Eight bridges are made at once on one runtime. Eight loads and a single Kalam_Init show that
    // only the initialisation is guarded to happen once, not the lookup.
    void bridgesRacingInitialiseTheEngineOnce()
    {
        FakeKalam fake;
        ::setenv("DOWNLOAD_DIR", downloadFolder().toUtf8().constData(), 1);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] { KalamBridge bridge(downloadFolder(), fake.runtime()); });
        // All threads must be joined before the checks and before the fake goes out of scope: they
        // refer to it, and destroying a joinable std::thread terminates the program.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(fake.count("Kalam_Init"), 1);
        QCOMPARE(fake.loadCount(), 8);
    }

    void loadFailureReachesTheMakerWithTheFatalText()
    {
        // This runtime has its own loader that throws, so no fake is needed and no engine function
        // is reached.
        KalamRuntime runtime([]() -> KalamAPI { throw KalamLoadError("Failed to load Kalam library: gone"); },
                             KalamRuntime::OnLoadFailure::throwError, [](const QString&) {});
        try {
            KalamBridge bridge(downloadFolder(), runtime);
            QFAIL("the bridge was made without a library");
        } catch (const KalamLoadError& error) {
            QCOMPARE(error.message(), QString("Failed to load Kalam library: gone"));
        }
        // A failed load must not leave the runtime marked as initialised.
        QVERIFY(!runtime.isInitialized());
    }

    void theAppEndsTheProcessWithTheLoadError_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // The expected text stops after the path and colon, because the reason that follows is
        // worded by the system's loader.
        QTest::newRow("no library") << "library" << "Failed to load Kalam library: /nonexistent/libdazudoda.so: ";
        QTest::newRow("no symbol") << "symbol" << "Missing Kalam symbol: Kalam_Init";
    }

    // Needs a child process, since the endProcess policy would take the test program down with it.
    void theAppEndsTheProcessWithTheLoadError()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // The probe ends without cleaning up after itself: its temporary folder is this one.
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(qEnvironmentVariable("WL_KALAM_FATAL_PROBE"), {failure});
        QVERIFY(probe.waitForFinished(30000));
        // Either a signal or a non-zero exit code will do. The probe returns 0 if its bridge gets
        // made after all, so a plain exit with 0 fails here.
        QVERIFY(probe.exitStatus() == QProcess::CrashExit || probe.exitCode() != 0);
        const QString errors = QString::fromUtf8(probe.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
    }

    void symbolsAreTakenInTableOrder_data()
    {
        QTest::addColumn<int>("missing");
        for (int i = 0; i < symbolOrder.size(); ++i)
            QTest::newRow(qPrintable(symbolOrder[i])) << i;
        // With -1 the lookup never returns null, because the index it compares starts at 0.
        QTest::newRow("none missing") << -1;
    }

    void symbolsAreTakenInTableOrder()
    {
        QFETCH(int, missing);
        QStringList asked;
        // Gives the lookup some non-null address to return. The resulting function pointers are
        // compared with null but must not be called.
        static int dummy = 0;
        auto lookup = [&](const char* symbol) -> void* {
            asked.append(QString::fromLatin1(symbol));
            // The name has just been appended, so size() - 1 is its index. With missing = 2 the
            // third name, Kalam_ListFiles, gets null.
            return asked.size() - 1 == missing ? nullptr : &dummy;
        };
        if (missing < 0) {
            const KalamAPI api = KalamLibrary::resolve(lookup);
            QVERIFY(api.kalamCleanupDevicePool != nullptr);
            QCOMPARE(asked, symbolOrder);
            return;
        }
        try {
            KalamLibrary::resolve(lookup);
            QFAIL("a missing symbol was not reported");
        } catch (const KalamLoadError& error) {
            QCOMPARE(error.message(), "Missing Kalam symbol: " + symbolOrder[missing]);
        }
        // The loader must stop at the first missing symbol: for missing = 2 exactly three names
        // have been asked for.
        QCOMPARE(asked, symbolOrder.mid(0, missing + 1));
    }

    void libraryIsLookedForBesideTheProgramThenByName()
    {
        const QStringList candidates = KalamLibrary::defaultCandidates();
        // cleanPath folds the ".." as text, so /opt/bin/../lib becomes /opt/lib whether or not the
        // folder exists.
        const QString expectedFirst =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/wanderloom/libdazudoda.so");
        QCOMPARE(candidates, (QStringList{expectedFirst, "libdazudoda.so"}));
    }

    void realLoaderReportsWhatTheLoaderSaid()
    {
        try {
            // Neither candidate exists, and the error must name the last one tried.
            KalamLibrary::load({QDir(m_root.path()).filePath("none/libdazudoda.so"), "libwanderloom-absent.so"});
            QFAIL("a missing library loaded");
        } catch (const KalamLoadError& error) {
            QVERIFY2(error.message().startsWith("Failed to load Kalam library: libwanderloom-absent.so"),
                     qPrintable(error.message()));
        }
    }

    void realLoaderOpensALibraryAndTakesItsFunctions()
    {
        const QString full = qEnvironmentVariable("WL_KALAM_STUB_FULL");
        // Catches an unset variable too, since an empty path does not exist.
        QVERIFY(QFileInfo::exists(full));
        // The first candidate is absent, so this also shows that the loader goes on to the next
        // one.
        const KalamAPI api = KalamLibrary::load({QDir(m_root.path()).filePath("none.so"), full});
        // 7 and 3 are the fixed answers of the stub library, which proves that these two entries
        // point at the right functions.
        QCOMPARE(api.kalamResetDeviceCache(), 7);
        QCOMPARE(api.kalamCreateFolder(1, 2, "x"), 3u);

        try {
            // This library opens, but its last symbol is missing, so the error is about the symbol
            // and not about loading.
            KalamLibrary::load({qEnvironmentVariable("WL_KALAM_STUB_PARTIAL")});
            QFAIL("a library without Kalam_CleanupDevicePool was accepted");
        } catch (const KalamLoadError& error) {
            QCOMPARE(error.message(), QString("Missing Kalam symbol: Kalam_CleanupDevicePool"));
        }
    }

    void scanTexts_data()
    {
        using test::deviceJson;
        using test::storageJson;
        // A separate flag is needed because a byte array column does not clearly tell a missing
        // text from an empty one, and the two have different outcomes.
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("devices"); // -1: a decoding error, -2: the failed scan
        QTest::addColumn<int>("frees");

        // The engine answers null when its scan failed: no word on what is attached.
        QTest::newRow("null") << true << QByteArray() << -2 << 0;
        // An empty text counts as an empty list, yet it was allocated and must be freed; null
        // gives an error and nothing to free.
        QTest::newRow("empty text") << false << QByteArray() << 0 << 1;
        QTest::newRow("empty array") << false << QByteArray(" [ ] ") << 0 << 1;
        QTest::newRow("device without storage") << false << "[" + deviceJson(1, "zumo") + "]" << 1 << 1;
        QTest::newRow("two devices") << false
                                     << "[" + deviceJson(1, "a", "[" + storageJson(65537, 1, 2) + "]") + ","
                                            + deviceJson(-2, "b") + "]"
                                     << 2 << 1;
        QTest::newRow("extra keys") << false << "[" + deviceJson(1, "a").replace("{\"id\"", "{\"x\":[1,{}],\"id\"") + "]"
                                    << 1 << 1;
        // The upper ends of the ranges, 2^32-1 for the storage id and 2^64-1 for the sizes, must
        // still be accepted.
        QTest::newRow("largest sizes") << false
                                       << "[" + deviceJson(1, "a", "[" + storageJson(4294967295u, 18446744073709551615ull, 18446744073709551615ull) + "]") + "]"
                                       << 1 << 1;
        QTest::newRow("malformed") << false << QByteArray("[{") << -1 << 1;
        QTest::newRow("JSON null") << false << QByteArray("null") << -1 << 1;
        QTest::newRow("object, not array") << false << deviceJson(1, "a") << -1 << 1;
        QTest::newRow("missing mtpSupport") << false
                                            << "[" + deviceJson(1, "a").replace("\"mtpSupport\"", "\"other\"") + "]"
                                            << -1 << 1;
        QTest::newRow("null name") << false << "[" + deviceJson(1, "a").replace("\"name\":\"a\"", "\"name\":null") + "]"
                                   << -1 << 1;
        QTest::newRow("id as text") << false << "[" + deviceJson(1, "a").replace("\"id\":1", "\"id\":\"1\"") + "]"
                                    << -1 << 1;
        QTest::newRow("fractional id") << false << "[" + deviceJson(1, "a").replace("\"id\":1", "\"id\":1.5") + "]"
                                       << -1 << 1;
        // The replacement is made in the storage text before it is put into the device, so the
        // device's own id of 1 stays valid and only the storage id, now 2^32, can cause the
        // refusal.
        QTest::newRow("storage id over 32 bits")
            << false << "[" + deviceJson(1, "a", "[" + storageJson(1, 1, 1).replace("\"id\":1", "\"id\":4294967296") + "]") + "]"
            << -1 << 1;
        QTest::newRow("free space over 64 bits")
            << false << "[" + deviceJson(1, "a", "[" + storageJson(1, 1, 1).replace("\"freeSpace\":1", "\"freeSpace\":18446744073709551616") + "]") + "]"
            << -1 << 1;
        QTest::newRow("negative capacity")
            << false << "[" + deviceJson(1, "a", "[" + storageJson(1, 1, 1).replace("\"maxCapacity\":1", "\"maxCapacity\":-1") + "]") + "]"
            << -1 << 1;
        // 2^63 is one more than the largest qint64.
        QTest::newRow("device id over 63 bits")
            << false << "[" + deviceJson(1, "a").replace("\"id\":1", "\"id\":9223372036854775808") + "]" << -1 << 1;
    }

    // Runs one scripted answer through scan() and then checks the memory account. The text must be
    // freed exactly once even when decoding throws, as the "malformed" row with its one free
    // demands.
    void scanTexts()
    {
        QFETCH(bool, isNull);
        QFETCH(QByteArray, text);
        QFETCH(int, devices);
        QFETCH(int, frees);
        FakeKalam fake;
        fake.scanText = isNull ? std::nullopt : std::optional<QByteArray>(text);
        KalamBridge bridge(downloadFolder(), fake.runtime());
        if (devices >= 0) {
            QCOMPARE(int(bridge.scan().size()), devices);
        } else if (devices == -2) {
            try {
                bridge.scan();
                QFAIL("a failed scan gave a list of devices");
            } catch (const MTPError& error) {
                QVERIFY(error.as<MTPError::ScanFailed>());
            }
        } else {
            QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, bridge.scan());
        }
        QCOMPARE(fake.freedCount(), frees);
        QCOMPARE(fake.outstandingTexts(), 0);
        QCOMPARE(fake.badFrees(), 0);
    }

    void scanKeepsEveryValueExactly()
    {
        FakeKalam fake;
        // The smallest qint64 is written as a subtraction because 9223372036854775808 does not fit
        // a signed literal.
        fake.scanText = "[" + test::deviceJson(-9223372036854775807LL - 1, "Z\xc3\xbcmo \xff",
                                              "[" + test::storageJson(4294967295u, 18446744073709551615ull, 9007199254740993ull) + "]")
            + "]";
        KalamBridge bridge(downloadFolder(), fake.runtime());
        const std::vector<KalamDevice> devices = bridge.scan();
        QCOMPARE(devices.size(), size_t(1));
        QCOMPARE(devices[0].id, std::numeric_limits<qint64>::min());
        // The byte 0xFF is not valid UTF-8 and becomes U+FFFD when the literal is turned into a
        // QString.
        QCOMPARE(devices[0].name, QString::fromUtf8("Z\xc3\xbcmo ") + QChar(0xFFFD));
        QCOMPARE(devices[0].storage.at(0).id, 4294967295u);
        QCOMPARE(devices[0].storage.at(0).freeSpace, 18446744073709551615ull);
        // 2^53+1 would come back as 9007199254740992 if it passed through a double.
        QCOMPARE(devices[0].storage.at(0).maxCapacity, 9007199254740993ull);
        QCOMPARE(devices[0].mtpSupport.vendorExtension, QString("microsoft.com: 1.0"));
    }

    void listingTexts_data()
    {
        using test::fileJson;
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QByteArray>("text");
        // Holds "entries" with the expected number, "disconnected", "invalidPath" or "decode"; the
        // test picks its check by this word.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("frees");

        const QByteArray entry = fileJson(17, 4294967295u, 65537, "Trip.trip", 1024, false, 1700000000);
        QTest::newRow("null") << true << QByteArray() << "disconnected" << 0;
        QTest::newRow("empty text") << false << QByteArray() << "entries 0" << 1;
        QTest::newRow("empty array") << false << QByteArray("[]") << "entries 0" << 1;
        // The second entry has an empty name and a negative time, and both are allowed.
        QTest::newRow("two entries") << false << "[" + entry + "," + fileJson(18, 1, 65537, "", 0, true, -5) + "]"
                                     << "entries 2" << 1;
        // replace() edits in place, so it works on a copy and leaves entry whole for the later
        // rows.
        QTest::newRow("extra keys") << false << "[" + QByteArray(entry).replace("{", "{\"mime\":\"x\",") + "]"
                                    << "entries 1" << 1;
        QTest::newRow("error object") << false << QByteArray("{\"error\":\"E_PATH\",\"message\":\"No such folder: \\\"x\\\"\"}")
                                      << "invalidPath" << 1;
        QTest::newRow("message without error") << false << QByteArray("{\"message\":\"m\"}") << "decode" << 1;
        // The same kind of object counts as an engine error only when the brace is the very first
        // byte. With a blank before it, it is read as a listing and refused for not being an
        // array.
        QTest::newRow("blank before the error object") << false << QByteArray(" {\"error\":\"e\",\"message\":\"m\"}")
                                                       << "decode" << 1;
        QTest::newRow("message not a text") << false << QByteArray("{\"error\":\"e\",\"message\":3}") << "decode" << 1;
        QTest::newRow("entry without modTime")
            << false << "[" + QByteArray(entry).replace(",\"modTime\":1700000000", "") + "]" << "decode" << 1;
        QTest::newRow("negative size") << false << "[" + QByteArray(entry).replace("\"size\":1024", "\"size\":-1") + "]"
                                       << "decode" << 1;
        QTest::newRow("isFolder as number")
            << false << "[" + QByteArray(entry).replace("\"isFolder\":false", "\"isFolder\":0") + "]" << "decode" << 1;
        QTest::newRow("truncated") << false << QByteArray(entry).prepend("[") << "decode" << 1;
        QTest::newRow("trailing text") << false << "[" + entry + "] x" << "decode" << 1;
    }

    void listingTexts()
    {
        QFETCH(bool, isNull);
        QFETCH(QByteArray, text);
        QFETCH(QString, outcome);
        QFETCH(int, frees);
        FakeKalam fake;
        fake.listFilesAnswer = [&](quint32, quint32) { return isNull ? std::nullopt : std::optional<QByteArray>(text); };
        KalamBridge bridge(downloadFolder(), fake.runtime());
        if (outcome.startsWith("entries")) {
            // section(' ', 1) takes what follows the blank, so "entries 2" gives 2.
            QCOMPARE(int(bridge.listFiles(65537, 4294967295u).size()), outcome.section(' ', 1).toInt());
        } else if (outcome == "disconnected") {
            try {
                bridge.listFiles(65537, 4294967295u);
                QFAIL("no error");
            } catch (const MTPError& error) {
                QVERIFY(error.as<MTPError::DeviceDisconnected>());
            }
        } else if (outcome == "invalidPath") {
            try {
                bridge.listFiles(65537, 4294967295u);
                QFAIL("no error");
            } catch (const MTPFileSystemError& error) {
                const auto* invalid = error.as<MTPFileSystemError::InvalidPath>();
                QVERIFY(invalid);
                // The engine's message supplies only the reason; the path is put together from the
                // two ids passed to listFiles.
                QCOMPARE(invalid->path, QString("storageId=65537, parentId=4294967295"));
                QCOMPARE(invalid->reason, QString("No such folder: \"x\""));
            }
        } else {
            QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, bridge.listFiles(65537, 4294967295u));
        }
        // A failed listing must not be tried again: whatever the outcome, the engine is asked
        // once.
        QCOMPARE(fake.count("Kalam_ListFiles 65537 4294967295"), 1);
        QCOMPARE(fake.freedCount(), frees);
        QCOMPARE(fake.outstandingTexts(), 0);
        QCOMPARE(fake.badFrees(), 0);
    }

    void downloadReadsTheEngineResult_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("fails");
        // The border lies between 0 and 1: a result of 1 or more is a success, and 5 is as good as
        // 1.
        QTest::newRow("-1") << -1 << true;
        QTest::newRow("0") << 0 << true;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("5") << 5 << false;
    }

    void downloadReadsTheEngineResult()
    {
        QFETCH(int, result);
        QFETCH(bool, fails);
        FakeKalam fake;
        fake.downloadResult = result;
        KalamBridge bridge(downloadFolder(), fake.runtime());
        // Making the bridge has already logged two lines. They are dropped here so that the
        // comparison below sees only those of the download.
        fake.clearLog();
        const QUuid task("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        const QString destination = QDir(downloadFolder()).filePath("a.trip");
        if (fails) {
            try {
                bridge.downloadFile(42, destination, task);
                QFAIL("no error");
            } catch (const MTPTransferError& error) {
                const auto* failed = error.as<MTPTransferError::DownloadFailed>();
                QVERIFY(failed);
                QCOMPARE(failed->objectId, 42u);
                QCOMPARE(failed->reason, QString("Download failed"));
            }
        } else {
            bridge.downloadFile(42, destination, task);
        }
        // The engine gets the task id in capitals and without braces, unlike QUuid's default text.
        // Cancelling must use the same form for the two ids to match.
        QCOMPARE(fake.calls().last(), "Kalam_DownloadFile 42 " + destination + " E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        QCOMPARE(fake.logLines(), (QStringList{"[KalamBridge] downloadFile - DOWNLOAD_DIR: " + downloadFolder(),
                                               "[KalamBridge] downloadFile - destinationPath: " + destination}));
    }

    // Making a bridge sets the variable, so it has to be removed after construction for the
    // download to find it missing. The download still goes ahead and only the log tells.
    void downloadSaysWhenTheFolderIsNotExported()
    {
        FakeKalam fake;
        KalamBridge bridge(downloadFolder(), fake.runtime());
        ::unsetenv("DOWNLOAD_DIR");
        fake.clearLog();
        bridge.downloadFile(1, "/x", QUuid::createUuid());
        QCOMPARE(fake.logLines().first(), QString("[KalamBridge] downloadFile - DOWNLOAD_DIR: NOT SET!"));
        // Built from lower-case text, the id must still reach the engine in capitals.
        bridge.cancelTask(QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
        QCOMPARE(fake.calls().last(), QString("Kalam_CancelTask E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    }
};

WL_TEST_MAIN(KalamBridgeTest)
#include "tst_KalamBridge.moc"
