// The navigator's waypoints as the waypoints screen lists them: read once through the
// provider, kept until invalidated, and never replaced by a load that something newer overtook.
#include "device/CurrentGPXWaypointManager.h"
#include "formats/gpx/GPXWriterError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

using namespace wl;
using wl::test::awaitTask;

namespace {

// Serves the bytes it is given and counts the reads; a read can be held until released.
class ScriptedProvider final : public GPXDataProvider {
public:
    // Mutable because the provider's read method is const.
    mutable int reads = 0;
    std::optional<QByteArray> data;
    // Null lets a read finish at once; otherwise the read is suspended until the test finishes
    // this promise.
    std::shared_ptr<QPromise<void>> gate;

    QCoro::Task<std::optional<GPXRoute>> route(QString) const override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> currentGPXData() const override
    {
        ++reads;
        // Copied before the wait, so a held read delivers the bytes that were current when it
        // began, even if the test changes them meanwhile.
        const std::optional<QByteArray> bytes = data;
        if (gate) {
            QFuture<void> waiting = gate->future();
            co_await waiting;
        }
        co_return bytes;
    }
};

// Gives three waypoints: one with the caller's name, one with a symbol but no name, and one with a
// CDATA name but no symbol. The name goes into the XML as it is, so the caller must escape it, as
// in "Caf&#233; &amp; Bar".
QByteArray waypointsFile(const QByteArray& firstName)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
           "<wpt lat=\"46.5\" lon=\"8.25\"><name>"
        + firstName
        + "</name><sym>Flag, Blue</sym></wpt>"
          "<wpt lat=\"1\" lon=\"2\"><sym>Unnamed</sym></wpt>"
          "<wpt lat=\"-33.5\" lon=\"151\"><name><![CDATA[Sydney <Harbour>]]></name></wpt>"
          "</gpx>";
}

// Ids 00000000-...-000000000001, 2, ...
CurrentGPXWaypointManager::IdGenerator countingIds()
{
    // The counter sits behind a shared pointer, so copies of the generator continue one sequence
    // instead of each starting at 1.
    auto next = std::make_shared<int>(0);
    return
        [next] { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(++*next, 12, 10, QLatin1Char('0'))); };
}

// One line per waypoint: the last two digits of the id, the name, the coordinate and the symbol,
// such as "01 Home 46.5,8.25 Flag, Blue".
QStringList describe(const QList<CurrentGPXWaypoint>& waypoints)
{
    QStringList lines;
    for (const CurrentGPXWaypoint& w : waypoints) {
        lines << QStringLiteral("%1 %2 %3,%4 %5")
                     .arg(w.id.toString(QUuid::WithoutBraces).right(2), w.name)
                     .arg(w.coordinate.latitude)
                     .arg(w.coordinate.longitude)
                     .arg(w.symbol);
        // A freshly loaded waypoint must carry its own values as the originals; otherwise this
        // suffix makes the comparison with the expected lines fail.
        if (w.originalName != w.name || !(w.originalCoordinate == w.coordinate) || w.originalSymbol != w.symbol)
            lines.last() += QStringLiteral(" (original differs)");
    }
    return lines;
}

} // namespace

// Each test makes its own manager, and those that check ids also their own generator, so numbering
// starts at 01 in each of them.
class CurrentGPXWaypointManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void loadsOnceUntilInvalidated()
    {
        auto provider = std::make_shared<ScriptedProvider>();
        provider->data = waypointsFile("Caf&#233; &amp; Bar");
        CurrentGPXWaypointManager manager(provider, countingIds());
        QVERIFY(!manager.isLoaded());

        // The nameless waypoint is left out and uses up no id, which is why Sydney is 02 and not
        // 03. A missing symbol reads as "Waypoint".
        const QStringList expected { QStringLiteral("01 Caf\u00e9 & Bar 46.5,8.25 Flag, Blue"),
            QStringLiteral("02 Sydney <Harbour> -33.5,151 Waypoint") };
        QCOMPARE(describe(awaitTask(manager.load())), expected);
        QVERIFY(manager.isLoaded());
        QCOMPARE(describe(manager.cachedWaypoints()), expected);
        // Answered from the cache: the ids are still 01 and 02, and the provider has been read
        // only once.
        QCOMPARE(describe(awaitTask(manager.load())), expected);
        QCOMPARE(describe(manager.cachedWaypoints()), expected);
        QCOMPARE(provider->reads, 1);

        // New bytes alone change nothing for a loaded manager; the invalidation is what makes the
        // next load read again. Ids 03 and 04 show that the waypoints were built anew.
        provider->data = waypointsFile("Home");
        manager.invalidate();
        QVERIFY(!manager.isLoaded());
        QVERIFY(manager.cachedWaypoints().isEmpty());
        QCOMPARE(describe(awaitTask(manager.load())),
            QStringList({ QStringLiteral("03 Home 46.5,8.25 Flag, Blue"),
                QStringLiteral("04 Sydney <Harbour> -33.5,151 Waypoint") }));
        QCOMPARE(provider->reads, 2);

        // A reload reads even though the manager is loaded. This third parse hands out 05 and 06,
        // so the first waypoint is 05.
        awaitTask(manager.reload());
        QCOMPARE(provider->reads, 3);
        QCOMPARE(manager.cachedWaypoints().first().id, QUuid(QStringLiteral("00000000-0000-0000-0000-000000000005")));
    }

    void withoutAFile_data()
    {
        QTest::addColumn<bool>("hasProvider");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("no provider") << false << false;
        // A provider that answers without data still counts as loaded, with an empty list; having
        // no provider does not.
        QTest::newRow("no Current.gpx on the navigator") << true << true;
    }
    void withoutAFile()
    {
        QFETCH(bool, hasProvider);
        QFETCH(bool, loaded);
        CurrentGPXWaypointManager manager(hasProvider ? std::make_shared<ScriptedProvider>() : nullptr);
        QVERIFY(awaitTask(manager.load()).isEmpty());
        QCOMPARE(manager.isLoaded(), loaded);
    }

    void aDamagedFileFailsAndKeepsNothing()
    {
        auto provider = std::make_shared<ScriptedProvider>();
        // The waypoint element is never closed, so the XML is not well formed and the load has to
        // throw instead of returning the part it could read.
        provider->data = QByteArray("<gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></gpx>");
        CurrentGPXWaypointManager manager(provider);
        QVERIFY_THROWS_EXCEPTION(GPXWriterError, awaitTask(manager.load()));
        QVERIFY(!manager.isLoaded());
    }

    // What a load read before an invalidation or a new provider goes to its caller only.
    void aLoadOvertakenIsNotKept_data()
    {
        QTest::addColumn<bool>("newProvider");
        QTest::newRow("invalidated") << false;
        QTest::newRow("new provider") << true;
    }
    void aLoadOvertakenIsNotKept()
    {
        QFETCH(bool, newProvider);
        auto provider = std::make_shared<ScriptedProvider>();
        provider->data = waypointsFile("Old");
        provider->gate = std::make_shared<QPromise<void>>();
        provider->gate->start();
        CurrentGPXWaypointManager manager(provider, countingIds());
        // The load runs at once up to the gate, as the read count of 1 shows, so what follows
        // overtakes a read that is truly under way.
        QCoro::Task<QList<CurrentGPXWaypoint>> running = manager.load();
        QCOMPARE(provider->reads, 1);
        if (newProvider)
            manager.setProvider(std::make_shared<ScriptedProvider>());
        else
            manager.invalidate();
        // Opening the gate lets the suspended load finish: its caller still receives "Old", while
        // the manager stays unloaded and its cache empty.
        provider->gate->finish();
        QCOMPARE(awaitTask(std::move(running)).first().name, QStringLiteral("Old"));
        QVERIFY(!manager.isLoaded());
        QVERIFY(manager.cachedWaypoints().isEmpty());
    }
};

// The test class has Q_OBJECT inside a .cpp file, so its generated moc code must be included below
// for the program to link.
WL_TEST_MAIN(CurrentGPXWaypointManagerTest)
#include "tst_CurrentGPXWaypointManager.moc"
