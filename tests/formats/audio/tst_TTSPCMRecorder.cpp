/*
 * Tests that text rendered to a speech file, or to an alert MP3, gives audible sound in the
 * expected format and at the right level, and that nothing stays behind in the temporary folder.
 * The temporary folder is redirected once before the first test, so the tests can count entries
 * while a result object is alive and again after it is destroyed. Results are read back by several
 * routes, libsndfile directly, the application's own PCM reader and the decoding helpers, so the
 * writing code is not judged by one reader alone. Two further tests use the PCM reader and writer
 * without any speech: one for sample scale, one for error messages on two threads.
 */
#include "AudioTestSupport.h"
#include "formats/audio/AudioFileError.h"
#include "formats/audio/MP3Encoder.h"
#include "formats/audio/PCMFileReader.h"
#include "formats/audio/PCMFileWriter.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "platform/UuidText.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <functional>
#include <thread>

#include <sndfile.h>

using wl::TemporaryAudioFile;
using wl::TTSPCMRecorder;

namespace {

// Reads a sound file's facts and samples with libsndfile directly.
struct ReadSound {
    int channels = 0;
    int sampleRate = 0;
    // libsndfile's combined value: container type and sample encoding joined with a bitwise OR.
    int format = 0;
    // Interleaved when there is more than one channel, so the size is frames times channels.
    std::vector<std::int16_t> samples;
};

// Throws instead of using QVERIFY, because Qt Test's macros leave with a plain return and so don't
// fit a function that returns a value.
ReadSound readSound(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot open " + path.toStdString());
    // Float samples at full scale 1.0 come back as 16-bit samples of the same level.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    ReadSound sound{info.channels, info.samplerate, info.format, {}};
    // The C call below writes through a raw pointer and cannot grow the vector, so the full size
    // has to be set first.
    sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // The readf variant counts frames, not single samples; passing the sample count would overrun
    // the vector for a stereo file.
    sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots; a slot ending in _data fills
// the rows for the slot of the same name.
class TTSPCMRecorderTest : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run and deleted with the test object. Tests that write fixed file names
    // straight into it remove those files themselves.
    QTemporaryDir m_temp;

    // Our own leftovers only: the speech engine's sound library may park a folder of its own here.
    QStringList leftInTemp() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("Wanderloom-*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The recorder is a local, so the task must finish before this returns; awaitTask sees to
    // that. The caller owns the result and decides by its lifetime how long the folder stays.
    TemporaryAudioFile render(const QString& text, std::optional<QString> voice = std::nullopt)
    {
        TTSPCMRecorder recorder;
        return wl::test::awaitTask(recorder.render(text, std::move(voice)));
    }

    // Hands the error back as a value so that a test can check its kind and its message.
    // Exceptions of other types pass through and fail the test.
    TTSPCMRecorder::RenderError expectRenderFailure(const QString& text, std::optional<QString> voice = std::nullopt)
    {
        try {
            render(text, std::move(voice));
        } catch (const TTSPCMRecorder::RenderError& error) {
            return error;
        }
        // Thrown after the try block, so the handler above can't take it for a rendering error.
        throw std::runtime_error("the rendering did not fail");
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_temp.isValid());
        // Every temporary folder of this test lands here, so leftovers can be counted.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Proves that Qt picked up the new TMPDIR. Otherwise leftInTemp would watch a folder
        // nobody uses, and the checks for an empty folder would pass for nothing. The canonical
        // path is compared because the temporary folder may lie behind a symbolic link.
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
    }

    void rendersSpeechIntoItsOwnFolder()
    {
        {
            // Held in an inner block: the file and its folder must exist up to the closing brace
            // and be gone right after it.
            const TemporaryAudioFile speech = render(QStringLiteral("Fuel stop in two kilometres"));
            const QFileInfo info(speech.path());
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.caf$"))
                        .match(info.fileName())
                        .hasMatch());
            QVERIFY(info.absolutePath() != QDir::tempPath());

            const ReadSound sound = readSound(speech.path());
            QCOMPARE(sound.format, SF_FORMAT_CAF | SF_FORMAT_FLOAT);
            QCOMPARE(sound.channels, 1);
            QVERIFY(sound.sampleRate > 0);
            // With one channel, samples equal frames, so half the rate is half a second: at 22050
            // Hz more than 11025 samples are needed.
            QVERIFY2(sound.samples.size() > static_cast<std::size_t>(sound.sampleRate / 2), "less than half a second of speech");
            // On the 16-bit scale 300 is just under one percent of full level, enough to tell
            // speech from silence or near silence.
            QVERIFY(wl::test::rootMeanSquare(sound.samples) > 300);
            QVERIFY2(leftInTemp().size() == 1, qPrintable(leftInTemp().join(QLatin1Char(' '))));
        }
        QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(QLatin1Char(' '))));
    }

    void emptyTextDeliversNoAudio()
    {
        const TTSPCMRecorder::RenderError error = expectRenderFailure(QString());
        QCOMPARE(error.kind(), TTSPCMRecorder::RenderError::Kind::noAudioDelivered);
        QCOMPARE(error.message(),
                 QStringLiteral("TTS produced no audio — the utterance may be empty or unsupported by the selected voice."));
        // A failure gives the caller no object to clean up with, so the rendering itself must have
        // removed whatever it created.
        QVERIFY(leftInTemp().isEmpty());
    }

    void unknownVoiceFails()
    {
        const TTSPCMRecorder::RenderError error = expectRenderFailure(QStringLiteral("Hello"), QStringLiteral("no-such-voice"));
        QCOMPARE(error.kind(), TTSPCMRecorder::RenderError::Kind::synthesizerFailed);
        QVERIFY(error.message().contains(QStringLiteral("no-such-voice")));
        QVERIFY(leftInTemp().isEmpty());
    }

    void aNamedVoiceSpeaks()
    {
        const TemporaryAudioFile speech = render(QStringLiteral("Guten Tag"), QStringLiteral("de"));
        QVERIFY(wl::test::rootMeanSquare(readSound(speech.path()).samples) > 300);
    }

    void voiceOfOneRenderingDoesNotCarryOver()
    {
        const auto length = [this](std::optional<QString> voice) {
            // The temporary returned by render lives until the end of this full expression, so the
            // file still exists while readSound reads it.
            return static_cast<double>(readSound(render(QStringLiteral("Hello rider"), std::move(voice)).path()).samples.size());
        };
        // The default voice is measured before and after the German one. With 20000 samples
        // before, German must differ by more than 1000, and the last run by less than 200, or the
        // voice has stuck.
        const double before = length(std::nullopt);
        const double german = length(QStringLiteral("de"));
        const double after = length(std::nullopt);
        // The engine varies by a few samples between runs; another voice differs by far more.
        QVERIFY2(std::abs(german - before) > before * 0.05, qPrintable(QStringLiteral("%1 vs %2").arg(german).arg(before)));
        QVERIFY2(std::abs(after - before) < before * 0.01, qPrintable(QStringLiteral("%1 vs %2").arg(after).arg(before)));
    }

    void textIsSpokenNotInterpreted()
    {
        // As markup this would be five seconds of silence and no speech at all.
        const ReadSound sound = readSound(render(QStringLiteral("<break time=\"5s\"/>")).path());
        QVERIFY(wl::test::rootMeanSquare(sound.samples) > 300);
        // Speech of the literal characters must also be shorter than the pause the markup asks
        // for; with one channel, five times the rate is five seconds of samples.
        QVERIFY(sound.samples.size() < static_cast<std::size_t>(sound.sampleRate) * 5);
    }

    void synthesizesAlertMP3()
    {
        {
            const TemporaryAudioFile mp3 = wl::test::awaitTask(TTSPCMRecorder::synthesizeMP3(QStringLiteral("Scenic viewpoint")));
            QVERIFY(mp3.path().endsWith(QStringLiteral(".mp3")));
            const wl::test::ProbedAudio probed = wl::test::probeAudio(mp3.path());
            QCOMPARE(probed.codecName, QStringLiteral("mp3"));
            QCOMPARE(probed.sampleRate, 44100);
            QCOMPARE(probed.channels, 1);
            // In bits per second.
            QCOMPARE(probed.bitRate, 128000);
            QVERIFY(probed.duration > 0.5);
            QVERIFY(wl::test::rootMeanSquare(wl::test::decodeWithFfmpeg(mp3.path())) > 300);
            // Only the MP3's own folder is left: the speech file and its folder are gone.
            QVERIFY2(leftInTemp().size() == 1, qPrintable(leftInTemp().join(QLatin1Char(' '))));
            // The MP3 must be alone in its folder, so no intermediate file may remain beside it.
            QCOMPARE(QDir(QFileInfo(mp3.path()).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(mp3.path()).fileName()});
        }
        QVERIFY(leftInTemp().isEmpty());
    }

    // What the synthesizer says reaches the speech file and the MP3 at its own level: a
    // sample scaled or typed wrongly on the way turns speech into clipped noise.
    void renderingKeepsTheSynthesizersLevel_data()
    {
        // The column name must match the name in QFETCH; each row added here runs the test once.
        QTest::addColumn<QString>("text");
        QTest::newRow("short name") << QStringLiteral("Fuel");
        QTest::newRow("name of a pass") << QStringLiteral("Stelvio Pass, hairpin twenty");
    }

    void renderingKeepsTheSynthesizersLevel()
    {
        QFETCH(QString, text);
        // The reference for rate and loudness. It is a separate synthesis of the same text, so
        // levels are compared by ratio and not sample by sample.
        const wl::test::RenderedPCM spoken = wl::test::renderSpeechPCM(text);

        // The speech file holds the synthesizer's samples at their level: floats within full
        // scale, as loud as a rendering straight from the synthesizer.
        const TemporaryAudioFile speech = render(text);
        wl::PCMFileReader reader(speech.path());
        wl::test::RenderedPCM inFile;
        {
            wl::PCMBuffer buffer;
            buffer.samples.resize(static_cast<std::size_t>(reader.frameCount()));
            reader.readAll(buffer);
            // Moving the samples out leaves the buffer's sample rate intact, so it can still be
            // read on the next line.
            inFile.samples = std::move(buffer.samples);
            inFile.sampleRate = static_cast<int>(buffer.sampleRate);
        }
        QCOMPARE(inFile.sampleRate, spoken.sampleRate);
        const auto peakOf = [](const std::vector<float>& samples) {
            float peak = 0;
            for (const float s : samples)
                peak = std::max(peak, std::abs(s));
            return peak;
        };
        // Catches integer samples stored without scaling: a 16-bit value of 16384 would show up as
        // a peak of 16384 instead of 0.5.
        QVERIFY2(peakOf(inFile.samples) <= 1.0f, qPrintable(QString::number(peakOf(inFile.samples))));
        const double ratio = wl::test::rootMeanSquareOf(inFile.samples) / wl::test::rootMeanSquareOf(spoken.samples);
        // About 3 dB either way, which leaves room for variation between two syntheses while a
        // wrong scale factor falls far outside.
        QVERIFY2(ratio > 0.7 && ratio < 1.4, qPrintable(QStringLiteral("level ratio %1").arg(ratio)));

        // Encoded, the file's own samples come back from another decoder.
        const QString mp3Path = QDir(m_temp.path()).filePath(QStringLiteral("level.mp3"));
        wl::MP3Encoder::encodeNow(speech.path(), 128, 44100.0, mp3Path);
        std::optional<QString> mismatch = wl::test::soundMismatch(wl::test::readFile(mp3Path), inFile);
        // Removed before the check, because a failing QVERIFY2 returns at once and would leave the
        // file behind.
        QFile::remove(mp3Path);
        QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));

        // And the whole alert is the text as spoken.
        const TemporaryAudioFile mp3 = wl::test::awaitTask(TTSPCMRecorder::synthesizeMP3(text));
        mismatch = wl::test::spokenAlertMismatch(wl::test::readFile(mp3.path()), text);
        QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
    }

    // The speech file holds integer samples as floats of the same level, whatever their size.
    void speechFileStoresSamplesAtFullScaleOne()
    {
        const QString path = QDir(m_temp.path()).filePath(QStringLiteral("levels.caf"));
        // Covers zero, both halves, both ends of the 16-bit range and the smallest step: 16384
        // becomes 0.5, -32768 becomes -1.0, and 32767 stays just below 1.0.
        const std::int16_t samples[] = {0, 16384, -16384, 32767, -32768, 1};
        {
            wl::PCMFileWriter writer(path, 1, 22050);
            writer.write(samples, 3);
            // Written in two calls to show that the second one continues after the first; the
            // frame count of 6 and the values read back depend on it.
            writer.write(samples + 3, 3);
            writer.close();
        }
        wl::PCMFileReader reader(path);
        QCOMPARE(reader.frameCount(), 6);
        wl::PCMBuffer buffer;
        buffer.samples.resize(6);
        reader.readAll(buffer);
        // QCOMPARE allows floats a relative difference of about 1 in 100000. Dividing by 32767
        // instead of 32768 would be off by about 3 in 100000, so it would still be caught.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(buffer.samples[static_cast<std::size_t>(i)], static_cast<float>(samples[i]) / 32768.0f);
        QFile::remove(path);
    }

    // The sound library keeps the reason of a failed open in one place for the whole process:
    // two sound files failing to open on two threads at once each keep their own reason.
    void openFailuresKeepTheirOwnReasons_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << false << QStringLiteral("no-such-sound.caf")
                                      << QStringLiteral("Could not open the sound's working file: no such file or "
                                                        "directory.");
        QTest::newRow("file in a missing folder")
            << true << QStringLiteral("no-such-folder/speech.caf")
            << QStringLiteral("Could not open the sound's working file: no such file or directory.");
    }

    void openFailuresKeepTheirOwnReasons()
    {
        QFETCH(bool, writing);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = QDir(m_temp.path()).filePath(name);
        const QString noSound = QDir(m_temp.path()).filePath(QStringLiteral("no-sound.caf"));
        // This file exists but has no sound header, so opening it fails for another reason than a
        // missing file does.
        wl::test::writeFile(noSound, QByteArray(4096, 'x'));
        // Turns an attempt to open into a string that can be compared. An unexpected success gives
        // "opened", which matches neither expected reason and so counts as a mismatch.
        const auto openError = [](const std::function<void()>& open) {
            try {
                open();
            } catch (const wl::AudioFileError& error) {
                return error.message();
            }
            return QStringLiteral("opened");
        };
        const auto ours = [&] {
            if (writing)
                wl::PCMFileWriter writer(path, 1, 22050);
            else
                wl::PCMFileReader reader(path);
        };
        const QString otherMessage = openError([&] { wl::PCMFileReader reader(noSound); });
        // The two reasons must differ, or a mix-up between the threads would go unnoticed.
        QVERIFY2(otherMessage != message, qPrintable(otherMessage));

        // Each thread fails many times over, so that the other's failures fall between an
        // open and the reading of its reason; the log of every failure is left unprinted.
        QLoggingCategory::setFilterRules(QStringLiteral("wanderloom.audio.files.info=false"));
        // A guard, so that the logging rules are reset on a failing check's early return too.
        const auto printAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        constexpr int rounds = 1000;
        QStringList otherMessages;
        // Only this thread touches otherMessages until the join, and only the main thread touches
        // messages, so neither list needs a lock. Mismatches are collected rather than checked
        // here, since a Qt Test macro would only return from the lambda.
        std::thread other([&] {
            for (int i = 0; i < rounds; ++i) {
                const QString got = openError([&] { wl::PCMFileReader reader(noSound); });
                if (got != otherMessage)
                    otherMessages.append(got);
            }
        });
        QStringList messages;
        for (int i = 0; i < rounds; ++i) {
            const QString got = openError(ours);
            if (got != message)
                messages.append(got);
        }
        // Must come before otherMessages is read and before noSound is removed, as the thread
        // opens that file in every round. No check that could return early stands between starting
        // and joining, because destroying a joinable std::thread ends the process.
        other.join();
        QFile::remove(noSound);
        QVERIFY2(messages.isEmpty(), qPrintable(QString::number(messages.size()) + u' ' + messages.value(0)));
        QVERIFY2(otherMessages.isEmpty(),
            qPrintable(QString::number(otherMessages.size()) + u' ' + otherMessages.value(0)));
    }

    void failedSynthesisLeavesNothing()
    {
        try {
            wl::test::awaitTask(TTSPCMRecorder::synthesizeMP3(QString()));
            QFAIL("an empty text gave an MP3");
        } catch (const TTSPCMRecorder::RenderError& error) {
            // The error from the rendering step must reach the caller of the whole MP3 synthesis
            // with its kind unchanged.
            QCOMPARE(error.kind(), TTSPCMRecorder::RenderError::Kind::noAudioDelivered);
        }
        QVERIFY(leftInTemp().isEmpty());
    }

    void concurrentCallsMakeSeparateFiles()
    {
        auto first = TTSPCMRecorder::synthesizeMP3(QStringLiteral("Camping"));
        // The second call is made before the first is awaited, so the two can overlap.
        auto second = TTSPCMRecorder::synthesizeMP3(QStringLiteral("Mountain pass with a long name"));
        const TemporaryAudioFile a = wl::test::awaitTask(std::move(first));
        const TemporaryAudioFile b = wl::test::awaitTask(std::move(second));
        QVERIFY(a.path() != b.path());
        const double da = wl::test::probeAudio(a.path()).duration;
        const double db = wl::test::probeAudio(b.path()).duration;
        // The longer text must give the longer sound, which shows that the two results were not
        // swapped or mixed, something different paths alone would not prove.
        QVERIFY2(db > da, qPrintable(QStringLiteral("%1 vs %2").arg(da).arg(db)));
    }
};

WL_TEST_MAIN(TTSPCMRecorderTest)
#include "tst_TTSPCMRecorder.moc"
