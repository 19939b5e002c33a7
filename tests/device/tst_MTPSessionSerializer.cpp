/*
 * Tests how operations on an MTP session are run and how their staging folder is cleaned.
 * Operations are coroutines handed to MTPSessionSerializer::run, which starts them in order, lets
 * them overlap and counts them in inFlight(). The clean-up asks that count before it removes
 * anything, and it also respects claims, which protect files staged by work outside the
 * serializer. Two strengths of clean-up are compared: one for a reload, which leaves working
 * folders it cannot judge, and one at launch, which takes those too. The staging folders are built
 * in temporary directories with made-up names.
 */
#include "device/MTPSessionSerializer.h"
#include "device/MTPTransferCleanup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <optional>
#include <stdexcept>

using namespace wl;

namespace {

// Suspends like an MTP call does.
QCoro::Task<> pause(int milliseconds)
{
    // The timer lives in the coroutine's frame, so it survives the suspension and goes when the
    // coroutine ends.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await timer;
}

} // namespace

class MTPSessionSerializerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void startsInArrivalOrderAndOverlapsOnceStarted()
    {
        MTPSessionSerializer serializer;
        QStringList events;
        int inFlightWhileRunning = 0;
        // The first waits for the second to end (not for a fixed time, which a slow machine
        // can outlast): a serializer that made the second wait would leave it waiting here.
        auto first = [&]() -> QCoro::Task<int> {
            events.append(QStringLiteral("first starts"));
            // The wait is bounded at 1000 rounds of 5 ms, about five seconds. If the second never
            // ends, the first goes on and the comparison of the events fails instead of the test
            // hanging.
            for (int round = 0; round < 1000 && !events.contains(QStringLiteral("second ends")); ++round)
                co_await pause(5);
            events.append(QStringLiteral("first ends"));
            co_return 1;
        };
        auto second = [&]() -> QCoro::Task<int> {
            events.append(QStringLiteral("second starts"));
            co_await pause(5);
            events.append(QStringLiteral("second ends"));
            co_return 2;
        };
        auto both = [&]() -> QCoro::Task<int> {
            // Both tasks are created before either is awaited. Awaiting the first right away would
            // keep the second from starting and test nothing about overlap.
            QCoro::Task<int> a = serializer.run(first);
            QCoro::Task<int> b = serializer.run(second);
            // Read before the first co_await here, while both operations are suspended in their
            // pauses, so the count must be 2.
            inFlightWhileRunning = serializer.inFlight();
            const int x = co_await std::move(a);
            const int y = co_await std::move(b);
            // Puts both results in one number, 1 * 10 + 2 = 12. Swapped results would give 21.
            co_return x * 10 + y;
        };
        QCOMPARE(wl::test::awaitTask(both()), 12);
        QCOMPARE(inFlightWhileRunning, 2);
        // The second operation ran while the first was suspended: a gate never waits for an operation.
        QCOMPARE(events, QStringList({ "first starts", "second starts", "second ends", "first ends" }));
        QCOMPARE(serializer.inFlight(), 0);
    }

    void anOperationsErrorReachesOnlyItsCaller()
    {
        MTPSessionSerializer serializer;
        auto failing = []() -> QCoro::Task<int> {
            // Suspending first makes the exception arrive after run() has handed back its task, as
            // a lost device would show up in the middle of a call.
            co_await pause(1);
            throw std::runtime_error("device gone");
        };
        bool caught = false;
        try {
            wl::test::awaitTask(serializer.run(failing));
        } catch (const std::runtime_error& error) {
            caught = QByteArray(error.what()) == "device gone";
        }
        QVERIFY(caught);
        // A failed operation must neither block the next one nor stay in the count, which has to
        // be 0 at the end.
        auto next = []() -> QCoro::Task<QString> { co_return QStringLiteral("ran"); };
        QCOMPARE(wl::test::awaitTask(serializer.run(next)), QStringLiteral("ran"));
        QCOMPARE(serializer.inFlight(), 0);
    }

    void cleanupRemovesLeftoversOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("WanderloomMTPTrips"));
        MTPSessionSerializer serializer;
        // A missing folder: nothing happens, nothing is printed.
        QCOMPARE(wl::test::captureStandardOutput([&] { MTPTransferCleanup::removeLeftoverFiles(folder, serializer); }),
            QByteArray());

        // Folders named like staged transfers are leftovers, while My Rides, which has no such
        // name, must stay with its content.
        QDir().mkpath(folder + "/object-65537-12");
        QDir().mkpath(folder + "/E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        QDir().mkpath(folder + "/My Rides");
        wl::test::writeFile(folder + "/Ride.trip", "trip");
        wl::test::writeFile(folder + "/object-65537-12/Ride.trip", "trip");
        wl::test::writeFile(folder + "/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/Ride.trip.tmp", "trip");
        wl::test::writeFile(folder + "/My Rides/keep.gpx", "gpx");
        wl::test::writeFile(folder + "/.hidden", "h");
        wl::test::writeFile(dir.filePath("outside.txt"), "o");
        // The link itself is a leftover and goes, but what it points to lies outside the folder
        // and must stay.
        QVERIFY(QFile::link(dir.filePath("outside.txt"), folder + "/link.txt"));

        // Work in flight: its files may be in use, so nothing goes.
        auto held = [&]() -> QCoro::Task<> {
            // The clean-up is called from within a running operation, so the serializer's count is
            // not zero at that moment.
            auto inside = [&]() -> QCoro::Task<> {
                MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
                co_return;
            };
            co_await serializer.run(inside);
        };
        wl::test::awaitTask(held());
        QVERIFY(QFile::exists(folder + "/Ride.trip"));

        MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
        // QDir::System also lists links whose target is missing, so a link left behind could not
        // go unnoticed.
        QStringList left
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(left, QStringList({ ".hidden", "My Rides" }));
        QVERIFY(QFile::exists(folder + "/My Rides/keep.gpx"));
        QVERIFY(QFile::exists(dir.filePath("outside.txt")));
    }

    // Work outside the serializer (the file manager's own session) claims what it stages:
    // a reload's clean-up leaves a claimed file, a claimed folder and a folder holding a
    // claimed file, and removes each once its claim is gone. The file manager's working
    // folders are left to the clean-up at launch.
    void cleanupSkipsWhatOperationsInFlightOwn()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("WanderloomMTPTrips"));
        const QString uuid = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        QDir().mkpath(folder + "/" + uuid);
        QDir().mkpath(folder + "/download_" + uuid);
        wl::test::writeFile(folder + "/gpx_preview_" + uuid + ".gpx", "gpx");
        wl::test::writeFile(folder + "/" + uuid + "/Ride.trip", "trip");
        wl::test::writeFile(folder + "/Current.gpx", "gpx");
        MTPSessionSerializer serializer;
        // Sorted by name, which puts the capital E of the UUID folder before "download_" and
        // "gpx_preview_".
        const auto left = [&] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        };
        {
            // The claims sit in optionals so that reset() can end each one at a chosen point,
            // before the block closes.
            std::optional<MTPTransferCleanup::Claim> preview(std::in_place, folder + "/gpx_preview_" + uuid + ".gpx");
            std::optional<MTPTransferCleanup::Claim> inside(std::in_place, folder + "/" + uuid + "/Ride.trip");
            // A second claim on the same file. When "inside" ends, this one must still protect the
            // file, so claims on a path have to be counted and not just noted.
            MTPTransferCleanup::Claim twice(folder + "/" + uuid + "/Ride.trip");
            MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
            // Current.gpx had no claim and is gone. The UUID folder stays because of the claimed
            // file inside it.
            QCOMPARE(left(), (QStringList { uuid, "download_" + uuid, "gpx_preview_" + uuid + ".gpx" }));
            preview.reset();
            inside.reset();
            MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
            // The preview went with its claim, while the UUID folder is still held by "twice".
            QCOMPARE(left(), (QStringList { uuid, "download_" + uuid }));
        }
        MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
        QCOMPARE(left(), QStringList { "download_" + uuid });
        {
            // A claim also holds against the stronger clean-up at launch.
            const MTPTransferCleanup::Claim download(folder + "/download_" + uuid);
            MTPTransferCleanup::removeLeftoversAtLaunch(folder, serializer);
            QCOMPARE(left(), QStringList { "download_" + uuid });
        }
        MTPTransferCleanup::removeLeftoversAtLaunch(folder, serializer);
        QCOMPARE(left(), QStringList());
    }

    // A killed run leaves the import wizard's and the vehicle upload's staging folders: they
    // go at the next launch (never while a run may still use them); look-alikes stay.
    void launchRemovesTheStagingFoldersOfAKilledRun()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("WanderloomMTPTrips"));
        const QString uuid = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        const QStringList staging { "WizardImport-" + uuid, "vehicle-upload-a1B2c3" };
        // Each misses the pattern by a little: "notes" is no UUID, a1B2c3d has seven characters
        // instead of six, and a1-2c3 has six but one is a hyphen.
        const QStringList lookalikes { "WizardImport-notes", "vehicle-upload-a1B2c3d", "vehicle-upload-a1-2c3" };
        for (const QString& name : staging + lookalikes) {
            QVERIFY(QDir().mkpath(folder + "/" + name));
            wl::test::writeFile(folder + "/" + name + "/file.gpx", "gpx");
        }
        const auto left = [&] {
            // The names are sorted here in the same way as the expected lists, so the comparison
            // does not depend on the order QDir would choose.
            QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
            names.sort();
            return names;
        };
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        MTPSessionSerializer serializer;
        // The reload clean-up leaves all five folders, even though no operation is in flight and
        // nothing is claimed.
        MTPTransferCleanup::removeLeftoverFiles(folder, serializer);
        QCOMPARE(left(), sorted(staging + lookalikes));
        MTPTransferCleanup::removeLeftoversAtLaunch(folder, serializer);
        QCOMPARE(left(), sorted(lookalikes));
    }
};

WL_TEST_MAIN(MTPSessionSerializerTest)
#include "tst_MTPSessionSerializer.moc"
