/*
 * Tests the connection manager as a state machine, first by a table that applies each event in
 * each state and compares the fields a screen can see. Small helpers bring a manager into a state,
 * apply a named event and turn the result into text. Further tests feed it from a USB monitor over
 * a scripted bus, and connect it to a simulated navigator over MTP through a coroutine that drops
 * its result when the connection generation has moved on. Tests that start the manager's
 * monitoring also stop it and let it settle, so that no task outlives them.
 */
#include "device/DeviceConnectionManager.h"
#include "device/DeviceIdentityService.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"
#include "tests/device/FakeUSBEventSource.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QMap>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace wl;
using wl::test::awaitTask;
using wl::test::FakeUSBBus;
using wl::test::FakeUSBEventSource;
using wl::test::SimulatedNavigator;
using Kind = DeviceConnectionState::Kind;

namespace {

// Entry ids on the scripted bus. They must differ, because unplugging names a device by its entry
// id alone.
constexpr quint64 kPort1 = 0x0101000000000000ULL;
constexpr quint64 kPort2 = 0x0102000000000000ULL;

// d: the navigator in hand; r: the same navigator seen on another port; n: a second navigator.
const DeviceIdentity kD { 0x091E, 0x4F42, QStringLiteral("zumo XT2"), QStringLiteral("3400000001"), 0x01100000 };
// Shares vendor, product and serial number with kD and differs in name and location, so a test can
// see whether a removal is matched by what stays the same when the cable moves to another port.
const DeviceIdentity kR { 0x091E, 0x4F42, QStringLiteral("zumo XT2 (port 2)"), QStringLiteral("3400000001"),
    0x01200000 };
const DeviceIdentity kN { 0x091E, 0x4F43, QStringLiteral("zumo XT3"), QStringLiteral("77"), 0x01300000 };

// Goes by the name, since kD and kR have the same serial number and could not be told apart by it.
// "-" stands for no identity and "?" for one that is none of the three.
QString letter(const std::optional<DeviceIdentity>& identity)
{
    if (!identity)
        return QStringLiteral("-");
    if (identity->name == kD.name)
        return QStringLiteral("d");
    if (identity->name == kR.name)
        return QStringLiteral("r");
    return identity->name == kN.name ? QStringLiteral("n") : QStringLiteral("?");
}

QString stateText(const DeviceConnectionState& state)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a kind that is added later and not handled here.
    switch (state.kind()) {
    case Kind::usbDetected:
        return QStringLiteral("usbDetected(%1)").arg(letter(state.device()));
    case Kind::connecting:
        return QStringLiteral("connecting(%1)").arg(letter(state.device()));
    case Kind::connected:
        return QStringLiteral("connected(%1)").arg(letter(state.device()));
    case Kind::disconnecting:
        return QStringLiteral("disconnecting(%1)").arg(letter(state.device()));
    case Kind::error:
        return QStringLiteral("error(%1)").arg(state.message());
    case Kind::idle:
        return QStringLiteral("idle");
    }
    return {};
}

// Everything the table speaks of, as ordered "key=value" fields.
QMap<QString, QString> snapshot(const DeviceConnectionManager& m)
{
    return { { "state", stateText(m.state()) }, { "sheet", m.showConnectionDialog() ? "1" : "0" },
        { "alert", m.showDisconnectAlert() ? "1" : "0" }, { "detected", letter(m.detectedDevice()) },
        { "L", letter(m.lastKnownIdentity()) }, { "gen", QString::number(m.connectionGeneration()) } };
}

// A QMap is walked in key order, so equal fields give equal text, such as "L=n alert=0 detected=n
// ...", and a failed comparison shows all fields at once.
QString text(const QMap<QString, QString>& fields)
{
    QStringList parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        parts.append(it.key() + u'=' + it.value());
    return parts.join(u' ');
}

// Brings a fresh manager from idle into the named state through its own operations.
void bringTo(DeviceConnectionManager& m, const QString& start)
{
    // The steps build on each other and stop at the state asked for: "connected", for instance,
    // goes through usbDetected and connecting. Earlier steps therefore leave their mark on the
    // other fields, such as the generation.
    if (start == u"idle")
        return;
    m.handleDeviceAdded(kD);
    if (start == u"usbDetected")
        return;
    m.confirmConnection();
    if (start == u"connecting")
        return;
    // The error state branches off from connecting, so kD has been detected and confirmed when the
    // failure comes.
    if (start == u"error") {
        m.didFailToConnect(QStringLiteral("boom"));
        return;
    }
    m.didConnectSuccessfully();
    if (start == u"connected")
        return;
    // Reached for "disconnecting" and for a name that matches none above, so a new state needs a
    // branch of its own before this line.
    m.handleDeviceRemoved(kD); // disconnecting
}

// Translates a row's event name into the call on the manager. An unknown name aborts the run;
// otherwise a misspelled event would do nothing and pass wherever no change is expected.
void apply(DeviceConnectionManager& m, const QString& event)
{
    if (event == u"added(n)")
        m.handleDeviceAdded(kN);
    else if (event == u"removed(d)")
        m.handleDeviceRemoved(kD);
    else if (event == u"removed(r)")
        m.handleDeviceRemoved(kR);
    else if (event == u"removed(n)")
        m.handleDeviceRemoved(kN);
    else if (event == u"lost")
        m.handleNavigatorLost();
    else if (event == u"confirm")
        m.confirmConnection();
    else if (event == u"cancel")
        m.cancelConnection();
    else if (event == u"success")
        m.didConnectSuccessfully();
    else if (event == u"fail(e)")
        m.didFailToConnect(QStringLiteral("e"));
    else if (event == u"dismiss")
        m.dismissDisconnectAlert();
    else if (event == u"manual")
        m.initiateManualDisconnect();
    else if (event == u"reset(false)")
        m.resetToIdle(false);
    else if (event == u"reset(true)")
        m.resetToIdle(true);
    else
        qFatal("unknown event %s", qPrintable(event));
}

// The monitor over a scripted bus, for tests that do not need the real one.
std::shared_ptr<USBDeviceMonitor> fakeMonitor(const std::shared_ptr<FakeUSBBus>& bus)
{
    // The source only shares the bus, so the test can go on plugging and unplugging after the
    // monitor has taken over the source.
    return USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
}

// What the trips screen does once the manager is `connecting`: find the navigator over MTP
// in up to three scans, identify it, and report only while the generation is unchanged.
QCoro::Task<> connectOverMTP(QPointer<DeviceConnectionManager> manager,
    std::shared_ptr<dravon::MTPDeviceMonitor> scanner, std::shared_ptr<dravon::MTPSession> session,
    DeviceIdentityService* identities, std::function<void()> beforeReport)
{
    // Read before the first suspension, while the manager is known to exist. A confirmation, a
    // reset or a newly offered device raises the number, so an unchanged value at the end means
    // the result still belongs to this attempt.
    const quint64 generation = manager->connectionGeneration();
    std::optional<dravon::MTPDevice> found;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
        // The pause of 30 ms comes before the second and third scan only, so a navigator that is
        // there at once is found without delay.
        if (attempt > 0) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(30);
            co_await pause;
        }
        const std::vector<dravon::MTPDevice> devices = co_await scanner->scanOnce();
        if (!devices.empty())
            found = devices.front();
    }
    std::optional<QString> failure;
    if (!found) {
        failure
            = QStringLiteral("No Zumo device found over MTP. If the device was just reconnected, try unplugging and "
                             "re-plugging the USB cable.");
    } else {
        co_await session->connect(*found);
        // A failed identification is turned into a message here instead of leaving the coroutine,
        // so the session is disconnected on this path as well.
        try {
            co_await identities->identifyMTPDevice(*found, session);
        } catch (const std::exception& error) {
            failure = QStringLiteral("MTP connection failed: ") + QString::fromUtf8(error.what());
        }
        co_await session->disconnect();
    }
    // Runs after the MTP work and right before the check, so a test can change the manager at the
    // last moment at which a result can become stale.
    if (beforeReport)
        beforeReport();
    // The pointer becomes null if the manager was destroyed during one of the waits, so it has to
    // be tested before the generation is read through it.
    if (!manager || manager->connectionGeneration() != generation)
        co_return;
    if (failure)
        manager->didFailToConnect(*failure);
    else
        manager->didConnectSuccessfully();
}

} // namespace

// Each test builds its own bus and manager, so neither state nor generation carries over from one
// test or table row to the next.
class DeviceConnectionManagerTest : public QObject {
    Q_OBJECT

    // Stops the event task and lets its last steps run, so that nothing is left pending: the
    // monitor runs its operations in order and hands their results back in that order, so a
    // second stop awaited here ends after the manager's own, and after the wake of the event
    // task that the manager's stop posted before it.
    static void stopAndSettle(DeviceConnectionManager& manager, USBDeviceMonitor& monitor, FakeUSBBus& bus)
    {
        // This only starts the stop; the awaited call below is what makes sure that it has gone
        // through.
        manager.stopMonitoring();
        awaitTask(monitor.stopMonitoring());
        // A failing QVERIFY returns from this helper alone and not from the test that called it,
        // which is why it comes last here.
        QVERIFY(!bus.running.load());
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Each row names a start state, an event and only the fields that the event changes. What is
    // not listed must stay as it was.
    void transitionTable_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("changes"); // "key=value" fields that change, separated by ";"; "" when nothing does

        // The order matters: entry i of each list in the table belongs to states[i]. A new state
        // needs an entry at the same place in every list.
        const QStringList states { "idle", "usbDetected", "connecting", "connected", "disconnecting", "error" };
        // A listed field may already have the value given: from idle the alert is down before and
        // after, while from disconnecting "alert=0" is a real change. The generation is relative
        // to the one before the event.
        const QString offered = QStringLiteral("state=usbDetected(n); gen=+1; alert=0; detected=n; L=n; sheet=1");
        // Neither the generation nor the sheet is listed, so dismissing the alert has to leave
        // both alone. In usbDetected, for example, the connection sheet stays up.
        const QString toIdle = QStringLiteral("state=idle; alert=0; L=-; detected=-");
        // The alert is left out on purpose, because the argument of resetToIdle decides about it.
        // Starting from disconnecting, where the alert is up, reset(true) keeps it and
        // reset(false) takes it down.
        const QString reset = QStringLiteral("state=idle; gen=+1; L=-; detected=-; sheet=0");
        // A new navigator is taken up only in idle, disconnecting and error. Removing r works like
        // removing d, so name and location play no part in the match; when connected, the state
        // then shows r, the identity just reported, while L stays d. Success does nothing in idle,
        // where no navigator is in hand, but leads to connected(d) from every other state, even
        // from error. A manual disconnect acts only when connected.
        const QMap<QString, QStringList> table {
            { "added(n)", { offered, "", "", "", offered, offered } },
            { "removed(d)",
                { "", "state=idle; sheet=0; detected=-",
                    "state=error(Device disconnected during connection); detected=-", "state=disconnecting(d); alert=1",
                    "", "" } },
            { "removed(r)",
                { "", "state=idle; sheet=0; detected=-",
                    "state=error(Device disconnected during connection); detected=-", "state=disconnecting(r); alert=1",
                    "", "" } },
            { "removed(n)", { "", "", "", "", "", "" } },
            // Work on the navigator failed and a scan no longer finds it: told as its removal.
            { "lost", { "alert=1", "alert=1", "alert=1", "state=disconnecting(d); alert=1", "alert=1", "alert=1" } },
            { "confirm", { "", "state=connecting(d); sheet=0; gen=+1", "", "", "", "" } },
            { "cancel", { "", "state=idle; sheet=0", "", "", "", "" } },
            { "success",
                { "", "state=connected(d)", "state=connected(d)", "state=connected(d)", "state=connected(d)",
                    "state=connected(d)" } },
            { "fail(e)",
                { "state=error(e)", "state=error(e)", "state=error(e)", "state=error(e)", "state=error(e)",
                    "state=error(e)" } },
            { "dismiss", { toIdle, toIdle, toIdle, toIdle, toIdle, toIdle } },
            { "manual", { "", "", "", reset + "; alert=0", "", "" } },
            { "reset(false)",
                { reset + "; alert=0", reset + "; alert=0", reset + "; alert=0", reset + "; alert=0",
                    reset + "; alert=0", reset + "; alert=0" } },
            { "reset(true)", { reset, reset, reset, reset, reset, reset } },
        };
        // Crosses 13 events with 6 states into 78 rows, named like "connected + lost", so a single
        // case can be picked on the command line.
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            for (int i = 0; i < states.size(); ++i) {
                const QString name = states[i] + QStringLiteral(" + ") + it.key();
                QTest::newRow(qPrintable(name)) << states[i] << it.key() << it.value()[i];
            }
        }
    }

    // The expected result is the snapshot taken before the event with the row's changes laid over
    // it, so a side effect on a field the row does not mention makes the test fail.
    void transitionTable()
    {
        QFETCH(QString, start);
        QFETCH(QString, event);
        QFETCH(QString, changes);

        auto bus = std::make_shared<FakeUSBBus>();
        DeviceConnectionManager manager(fakeMonitor(bus));
        bringTo(manager, start);
        QMap<QString, QString> expected = snapshot(manager);
        // An empty text gives no parts and so expects no change. Since ";" separates the fields,
        // an error message in the table must not contain one.
        for (const QString& part : changes.split(u';', Qt::SkipEmptyParts)) {
            const QString change = part.trimmed();
            // Cuts at the first "=": "state=connected(d)" gives the key "state" and the value
            // "connected(d)".
            const qsizetype eq = change.indexOf(u'=');
            const QString key = change.left(eq);
            QString value = change.mid(eq + 1);
            // Turns the relative entry into a number: a generation of 1 before the event must be 2
            // after it.
            if (key == u"gen" && value == u"+1")
                value = QString::number(expected[key].toULongLong() + 1);
            // Writing through operator[] would quietly add a misspelled key to the map; this check
            // names the key instead.
            QVERIFY2(expected.contains(key), qPrintable(key));
            expected[key] = value;
        }
        apply(manager, event);
        QCOMPARE(text(snapshot(manager)), text(expected));
    }

    // The rows list the complete output in order, so an extra or a missing line fails too.
    void logLines_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("offered") << "idle"
                                 << "added(n)" << QStringList { "[DeviceConnectionManager] Device added: zumo XT3" };
        QTest::newRow("ignored while one is in hand")
            << "connected"
            << "added(n)"
            << QStringList { "[DeviceConnectionManager] Device added: zumo XT3",
                   "[DeviceConnectionManager] Ignoring additional device: zumo XT3" };
        QTest::newRow("re-detected during disconnect")
            << "disconnecting"
            << "added(n)"
            << QStringList { "[DeviceConnectionManager] Device added: zumo XT3",
                   "[DeviceConnectionManager] Device re-detected during disconnect, offering connection" };
        QTest::newRow("other navigator removed")
            << "connected"
            << "removed(n)"
            << QStringList { "[DeviceConnectionManager] Device removed: zumo XT3",
                   "[DeviceConnectionManager] Removed device does not match active device. Ignoring." };
        // In idle even kD counts as a stranger, because there is no active navigator for it to
        // match.
        QTest::newRow("removal with nothing in hand")
            << "idle"
            << "removed(d)"
            << QStringList { "[DeviceConnectionManager] Device removed: zumo XT2",
                   "[DeviceConnectionManager] Removed device does not match active device. Ignoring." };
        // No "Ignoring" line follows, since the removal is accepted as that of the active
        // navigator. The name logged is the one from the removal and not the one it was connected
        // under.
        QTest::newRow("same navigator on another port")
            << "connected"
            << "removed(r)" << QStringList { "[DeviceConnectionManager] Device removed: zumo XT2 (port 2)" };
    }

    void logLines()
    {
        QFETCH(QString, start);
        QFETCH(QString, event);
        QFETCH(QStringList, lines);
        auto bus = std::make_shared<FakeUSBBus>();
        DeviceConnectionManager manager(fakeMonitor(bus));
        // Done outside the capture, so the lines logged on the way to the start state are not
        // counted.
        bringTo(manager, start);
        const QByteArray output = test::captureStandardOutput([&] { apply(manager, event); });
        // The output ends in a line break, which would give an empty last entry if empty parts
        // were kept.
        QCOMPARE(QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts), lines);
    }

    // Covers an idle state the table does not reach: there nothing is detected, while here the
    // cancelled navigator remains as the detected device. Its removal must leave even that field
    // as it is.
    void ignoringKeepsTheNavigatorSoItsRemovalChangesNothing()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        DeviceConnectionManager manager(fakeMonitor(bus));
        manager.handleDeviceAdded(kD);
        manager.cancelConnection();
        QCOMPARE(letter(manager.detectedDevice()), QStringLiteral("d"));
        const auto before = snapshot(manager);
        manager.handleDeviceRemoved(kD);
        QCOMPARE(text(snapshot(manager)), text(before));
    }

    // Two navigators whose serial numbers cannot be read, as the bus reports them: pulling
    // the one that was not accepted leaves the accepted connection alone; pulling the
    // accepted one ends it.
    void navigatorsWithoutSerialsAreToldApartByTheirBusEntry()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        auto watcher = fakeMonitor(bus);
        auto stream = awaitTask(watcher->startMonitoring());
        // Both reports agree in vendor, product, name and the default location, and neither has a
        // serial number; the entry id is all that differs.
        bus->plug(test::busDevice(kPort1, 0x091E, 0x4F42, QStringLiteral("zumo XT2"), std::nullopt));
        bus->plug(test::busDevice(kPort2, 0x091E, 0x4F42, QStringLiteral("zumo XT2"), std::nullopt));
        // The second navigator goes first, so the events are: 0 first added, 1 second added, 2
        // second removed, 3 first removed. The steps below rely on these positions.
        bus->unplug(kPort2);
        bus->unplug(kPort1);
        // Ends the stream, so the loop below gets the events already delivered and then an empty
        // value, instead of waiting for more.
        stream->finish();
        QList<USBDeviceEvent> events;
        while (const std::optional<USBDeviceEvent> event = awaitTask(stream->next()))
            events.append(*event);
        QCOMPARE(events.size(), qsizetype(4));

        // This bus is never started. The manager gets the recorded identities by direct calls,
        // which keeps the order of steps free of timing.
        auto idle = std::make_shared<FakeUSBBus>();
        DeviceConnectionManager manager(fakeMonitor(idle));
        // The captured output is thrown away; it only keeps the manager's log lines out of the
        // test's own output.
        test::captureStandardOutput([&] {
            manager.handleDeviceAdded(events[0].identity);
            manager.confirmConnection();
            manager.didConnectSuccessfully();
            // The second navigator is ignored because one is already connected, so its removal on
            // the next line must not touch the connection.
            manager.handleDeviceAdded(events[1].identity);
            manager.handleDeviceRemoved(events[2].identity);
        });
        QCOMPARE(manager.state().kind(), Kind::connected);
        QVERIFY(!manager.showDisconnectAlert());
        test::captureStandardOutput([&] { manager.handleDeviceRemoved(events[3].identity); });
        QCOMPARE(manager.state().kind(), Kind::disconnecting);
        QVERIFY(manager.showDisconnectAlert());
    }

    void monitoringStartsOnceAndFeedsTheStates()
    {
        auto bus = std::make_shared<FakeUSBBus>();
        const auto monitor = fakeMonitor(bus);
        DeviceConnectionManager manager(monitor);
        manager.startMonitoring();
        manager.startMonitoring();
        // Starting happens asynchronously, and the scripted bus drops any plug or unplug made
        // before it runs, so each test waits here before plugging. The count of 1 then shows that
        // the second start call had no effect.
        QTRY_VERIFY(bus->running.load());
        QCOMPARE(bus->starts.load(), 1);

        bus->plug(test::navigator(kPort1));
        // The plug returns once the bus handlers have run, but the event still has to reach the
        // manager through the event loop, hence the retrying comparison.
        QTRY_COMPARE(manager.state(), DeviceConnectionState::usbDetected(kD));
        QVERIFY(manager.showConnectionDialog());
        // The mouse is never unplugged, so the source reports it again when monitoring is
        // restarted below.
        bus->plug(test::busDevice(kPort2, 0x046D, 0xC077, QStringLiteral("Mouse"), std::nullopt));
        bus->unplug(kPort1);
        QTRY_COMPARE(manager.state(), DeviceConnectionState::idle());
        QVERIFY(!manager.showConnectionDialog());

        manager.stopMonitoring();
        // Waits for the stop to take effect before starting again, so that the wait after the
        // restart sees the new run and not the old one, and the source is started exactly twice.
        QTRY_VERIFY(!bus->running.load());
        manager.startMonitoring();
        QTRY_VERIFY(bus->running.load());
        QCOMPARE(bus->starts.load(), 2);
        stopAndSettle(manager, *monitor, *bus);
    }

    // Goes the whole way from plugging in to connected, with a scripted bus for the USB side and
    // the MTP library for the rest.
    void aSimulatedNavigatorGetsConnected()
    {
        SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            "<Device><Model><Description>zumo XT2</Description></Model><Id>3400000001</Id></Device>");
        // The navigator shows up over MTP only at the second scan, as right after plugging in.
        navigator.description()["appearsOnScan"] = 2;
        navigator.activate();
        QTemporaryDir work;
        auto scanner = dravon::MTPDeviceMonitor::create(work.filePath(QStringLiteral("downloads")));
        auto session = std::make_shared<dravon::MTPSession>(work.filePath(QStringLiteral("downloads")), nullptr);
        DeviceIdentityService identities(std::make_shared<dravon::MTPTemporaryFileManager>(work.filePath("transfer")));

        auto bus = std::make_shared<FakeUSBBus>();
        const auto monitor = fakeMonitor(bus);
        DeviceConnectionManager manager(monitor);
        // The first entry is the state before the signal is connected; from then on each
        // stateChanged adds one, so the list shows the path taken and not only where it ended.
        QStringList seen { stateText(manager.state()) };
        connect(
            &manager, &DeviceConnectionManager::stateChanged, this, [&] { seen.append(stateText(manager.state())); });
        manager.startMonitoring();
        QTRY_VERIFY(bus->running.load());

        bus->plug(test::navigator(kPort1));
        QTRY_COMPARE(manager.state().kind(), Kind::usbDetected);
        // Has to come before the coroutine starts: confirming raises the generation, and the
        // coroutine must read the raised value, or its report would be dropped as stale.
        manager.confirmConnection();
        QCOMPARE(manager.state().kind(), Kind::connecting);
        awaitTask(connectOverMTP(&manager, scanner, session, &identities, {}));

        // An exact match of the path also rules out a state reported twice or a detour through
        // error.
        QCOMPARE(seen, (QStringList { "idle", "usbDetected(d)", "connecting(d)", "connected(d)" }));
        // The first scan comes back empty, the second finds the navigator, and the loop ends
        // without using its third attempt.
        QCOMPARE(navigator.operations(QStringLiteral("scan")).size(), 2);
        stopAndSettle(manager, *monitor, *bus);
    }

    // The MTP side succeeds here, and the reset falls between that success and the report. The
    // reset raises the generation, so the coroutine returns without telling the manager anything.
    void aStaleConnectionResultIsDropped()
    {
        SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"), "<Device><Id>3400000001</Id></Device>");
        navigator.activate();
        QTemporaryDir work;
        auto scanner = dravon::MTPDeviceMonitor::create(work.filePath(QStringLiteral("downloads")));
        auto session = std::make_shared<dravon::MTPSession>(work.filePath(QStringLiteral("downloads")), nullptr);
        DeviceIdentityService identities(std::make_shared<dravon::MTPTemporaryFileManager>(work.filePath("transfer")));

        auto bus = std::make_shared<FakeUSBBus>();
        const auto monitor = fakeMonitor(bus);
        DeviceConnectionManager manager(monitor);
        manager.startMonitoring();
        QTRY_VERIFY(bus->running.load());
        bus->plug(test::navigator(kPort1));
        QTRY_COMPARE(manager.state().kind(), Kind::usbDetected);
        manager.confirmConnection();

        // While the scan runs, the user drops the source: the late success must not count.
        awaitTask(connectOverMTP(&manager, scanner, session, &identities, [&] { manager.resetToIdle(false); }));
        // Both values come from the reset, which also clears the last known identity; a late
        // success must not bring either of them back.
        QCOMPARE(manager.state(), DeviceConnectionState::idle());
        QVERIFY(!manager.lastKnownIdentity());
        stopAndSettle(manager, *monitor, *bus);
    }
};

WL_TEST_MAIN(DeviceConnectionManagerTest)
#include "tst_DeviceConnectionManager.moc"
