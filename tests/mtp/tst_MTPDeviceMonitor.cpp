/*
 * Drives MTPDeviceMonitor over a FakeKalam, from single scans to the polling stream, and checks
 * that MTPClient forwards to its monitor. A scan decodes the engine's text into MTPDevice records
 * and then cleans up; a stream repeats this at an interval and delivers lists through next(). Bad
 * text makes a single scan throw, whereas a stream delivers an empty list and polls on. Starting a
 * new stream or calling stopScanning() ends the current one, and the tests then read until next()
 * returns no value, because lists may still be waiting.
 */
#include "mtp/MTPClient.h"
#include "mtp/MTPDeviceMonitor.h"
#include "platform/StrictJson.h"
#include "tests/support/AwaitTask.h"
#include "tests/mtp/FakeKalam.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace dravon;
using dravon::test::FakeKalam;


class MTPDeviceMonitorTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString folder() const { return m_root.path() + "/dl"; }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void scanWithoutDevicesStillCleansUp()
    {
        FakeKalam fake;
        auto monitor = MTPDeviceMonitor::create(folder(), fake.runtime());
        fake.clearCalls();
        QVERIFY(wl::test::awaitTask(monitor->scanOnce()).empty());
        // The scan text is freed first, then leaked strings, then the device pool. An empty result
        // must not skip any of these steps.
        QCOMPARE(fake.calls(), (QStringList{"Kalam_Scan", "Kalam_FreeString", "Kalam_CleanupLeakedStrings",
                                            "Kalam_CleanupDevicePool"}));
    }

    void deviceIdentityLastsForTheMonitor()
    {
        FakeKalam fake;
        fake.scanText = "[" + test::deviceJson(5, "zumo", "[" + test::storageJson(65537, 1, 2) + "]") + "]";
        auto monitor = MTPDeviceMonitor::create(folder(), fake.runtime());
        const std::vector<MTPDevice> first = wl::test::awaitTask(monitor->scanOnce());
        const std::vector<MTPDevice> second = wl::test::awaitTask(monitor->scanOnce());
        QCOMPARE(first.size(), size_t(1));
        const MTPDevice& d = first[0];
        // The device id survives a rescan, so callers can recognise the same device. Storage and
        // support ids are new after each of these scans and cannot serve as keys across them.
        QCOMPARE(d.id(), second[0].id());
        QVERIFY(d.storageInfo()[0].id() != second[0].storageInfo()[0].id());
        QVERIFY(d.mtpSupportInfo()->id() != second[0].mtpSupportInfo()->id());
        // The engine's own number, 5, is kept as deviceIndex, apart from the generated id.
        QCOMPARE(d.deviceIndex(), 5);
        QCOMPARE(d.serialNumber(), QString("SN5"));
        QVERIFY(d.isConnected());
        QVERIFY(!d.batteryLevel());
        QCOMPARE(d.mtpSupportInfo()->deviceVersion(), QString("2.3"));
        QCOMPARE(d.storageInfo()[0].storageId(), 65537u);

        // The second monitor reads the same scan text but assigns its own id, so device ids must
        // not be compared between monitors.
        auto other = MTPDeviceMonitor::create(folder(), fake.runtime());
        QVERIFY(wl::test::awaitTask(other->scanOnce())[0].id() != d.id());
    }

    // The engine's USB vendor id tells navigators from other MTP devices; an engine that does
    // not send it leaves it unknown.
    void vendorIdReachesTheDevice_data()
    {
        QTest::addColumn<QByteArray>("vendorKey"); // inserted before "mtpSupport"
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<std::optional<quint16>>("vendorId");
        QTest::addColumn<bool>("garmin");
        // JSON carries the id in decimal: 2334 is 9 * 256 + 30, or 0x091E, the value expected to
        // count as Garmin.
        QTest::newRow("navigator") << QByteArray("\"vendorId\":2334,") << true << std::optional<quint16>(0x091E)
                                   << true;
        QTest::newRow("phone") << QByteArray("\"vendorId\":1256,") << true << std::optional<quint16>(0x04E8) << false;
        QTest::newRow("largest") << QByteArray("\"vendorId\":65535,") << true << std::optional<quint16>(0xFFFF)
                                 << false;
        QTest::newRow("absent") << QByteArray() << true << std::optional<quint16>() << false;
        // An explicit null means the same as a missing key: the id is unknown and the device still
        // decodes.
        QTest::newRow("null") << QByteArray("\"vendorId\":null,") << true << std::optional<quint16>() << false;
        // 65536 is one above the 16-bit range. It must fail, because narrowing it would silently
        // give 0.
        QTest::newRow("over 16 bits") << QByteArray("\"vendorId\":65536,") << false << std::optional<quint16>()
                                      << false;
        QTest::newRow("negative") << QByteArray("\"vendorId\":-1,") << false << std::optional<quint16>() << false;
        // A string is refused even when its characters form a valid hexadecimal id.
        QTest::newRow("text") << QByteArray("\"vendorId\":\"091E\",") << false << std::optional<quint16>() << false;
    }

    void vendorIdReachesTheDevice()
    {
        QFETCH(QByteArray, vendorKey);
        QFETCH(bool, decodes);
        QFETCH(std::optional<quint16>, vendorId);
        QFETCH(bool, garmin);
        FakeKalam fake;
        // The key is spliced in front of "mtpSupport". For the absent row vendorKey is empty, so
        // the replacement leaves the text as it was.
        fake.scanText = "[" + test::deviceJson(5, "zumo").replace("\"mtpSupport\"", vendorKey + "\"mtpSupport\"") + "]";
        auto monitor = MTPDeviceMonitor::create(folder(), fake.runtime());
        // The exception comes out of scanOnce() itself, so one bad vendor id costs the whole
        // device list, not just that device.
        if (!decodes) {
            QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, wl::test::awaitTask(monitor->scanOnce()));
            return;
        }
        const std::vector<MTPDevice> devices = wl::test::awaitTask(monitor->scanOnce());
        QCOMPARE(devices.size(), size_t(1));
        QCOMPARE(devices[0].vendorId(), vendorId);
        QCOMPARE(devices[0].isGarminVendor(), garmin);
    }

    void failedScanChangesNothing()
    {
        FakeKalam fake;
        fake.scanText = QByteArray("[{]");
        auto monitor = MTPDeviceMonitor::create(folder(), fake.runtime());
        fake.clearCalls();
        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, wl::test::awaitTask(monitor->scanOnce()));
        // When decoding fails, neither cleanup call is made, in contrast to a valid scan that
        // finds no devices.
        QCOMPARE(fake.count("Kalam_Cleanup"), 0);
    }

    void pollingStreamStartsRestartsAndStops()
    {
        FakeKalam fake;
        fake.scanText = "[" + test::deviceJson(1, "a") + "]";
        auto monitor = MTPDeviceMonitor::create(folder(), fake.runtime());
        // 0.02 s is 20 ms, above the 10 ms minimum that the interval test expects, so polling is
        // quick but not clamped.
        const auto first = wl::test::awaitTask(monitor->deviceStream(0.02));
        QCOMPARE(wl::test::awaitTask(first->next())->size(), size_t(1));

        // A failing scan reaches the consumer as an empty list, and polling goes on.
        fake.scanText = QByteArray("not json");
        std::optional<std::vector<MTPDevice>> list = wl::test::awaitTask(first->next());
        // Lists from scans made before the text changed may arrive first, so reading goes on until
        // an empty one comes. A missing value would mean that the stream had ended, and the check
        // below rejects that.
        while (list && !list->empty())
            list = wl::test::awaitTask(first->next());
        QVERIFY(list && list->empty());
        fake.scanText = "[" + test::deviceJson(1, "a") + "]";

        // A new stream ends the first one; the new one keeps its own loop.
        const auto second = wl::test::awaitTask(monitor->deviceStream(0.02));
        // An empty list still counts as a value here; the loop stops when next() returns an empty
        // optional, which marks the end of the stream.
        while (wl::test::awaitTask(first->next())) {
        }
        QVERIFY(first->isFinished());
        // Several lists are needed: a single one might have been ready before the first stream's
        // end could disturb the second loop.
        for (int i = 0; i < 3; ++i)
            QVERIFY(wl::test::awaitTask(second->next()).has_value());
        QVERIFY(!second->isFinished());

        wl::test::awaitTask(monitor->stopScanning());
        while (wl::test::awaitTask(second->next())) {
        }
        // A polling loop holds the monitor while it runs: held by this test alone, every loop
        // has ended, and no scan can follow.
        QTRY_COMPARE(monitor.use_count(), 1L);
        // The count is taken after the loops have ended. Running the queued work then gives a
        // leftover scan its chance to show up.
        const int scans = fake.count("Kalam_Scan");
        wl::test::runQueued();
        QCOMPARE(fake.count("Kalam_Scan"), scans);
    }

    void intervalsAreClamped_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("3 s") << 3.0 << qint64(3000);
        // The result is held between 10 ms and 86400000 ms, which is 24 hours, so zero or negative
        // input cannot make the loop spin without a pause.
        QTest::newRow("zero") << 0.0 << qint64(10);
        QTest::newRow("negative") << -5.0 << qint64(10);
        // NaN is neither below nor above any bound, so ordinary range checks cannot catch it; it
        // needs its own case and gives 3 s.
        QTest::newRow("not a number") << std::nan("") << qint64(3000);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(86400000);
        // 1e300 is finite but far beyond any integer type, so the limit has to apply before the
        // conversion to whole milliseconds.
        QTest::newRow("huge") << 1e300 << qint64(86400000);
    }

    void intervalsAreClamped()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, milliseconds);
        QCOMPARE(qint64(MTPDeviceMonitor::clampedInterval(seconds).count()), milliseconds);
    }

    void clientForwardsToItsMonitor()
    {
        FakeKalam fake;
        fake.scanText = "[" + test::deviceJson(2, "b") + "]";
        // The null file manager is allowed, and both the client and its session must report it as
        // absent.
        MTPClient client(folder(), nullptr, fake.runtime());
        QVERIFY(!client.temporaryFileManager());
        QVERIFY(!client.session()->temporaryFileManager());
        QCOMPARE(fake.loadCount(), 2); // the session's bridge and the monitor's
        QCOMPARE(wl::test::awaitTask(client.scanOnce()).at(0).name(), QString("b"));
        const auto stream = wl::test::awaitTask(client.deviceStream(0.02));
        QVERIFY(wl::test::awaitTask(stream->next()).has_value());
        // Reading the stream to its end shows that the stop reached the monitor feeding it;
        // otherwise the loop below would keep receiving lists.
        wl::test::awaitTask(client.stopScanning());
        while (wl::test::awaitTask(stream->next())) {
        }
    }
};

WL_TEST_MAIN(MTPDeviceMonitorTest)
#include "tst_MTPDeviceMonitor.moc"
