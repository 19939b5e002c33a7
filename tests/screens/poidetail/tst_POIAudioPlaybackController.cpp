// The playback of a point's sound: idle and playing, with fake players, and the Qt Multimedia
// player's report of a file it cannot play.
#include "FakeAudioPlayer.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "platform/GuardedFileRead.h"
#include "screens/poidetail/MultimediaAudioPlayer.h"
#include "screens/poidetail/POIAudioPlaybackController.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::FakeAudioPlayer;

// Plays sounds through the controller while the test stands in for the audio output. The installed
// factory hands the controller fake players that share one log; the test reads from it what was
// played or stopped, and uses its current player to end a sound or make it fail. Tests of the Qt
// Multimedia player clear the factory, create that player directly and wait for its signals, as
// its reports may come through the event loop.
class POIAudioPlaybackControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    // Shared with the factory and the fake players, and replaced before each test, so its counts
    // start at zero.
    std::shared_ptr<FakeAudioPlayer::Log> log;

    // The content is no real audio, which the fake player doesn't mind: it goes by the path alone
    // and fails if that contains "broken".
    QUrl file(const QString& name)
    {
        const QString path = files.filePath(name);
        test::writeFile(path, QByteArray("ID3 not really audio"));
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init() { log = FakeAudioPlayer::install(); }
    // The factory is process-wide, so it is cleared here and a test's fake players don't outlast
    // the test.
    void cleanup() { POIAudioPlayers::setFactory({}); }

    void playsToTheEndAndAgainFromTheStart()
    {
        POIAudioPlaybackController controller;
        QSignalSpy changes(&controller, &POIAudioPlaybackController::isPlayingChanged);
        const QUrl alert = file(QStringLiteral("alert.mp3"));
        controller.play(alert);
        QVERIFY(controller.isPlaying());
        QCOMPARE(log->played, QStringList { alert.toLocalFile() });
        log->current->end();
        QVERIFY(!controller.isPlaying());
        // One change when the sound started and one when it ended.
        QCOMPARE(changes.count(), 2);

        // A new player: the file starts again from its beginning.
        controller.play(alert);
        QVERIFY(controller.isPlaying());
        QCOMPARE(log->played.size(), 2);
        QVERIFY(controller.playbackError().isEmpty());
    }

    void stoppingWhileIdleChangesNothing()
    {
        POIAudioPlaybackController controller;
        QSignalSpy changes(&controller, &POIAudioPlaybackController::isPlayingChanged);
        controller.stop();
        QVERIFY(!controller.isPlaying());
        QCOMPARE(changes.count(), 0);
        // Without a sound there is no player to stop, so the log stays untouched.
        QCOMPARE(log->stops, 0);
    }

    void aSecondFileEndsTheFirst()
    {
        POIAudioPlaybackController controller;
        controller.play(file(QStringLiteral("one.mp3")));
        // A QPointer turns null when the player is deleted, so the lines below can tell whether it
        // still exists before they use it.
        QPointer<FakeAudioPlayer> first = log->current;
        controller.play(file(QStringLiteral("two.mp3")));
        // Starting the second file stopped the first player once.
        QCOMPARE(log->stops, 1);
        QVERIFY(controller.isPlaying());
        // The first player's late report no longer counts.
        if (first)
            first->end();
        QVERIFY(controller.isPlaying());
        QVERIFY(log->current != first);
        // Retried with the event loop running, so a player that is deleted later, not within
        // play(), passes too. What matters is that it does go.
        QTRY_VERIFY(!first);
    }

    void toggleStopsWhatPlays()
    {
        POIAudioPlaybackController controller;
        const QUrl alert = file(QStringLiteral("alert.mp3"));
        controller.toggle(alert);
        QVERIFY(controller.isPlaying());
        controller.toggle(alert);
        // The second toggle of the same file stops it and doesn't start it again: one file played,
        // one stop.
        QVERIFY(!controller.isPlaying());
        QCOMPARE(log->stops, 1);
        QCOMPARE(log->played.size(), 1);
    }

    void aFileThatCannotBePlayedSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "gone.mp3" << false << "Failed to load gone.mp3: The file does not exist.";
        QTest::newRow("undecodable") << "broken.mp3" << true << "Failed to load broken.mp3: Could not decode the file.";
    }

    void aFileThatCannotBePlayedSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        POIAudioPlaybackController controller;
        // The missing file lies in a subfolder that is never made. As the message is compared
        // whole, it also shows that the folder is left out of it.
        const QUrl url = exists ? file(name) : QUrl::fromLocalFile(files.filePath(QStringLiteral("sub/")) + name);
        // The fake player reports "broken" from within play(), so the controller has to cope with
        // a failure that arrives before its own call to the player has returned.
        const QByteArray output = test::captureStandardOutput([&] { controller.play(url); });
        QVERIFY(!controller.isPlaying());
        QCOMPARE(controller.playbackError(), message);
        // Only the file name, not its folder.
        QCOMPARE(output, QByteArray("[POIAudioPlayback] ") + message.toUtf8() + '\n');
        // A missing file is turned away before a player is asked; an undecodable one gets as far
        // as the player.
        QCOMPARE(log->played.size(), exists ? 1 : 0);

        // The next play starts clean.
        controller.play(file(QStringLiteral("fine.mp3")));
        QVERIFY(controller.isPlaying());
        QVERIFY(controller.playbackError().isEmpty());
    }

    // A package's sound that is no regular file or leads out of the package by a link is not
    // played, unopened, and says why; the real player, handed such a file, opens nothing
    // either and reports the same. A sound that grows past the package limit once it is read
    // looks like a sound to the playback, and the real player refuses it as it reads it.
    void aPackageSoundIsPlayedOnlyFromThePackage_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder, POIPackageGPIBuilder::maximumAudioFileSize);
    }
    void aPackageSoundIsPlayedOnlyFromThePackage()
    {
        QFETCH(test::HostileEntry, entry);
        QTemporaryDir package;
        const QString path = package.filePath(QStringLiteral("alert.mp3"));
        WL_MAKE_HOSTILE_ENTRY(entry, path, "ID3 not really audio", POIPackageGPIBuilder::maximumAudioFileSize);
        // Null for entries that need no watching, hence the test for null at the end.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        const QString reason
            = test::hostileEntryReason(entry, package.path(), POIPackageGPIBuilder::maximumAudioFileSize);
        POIAudioPlaybackController controller;
        const QString message = QStringLiteral("Failed to load alert.mp3: ") + reason;
        const QByteArray output
            = test::captureStandardOutput([&] { controller.play(QUrl::fromLocalFile(path), package.path()); });
        // This entry still passes the controller's check, and the fake player reads nothing, so
        // playback starts. The refusal is left to the real player further down.
        if (entry == test::HostileEntry::growing) {
            QVERIFY(controller.isPlaying());
            controller.stop();
        } else {
            QVERIFY(!controller.isPlaying());
            QCOMPARE(controller.playbackError(), message);
            QCOMPARE(output, QByteArray("[POIAudioPlayback] ") + message.toUtf8() + '\n');
            QCOMPARE(log->played, QStringList());
        }
        // From here the real player is handed the same path and package folder without the
        // controller, so its own check is what is tested.
        POIAudioPlayers::setFactory({});
        MultimediaAudioPlayer player;
        QSignalSpy failed(&player, &POIAudioPlayer::failed);
        player.play({ path, package.path() });
        QTRY_COMPARE(failed.count(), 1);
        // The bare reason, without the "Failed to load" prefix, which the controller adds.
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A package's sound larger than any package sound is not played and says why.
    void aPackageSoundPastTheLimitIsNotPlayed()
    {
        QTemporaryDir package;
        const QString path = package.filePath(QStringLiteral("alert.mp3"));
        // 3 shifted left by 30 is 3221225472 bytes, more than a 32-bit int can hold, hence the
        // qint64. The file is sparse, so it takes up little of the disk.
        test::makeSparseFile(path, qint64(3) << 30, "ID3");
        const QString reason = fileTooLargeReason(POIPackageGPIBuilder::maximumAudioFileSize);
        POIAudioPlaybackController controller;
        test::captureStandardOutput([&] { controller.play(QUrl::fromLocalFile(path), package.path()); });
        QVERIFY(!controller.isPlaying());
        QCOMPARE(controller.playbackError(), QStringLiteral("Failed to load alert.mp3: ") + reason);
        // Refused on its size before any player was asked.
        QCOMPARE(log->played, QStringList());
        POIAudioPlayers::setFactory({});
        MultimediaAudioPlayer player;
        QSignalSpy failed(&player, &POIAudioPlayer::failed);
        player.play({ path, package.path() });
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
    }

    void aDecodingErrorDuringPlaybackEndsIt()
    {
        POIAudioPlaybackController controller;
        controller.play(file(QStringLiteral("alert.mp3")));
        // The failure comes after playback has begun, unlike that of a "broken" file, and has to
        // end it with the same kind of message.
        test::captureStandardOutput([&] { log->current->fail(QStringLiteral("Stream error")); });
        QVERIFY(!controller.isPlaying());
        QCOMPARE(controller.playbackError(), QStringLiteral("Failed to load alert.mp3: Stream error"));
    }

    void theMultimediaPlayerReportsAFileItCannotPlay()
    {
        POIAudioPlayers::setFactory({});
        MultimediaAudioPlayer player;
        QSignalSpy failed(&player, &POIAudioPlayer::failed);
        QSignalSpy finished(&player, &POIAudioPlayer::finished);
        const QUrl junk = file(QStringLiteral("junk.mp3"));
        // Replaces the text file() has written with 4096 equal bytes, in which there is no audio
        // to decode.
        test::writeFile(junk.toLocalFile(), QByteArray(4096, '\x5a'));
        player.play(junk.toLocalFile());
        // The long limit leaves time for the multimedia backend to load on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // A second report, or a late finished signal, would arrive in this time; the counts below
        // show that the failure is told once and not followed by an end.
        QTest::qWait(200);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(POIAudioPlaybackControllerTest)
#include "tst_POIAudioPlaybackController.moc"
