/*
 * Checks that USBDeviceMonitor turns the arrivals and departures of a bus source into an ordered
 * stream of added and removed events, and how that stream behaves on restart, cancel and a failed
 * start. Most tests script a FakeUSBBus that they share with the FakeUSBEventSource given to the
 * monitor, then read the stream as text through describe(). drain() finishes a stream before it
 * reads it, so it comes after the last bus step of a test. The identity tests need no monitor, and
 * the last test runs on the machine's real bus.
 */
#include "device/LibusbEventSource.h"
#include "device/USBBusPoller.h"
#include "device/USBDeviceMonitor.h"
#include "tests/device/FakeUSBEventSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>

using namespace wl;
using wl::test::awaitTask;
using wl::test::busDevice;
using wl::test::FakeUSBBus;
using wl::test::FakeUSBEventSource;
using wl::test::navigator;

Q_DECLARE_METATYPE(wl::DeviceIdentity)

namespace {

// Bus keys as the real source builds them: bus number in the top byte, then the ports.
constexpr quint64 kPort1 = 0x0101000000000000ULL;
constexpr quint64 kPort2 = 0x0102000000000000ULL;
// Bus 2, port 3, then port 4 of the hub plugged in there, one byte per level. The low 32 bits are
// zero, which the row without a readable location relies on.
constexpr quint64 kHubPort = 0x0203040000000000ULL;

// One scripted bus step: plug a device, or unplug the one with a key.
struct Step {
    // The loop in attachAndDetach looks at this member first, so a step with both members set
    // would plug and not unplug.
    std::optional<USBBusDevice> plug;
    std::optional<quint64> unplug; // absent with `plug` absent: a removal whose key cannot be read
};

Step plug(USBBusDevice device)
{
    return Step { std::move(device), std::nullopt };
}

Step unplug(quint64 key)
{
    return Step { std::nullopt, key };
}

} // namespace

// The macro has to stand at global scope, which is why the anonymous namespace is closed above and
// opened again below.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(wl::USBBusDevice)

namespace {

// Puts an event on one line with the numbers in padded hexadecimal, as in "added zumo XT2
// 091e:4f42 3400000001 01100000". A missing serial shows as "-", so it cannot be mistaken for an
// empty one. The entry key is left out, so tests that compare this text do not see it.
QString describe(const USBDeviceEvent& event)
{
    return QStringLiteral("%1 %2 %3:%4 %5 %6")
        .arg(event.kind == USBDeviceEvent::Kind::added ? "added" : "removed", event.identity.name)
        .arg(event.identity.vendorID, 4, 16, QLatin1Char('0'))
        .arg(event.identity.productID, 4, 16, QLatin1Char('0'))
        .arg(event.identity.serialNumber.value_or(QStringLiteral("-")))
        .arg(event.identity.locationID, 8, 16, QLatin1Char('0'));
}

// Everything the stream holds right now, without waiting for more.
QStringList drain(USBDeviceEventStream& stream)
{
    QStringList events;
    // Has to come before the loop: on a finished stream next() hands out what is still queued and
    // then an empty result, which ends the loop. On an open stream it would wait for another
    // event.
    stream.finish();
    while (auto event = awaitTask(stream.next()))
        events.append(describe(*event));
    return events;
}

// Linux shows one directory per thread of the process under this path. Where the path does not
// exist the list is empty and the count is 0.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class USBDeviceMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void identityEquality_data()
    {
        QTest::addColumn<DeviceIdentity>("a");
        QTest::addColumn<DeviceIdentity>("b");
        QTest::addColumn<bool>("equal");
        // The variants are copies of base with a change to one property, so a failing row points
        // to the field at fault. Name and location change together because neither may count.
        const DeviceIdentity base { 0x091E, 0x4F42, "zumo XT2", QStringLiteral("34"), 0x01100000 };
        DeviceIdentity otherName = base;
        otherName.name = "renamed";
        otherName.locationID = 0x02200000;
        DeviceIdentity noSerial = base;
        noSerial.serialNumber.reset();
        DeviceIdentity otherSerial = base;
        otherSerial.serialNumber = QStringLiteral("35");
        DeviceIdentity otherProduct = base;
        otherProduct.productID = 0x4F43;
        DeviceIdentity otherVendor = base;
        otherVendor.vendorID = 0x091F;
        DeviceIdentity emptySerial = base;
        // A set optional holding an empty string, unlike the reset() above: the serial was read
        // and is empty, which must not count as absent.
        emptySerial.serialNumber = QString();
        QTest::newRow("name and location differ") << base << otherName << true;
        QTest::newRow("one without serial") << base << noSerial << false;
        QTest::newRow("both without serial") << noSerial << noSerial << true;
        // Without readable serials only the bus entry tells two navigators apart.
        DeviceIdentity noSerialOnPort1 = noSerial;
        noSerialOnPort1.entryKey = kPort1;
        DeviceIdentity noSerialOnPort2 = noSerial;
        noSerialOnPort2.entryKey = kPort2;
        DeviceIdentity onPort2 = base;
        onPort2.entryKey = kPort2;
        QTest::newRow("both without serial, one entry") << noSerialOnPort1 << noSerialOnPort1 << true;
        QTest::newRow("both without serial, two entries") << noSerialOnPort1 << noSerialOnPort2 << false;
        // The entry key decides when neither side has a serial. Here both have serial 34, so the
        // same navigator on another port still compares equal.
        QTest::newRow("same serial, other entry") << base << onPort2 << true;
        QTest::newRow("empty serial is still a serial") << noSerial << emptySerial << false;
        QTest::newRow("other serial") << base << otherSerial << false;
        QTest::newRow("other product") << base << otherProduct << false;
        QTest::newRow("other vendor") << base << otherVendor << false;
    }

    void identityEquality()
    {
        QFETCH(DeviceIdentity, a);
        QFETCH(DeviceIdentity, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // A serial may be missing on either side, so the result must not depend on the order of
        // the operands.
        QCOMPARE(b == a, equal);
    }

    void attachAndDetach_data()
    {
        QTest::addColumn<QList<USBBusDevice>>("present");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("logLines");

        // navigator() gives location 0x01100000 whatever key it is called with, so this text does
        // not tell which port the device was on.
        const QString added = QStringLiteral("added zumo XT2 091e:4f42 3400000001 01100000");
        const QString removed = QStringLiteral("removed zumo XT2 091e:4f42 3400000001 01100000");
        const QString identified
            = QStringLiteral("[USBDeviceMonitor] Garmin Device identified: zumo XT2 (VID: 0x091e, PID: 0x4f42)");
        const QString removedHit = QStringLiteral("[USBDeviceMonitor] Device removed (cache hit): zumo XT2");

        QTest::newRow("navigator present at start") << QList<USBBusDevice> { navigator(kPort1) } << QList<Step> {}
                                                    << QStringList { added } << QStringList { identified };
        QTest::newRow("plug and pull") << QList<USBBusDevice> {}
                                       << QList<Step> { plug(navigator(kPort1)), unplug(kPort1) }
                                       << QStringList { added, removed } << QStringList { identified, removedHit };
        // The device is turned away on arrival and so is not in the cache when it leaves: its
        // removal is logged as unknown and the stream stays empty. The log shows the key in
        // decimal, so kPort2 appears as 72620543991349248.
        QTest::newRow("other vendor ignored")
            << QList<USBBusDevice> {}
            << QList<Step> { plug(busDevice(kPort2, 0x046D, 0xC077, "Mouse", std::nullopt)), unplug(kPort2) }
            << QStringList {}
            << QStringList { QStringLiteral("[USBDeviceMonitor] Device removed but not in cache: %1").arg(kPort2) };
        // The navigator is there before the start and the step reports its key once more. The
        // second arrival must give no second event, just the log line.
        QTest::newRow("same key twice")
            << QList<USBBusDevice> { navigator(kPort1) } << QList<Step> { plug(navigator(kPort1)) }
            << QStringList { added }
            << QStringList { identified,
                   QStringLiteral("[USBDeviceMonitor] Device %1 already connected, skipping").arg(kPort1) };
        QTest::newRow("unknown removal")
            << QList<USBBusDevice> {} << QList<Step> { unplug(kHubPort) } << QStringList {}
            << QStringList { QStringLiteral("[USBDeviceMonitor] Device removed but not in cache: %1").arg(kHubPort) };
        // The removal reports the identity stored at attach time, whatever the port shows later.
        QTest::newRow("removal carries the stored identity")
            << QList<USBBusDevice> { navigator(kPort1) }
            << QList<Step> { unplug(kPort1), plug(busDevice(kPort1, 0x091E, 0x4F42, "zumo XT3", QStringLiteral("99"))),
                   unplug(kPort1) }
            << QStringList { added, removed, QStringLiteral("added zumo XT3 091e:4f42 99 01100000"),
                   QStringLiteral("removed zumo XT3 091e:4f42 99 01100000") }
            << QStringList { identified, removedHit,
                   QStringLiteral("[USBDeviceMonitor] Garmin Device identified: zumo XT3 (VID: 0x091e, PID: 0x4f42)"),
                   QStringLiteral("[USBDeviceMonitor] Device removed (cache hit): zumo XT3") };
        // Name, serial and location are all absent. The name falls back to a fixed text, the
        // serial stays absent and prints as "-", and the location comes from the low 32 bits of
        // the key, which are 0 for kHubPort.
        QTest::newRow("strings unreadable")
            << QList<USBBusDevice> { busDevice(kHubPort, 0x091E, 0x0003, std::nullopt, std::nullopt, std::nullopt) }
            << QList<Step> {} << QStringList { QStringLiteral("added Unknown Garmin Device 091e:0003 - 00000000") }
            << QStringList { QStringLiteral(
                   "[USBDeviceMonitor] Garmin Device identified: Unknown Garmin Device (VID: 0x091e, PID: 0x0003)") };
        // The low 32 bits of the key are 0xABCDEF12, and with no location given they take its
        // place, printed as abcdef12.
        QTest::newRow("location from the key")
            << QList<USBBusDevice> { busDevice(0x01020304ABCDEF12ULL, 0x091E, 0x0003, "n", "s", std::nullopt) }
            << QList<Step> {} << QStringList { QStringLiteral("added n 091e:0003 s abcdef12") }
            << QStringList { QStringLiteral(
                   "[USBDeviceMonitor] Garmin Device identified: n (VID: 0x091e, PID: 0x0003)") };
        // Without a vendor id there is no identity and so nothing to cache. The arrival logs the
        // cause and then the key, and the removal that follows finds no entry.
        QTest::newRow("no vendor id")
            << QList<USBBusDevice> {}
            << QList<Step> { plug(USBBusDevice { kPort2, std::nullopt, 0x4F42, "x", "y", 1 }), unplug(kPort2) }
            << QStringList {}
            << QStringList { QStringLiteral("[USBDeviceMonitor] Missing VID/PID"),
                   QStringLiteral("[USBDeviceMonitor] Failed to extract identity for device %1").arg(kPort2),
                   QStringLiteral("[USBDeviceMonitor] Device removed but not in cache: %1").arg(kPort2) };
        // Without a key there is nothing to look up in the cache, so neither step gives an event.
        // Two steps run but one log line is expected, so one of them passes without a word.
        QTest::newRow("no key") << QList<USBBusDevice> {}
                                << QList<Step> { plug(USBBusDevice { std::nullopt, 0x091E, 0x4F42, "x", "y", 1 }),
                                       Step { std::nullopt, std::nullopt } }
                                << QStringList {}
                                << QStringList { QStringLiteral("[USBDeviceMonitor] Failed to get registry entry ID") };
    }

    void attachAndDetach()
    {
        QFETCH(QList<USBBusDevice>, present);
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, events);
        QFETCH(QStringList, logLines);

        auto bus = std::make_shared<FakeUSBBus>();
        bus->attached = present;
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        // Declared outside the capture because the events are read after it has ended.
        std::shared_ptr<USBDeviceEventStream> stream;
        const QByteArray output = test::captureStandardOutput([&] {
            stream = awaitTask(monitor->startMonitoring());
            for (const Step& step : steps) {
                if (step.plug)
                    bus->plug(*step.plug);
                else
                    bus->unplug(step.unplug);
            }
        });
        QCOMPARE(drain(*stream), events);

        QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), QStringLiteral("[USBDeviceMonitor] Setting up USB monitoring..."));
        // The line about the finished set-up may come before or after the lines for navigators
        // already present. It is therefore searched for, required once found missing would fail
        // the test, and taken out, so that the rest can be compared in order.
        const qsizetype complete = lines.indexOf(QStringLiteral("[USBDeviceMonitor] USB monitoring setup complete"));
        QVERIFY(complete >= 0);
        lines.removeAt(complete);
        QCOMPARE(lines, logLines);
    }

    // The polling fallback compares each enumeration with the last by port and bus
    // address: a navigator swapped for another on the same port between two polls is
    // reported as removed and as added, a navigator left in place is not reported again.
    void pollingSeesANavigatorSwappedOnTheSamePort()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        auto stream = awaitTask(monitor->startMonitoring());
        USBBusPoller poller;
        std::atomic_bool stopping { false };
        // Plays one enumeration of the bus: a key, an address and a callable for the details per
        // device. The poller runs on the bus thread and reports through the bus's handlers, so its
        // findings take the same way to the monitor as scripted steps do.
        const auto poll = [&](const QList<std::pair<USBBusDevice, quint8>>& devices) {
            std::vector<PolledUSBDevice> now;
            for (const auto& [device, address] : devices)
                now.push_back({ *device.entryId, address, [device] { return device; } });
            bus->onBusThread([&] { poller.update(now, bus->handlers, stopping); });
        };
        const USBBusDevice first = navigator(kPort1, QStringLiteral("A"));
        const USBBusDevice second = navigator(kPort1, QStringLiteral("B"));
        const USBBusDevice other = navigator(kPort2, QStringLiteral("C"));
        poll({ { first, 5 }, { other, 7 } });
        poll({ { first, 5 }, { other, 7 } });
        // The key stays the same and the address goes from 5 to 6, which is what gives the swap
        // away. The removal of A has to be reported before the arrival of B: with A still cached
        // under kPort1, B would be skipped as already connected.
        poll({ { second, 6 }, { other, 7 } }); // unplugged and another plugged in within one interval
        poll({ { other, 7 } });
        // C is missing from the next enumeration too, yet no removal of it is expected below: once
        // stopping is set, an update reports nothing.
        stopping = true;
        poll({});
        QCOMPARE(drain(*stream),
            (QStringList { QStringLiteral("added zumo XT2 091e:4f42 A 01100000"),
                QStringLiteral("added zumo XT2 091e:4f42 C 01100000"),
                QStringLiteral("removed zumo XT2 091e:4f42 A 01100000"),
                QStringLiteral("added zumo XT2 091e:4f42 B 01100000"),
                QStringLiteral("removed zumo XT2 091e:4f42 B 01100000") }));
    }

    void restartReportsAttachedNavigatorsAgain()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        bus->attached = { navigator(kPort1), busDevice(kPort2, 0x046D, 0xC077, "Mouse", std::nullopt) };
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        auto first = awaitTask(monitor->startMonitoring());
        auto second = awaitTask(monitor->startMonitoring());
        // Starting again ends the first run before the second takes over: two starts and one stop
        // of the source, and the first stream is finished without the consumer doing anything.
        QVERIFY(first->isFinished());
        QCOMPARE(bus->starts.load(), 2);
        QCOMPARE(bus->stops.load(), 1);
        bus->plug(navigator(kHubPort, QStringLiteral("77")));
        // A finished stream still hands out what it held, here the navigator found at its start,
        // but not serial 77, which was plugged in later. The second stream reports the attached
        // navigator afresh and then 77. The mouse appears in neither.
        QCOMPARE(drain(*first), QStringList { QStringLiteral("added zumo XT2 091e:4f42 3400000001 01100000") });
        QCOMPARE(drain(*second),
            (QStringList { QStringLiteral("added zumo XT2 091e:4f42 3400000001 01100000"),
                QStringLiteral("added zumo XT2 091e:4f42 77 01100000") }));
    }

    void abandoningAStreamStopsOnlyItsOwnRun()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        auto first = awaitTask(monitor->startMonitoring());
        auto second = awaitTask(monitor->startMonitoring());
        // The first stream's consumer gives up late, after the second run has begun. The
        // monitor's own work for it holds the monitor until its result is back on this thread
        // (at once when the job was done before it was awaited), so the monitor being held by
        // this test alone again says that work has ended.
        QCOMPARE(monitor.use_count(), 1L);
        first->cancel();
        QTRY_COMPARE(monitor.use_count(), 1L);
        // The cancelled stream belongs to a run that is already over. If its cancel stopped the
        // source, running would be false here and the plug below would not reach the second
        // stream.
        QVERIFY(bus->running);
        QVERIFY(!second->isFinished());
        bus->plug(navigator(kPort1));
        QCOMPARE(drain(*second).size(), 1);
    }

    void cancellingTheCurrentStreamStopsWatching()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        auto stream = awaitTask(monitor->startMonitoring());
        QVERIFY(bus->running);
        stream->cancel();
        // cancel() may return before the source has stopped, so the test waits for the flag
        // instead of checking it once.
        QTRY_VERIFY(!bus->running);
        QVERIFY(!awaitTask(stream->next()));

        // A cancelled run must leave the monitor usable: a new start watches the bus again and its
        // stream gets the next arrival.
        auto again = awaitTask(monitor->startMonitoring());
        QVERIFY(bus->running);
        bus->plug(navigator(kPort1));
        QCOMPARE(drain(*again).size(), 1);
    }

    void eventsKeepTheBusOrder()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        auto stream = awaitTask(monitor->startMonitoring());
        QStringList expected;
        // The handlers are called straight from the bus thread, 200 pairs in a row, with no reader
        // in between. The lambda fills expected by reference, so this call has to return after the
        // loop has ended.
        bus->onBusThread([&] {
            for (int i = 0; i < 200; ++i) {
                // Cycles through seven keys by changing the third byte: i = 3 gives
                // 0x0101030000000000. From i = 7 on the keys come round again, so if a removal
                // were handled late, the next arrival on that key would be skipped as already
                // connected.
                const quint64 key = kPort1 + (quint64(i % 7) << 40);
                USBBusDevice device = navigator(key, QString::number(i));
                bus->handlers.arrived(device);
                expected.append(QStringLiteral("added zumo XT2 091e:4f42 %1 01100000").arg(i));
                bus->handlers.departed(key);
                expected.append(QStringLiteral("removed zumo XT2 091e:4f42 %1 01100000").arg(i));
            }
        });
        QStringList seen;
        // The stream is still open, so it is read exactly 400 times, one added and one removed
        // event for each of the 200 rounds, and not until it ends.
        for (int i = 0; i < expected.size(); ++i)
            seen.append(describe(*awaitTask(stream->next())));
        QCOMPARE(seen, expected);
    }

    void aSourceThatCannotStartGivesAnOpenQuietStream()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        bus->failStart = true;
        auto monitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
        const QByteArray output = test::captureStandardOutput([&] {
            auto stream = awaitTask(monitor->startMonitoring());
            // A failed start must not look like the end of the stream: the consumer gets a stream
            // that stays open and has nothing to report.
            QVERIFY(!stream->isFinished());
        });
        // The whole output is compared, so a line claiming that the set-up is complete would fail
        // the test.
        QCOMPARE(output, QByteArray("[USBDeviceMonitor] Setting up USB monitoring...\n"));
    }

    // The real bus of this machine, with no navigator attached: nothing is reported and no
    // thread outlives the run, whether the bus can be watched here or not.
    void realBusStartsAndStopsCleanly()
    {
        // Counted before the monitor exists, so that threads it starts show up as extra in the
        // comparison at the end.
        const int before = threadCount();
        auto monitor = USBDeviceMonitor::create();
        QByteArray output;
        std::shared_ptr<USBDeviceEventStream> stream;
        output = test::captureStandardOutput([&] {
            stream = awaitTask(monitor->startMonitoring());
            // Leaves the run 300 ms, with this thread's event loop turning, to look at the bus
            // before it is stopped.
            QTest::qWait(300);
            awaitTask(monitor->stopMonitoring());
        });
        // stopMonitoring() itself finishes the stream. With nothing reported in between, next()
        // then gives an empty result at once.
        QVERIFY(stream->isFinished());
        QVERIFY(!awaitTask(stream->next()));
        QVERIFY2(!output.contains("Garmin Device identified"), output.constData());
        // Drops the test's own reference while the stream is still held, so a consumer that keeps
        // its stream must not keep the monitor's thread alive.
        monitor.reset();
        // The monitor's executor thread goes with it; the thread pool may keep its worker a moment,
        // and a pool worker of an earlier test may expire meanwhile, so the count may end lower.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, 35000);
    }
};

WL_TEST_MAIN(USBDeviceMonitorTest)
#include "tst_USBDeviceMonitor.moc"
