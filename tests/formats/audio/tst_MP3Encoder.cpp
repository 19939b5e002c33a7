/*
 * Runs the MP3 encoder on small sound files made on the spot and checks what it leaves behind. All
 * tests but the last write a source into one temporary folder, encode it to 44,100 Hz, and then
 * inspect the MP3 or catch the failure. Good results are measured from outside the encoder, by
 * ffprobe for the frame layout and by ffmpeg and libmpg123 for the sound. For a refused source the
 * kind of error matters, and that no destination file appears. The last test calls the sample
 * conversion directly.
 */
#include "AudioTestSupport.h"
#include "formats/audio/AudioFileError.h"
#include "formats/audio/MP3Encoder.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using wl::AudioFileError;
using wl::MP3Encoder;

class MP3EncoderTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and removed with the test object. Tests therefore use file names of
    // their own, so that a check for a missing destination is not upset by another test's output.
    QTemporaryDir m_dir;

    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Waits for the encoder's task to end, so the destination can be read as soon as this returns.
    // An exception from the encoder must come through here, as expectFailure depends on it.
    void encode(const QString& source, const QString& destination, int bitrate = 128)
    {
        wl::test::awaitTask(MP3Encoder::encode(source, bitrate, 44100.0, destination));
    }

    template <typename Error>
    Error expectFailure(const QString& source, const QString& destination, int bitrate = 128)
    {
        // Only the named type is caught; any other exception passes through and fails the test.
        // The error is returned as a copy so that the caller can look at it after the handler
        // ends. A missing failure is thrown and not checked with QVERIFY, because that macro
        // returns without a value and cannot stand in a function that returns one.
        try {
            encode(source, destination, bitrate);
        } catch (const Error& error) {
            return error;
        }
        throw std::runtime_error("the encoder did not fail as expected");
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_dir.isValid());
    }

    // The rows cover both the resampled and the direct path, and 16-bit as well as float sources.
    void encodesMonoSineAsAlertMP3_data()
    {
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("floatSamples");
        // 1.3 s is no whole number of 1,152-sample passes at any of these rates.
        QTest::newRow("22,050 Hz, resampled") << 22050 << 1.3 << false;
        QTest::newRow("44,100 Hz, as read") << 44100 << 1.3 << false;
        QTest::newRow("48,000 Hz, resampled") << 48000 << 1.3 << false;
        QTest::newRow("48,000 Hz float, resampled") << 48000 << 2.0 << true;
        // Two frames, the second mostly padding (ffmpeg refuses a file of one frame).
        QTest::newRow("just over one pass") << 44100 << 0.03 << false;
    }

    void encodesMonoSineAsAlertMP3()
    {
        QFETCH(int, sourceRate);
        QFETCH(double, seconds);
        QFETCH(bool, floatSamples);
        // The row's tag is part of the name, so no row can pass on a file left by an earlier one.
        const QString source = file(QStringLiteral("sine-%1.wav").arg(QTest::currentDataTag()));
        const QString destination = file(QStringLiteral("sine-%1.mp3").arg(QTest::currentDataTag()));
        wl::test::writeSine(source, sourceRate, 1, seconds, floatSamples);
        // Kept to show afterwards that encoding leaves the source untouched.
        const QByteArray sourceBytes = wl::test::readFile(source);

        encode(source, destination);

        QCOMPARE(wl::test::readFile(source), sourceBytes);
        const wl::test::ProbedAudio probed = wl::test::probeAudio(destination);
        QCOMPARE(probed.codecName, QStringLiteral("mp3"));
        QCOMPARE(probed.sampleRate, 44100);
        QCOMPARE(probed.channels, 1);
        // The default of encode is 128 kbps, and ffprobe reports bits per second.
        QCOMPARE(probed.bitRate, 128000);
        // One frame lasts about 26.1 ms. Padding the last frame can lengthen the sound by less
        // than that, so one frame is the allowed difference.
        const double frame = 1152.0 / 44100.0;
        QVERIFY2(std::abs(probed.duration - seconds) <= frame,
                 qPrintable(QStringLiteral("duration %1 s for %2 s of source").arg(probed.duration).arg(seconds)));

        // One whole frame per 1,152 source samples at 44,100 Hz (the last one padded), frames
        // back to back, the last one ending exactly at the end of the file.
        const std::vector<wl::test::ProbedPacket> packets = wl::test::probePackets(destination);
        // For 1.3 s this is 57,330 samples, or 49.77 frames, so 50 are expected; 0.03 s gives
        // 1,323 samples and 2 frames. The count uses the output rate, whatever the source had.
        const auto expectedFrames = static_cast<std::size_t>(std::ceil(std::llround(seconds * 44100) / 1152.0));
        QCOMPARE(packets.size(), expectedFrames);
        // Starting from 0 also demands that nothing stands before the first frame.
        std::int64_t position = 0;
        for (const wl::test::ProbedPacket& packet : packets) {
            QCOMPARE(packet.position, position);
            // A frame at 128 kbps and 44,100 Hz takes 144 * 128000 / 44100 = 417.96 bytes on
            // average, so frames have 417 bytes, or 418 with the padding byte.
            QVERIFY2(packet.size == 417 || packet.size == 418, qPrintable(QString::number(packet.size)));
            position += packet.size;
        }
        // Any bytes after the last frame would make the file longer than the sum.
        QCOMPARE(QFileInfo(destination).size(), position);

        // The tone itself must survive: right loudness and right pitch (a wrong resampling
        // ratio or sample conversion shows here).
        const std::vector<std::int16_t> decoded = wl::test::decodeWithFfmpeg(destination);
        // The shortest row is left out of the exact checks, since padding makes up much of its two
        // frames and would pull the figures down.
        if (seconds >= 1.0) {
            // A wrong scale or garbage is far outside this.
            const double expectedRms = 0.5 * 32767 / std::sqrt(2.0);
            // A sine at half scale has an RMS of about 11,585, so anything from about 9,268 to
            // 13,902 passes.
            QVERIFY2(std::abs(wl::test::rootMeanSquare(decoded) - expectedRms) < expectedRms * 0.2,
                     qPrintable(QString::number(wl::test::rootMeanSquare(decoded))));
            // Twice 440 Hz, give or take 15 Hz. A 22,050 Hz source written out without resampling
            // would play at double speed and give about 1,760.
            const double crossings = wl::test::zeroCrossingsPerSecond(decoded, 44100);
            QVERIFY2(std::abs(crossings - 880.0) < 30.0, qPrintable(QString::number(crossings)));
            // Decoded by another decoder, the tone lines up with the samples it was made from.
            const wl::test::RenderedPCM sine = wl::test::sinePCM(sourceRate, seconds);
            // The reference is made at the source's rate, not the MP3's, as compareSound brings
            // the decoded samples to it. The defaults apply: waveform likeness of at least 0.9.
            const std::optional<QString> mismatch = wl::test::soundMismatch(wl::test::readFile(destination), sine);
            QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
        } else {
            // Only shows that there is sound at all and not silence.
            QVERIFY(wl::test::rootMeanSquare(decoded) > 1000);
        }
    }

    // The same tone in two channels; the encoder must refuse it and not mix it down.
    void refusesStereoSource()
    {
        const QString source = file(QStringLiteral("stereo.wav"));
        const QString destination = file(QStringLiteral("stereo.mp3"));
        wl::test::writeSine(source, 44100, 2, 0.5);

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::nonMonoSource);
        QCOMPARE(error.channelCount(), 2);
        QCOMPARE(error.message(), QStringLiteral("MP3Encoder requires mono PCM input (got 2 channels)."));
        QVERIFY(!QFileInfo::exists(destination));
    }

    // 100 kbps is not among the bit rates of MPEG-1 Layer III, while the source itself is one that
    // other tests encode, so the refusal can only come from the bit rate.
    void refusesBitrateShineDoesNotOffer()
    {
        const QString source = file(QStringLiteral("bitrate.wav"));
        const QString destination = file(QStringLiteral("bitrate.mp3"));
        wl::test::writeSine(source, 44100, 1, 0.5);

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination, 100);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::unsupportedConfiguration);
        QCOMPARE(error.message(),
                 QStringLiteral("Shine does not support this sample rate / bitrate combination (sampleRate=44100 Hz, bitrate=100 kbps)."));
        QVERIFY(!QFileInfo::exists(destination));
    }

    // An empty vector still makes a valid WAV file with a header and no frames, so this reaches
    // the encoder's own check and not a file error.
    void refusesSourceWithoutFrames()
    {
        const QString source = file(QStringLiteral("empty.wav"));
        const QString destination = file(QStringLiteral("empty.mp3"));
        wl::test::writeMonoFloat(source, 44100, {});

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::noAudio);
        QVERIFY(!QFileInfo::exists(destination));
    }

    // Going from 100 Hz to 44,100 Hz is a ratio of 441. The tone cannot be held at such a low
    // rate, but only the rate matters here.
    void reportsRatesTooFarApartForTheResampler()
    {
        const QString source = file(QStringLiteral("slow.wav"));
        const QString destination = file(QStringLiteral("slow.mp3"));
        wl::test::writeSine(source, 100, 1, 1.0);

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::resamplingFailed);
        // Must come before the next check, which reads the optional's value. The resampler's
        // wording is taken from the error itself, so the test does not fix it.
        QVERIFY(error.underlying().has_value());
        QCOMPARE(error.message(), QStringLiteral("Failed to resample PCM: ") + *error.underlying());
        QVERIFY(!QFileInfo::exists(destination));
    }

    // File errors must arrive as AudioFileError and not wrapped in the encoder's own type. Both
    // cases have the same kind, so the path is what tells whether the source or the destination
    // failed.
    void passesFileErrorsOn()
    {
        const QString missing = file(QStringLiteral("no-such-source.wav"));
        const AudioFileError openError = expectFailure<AudioFileError>(missing, file(QStringLiteral("never.mp3")));
        QCOMPARE(openError.kind(), AudioFileError::Kind::openFailed);
        QCOMPARE(openError.path(), missing);

        // The encoder has started when the destination turns out unwritable; it must be closed
        // (a leak here fails under the leak checker).
        const QString source = file(QStringLiteral("fine.wav"));
        wl::test::writeSine(source, 44100, 1, 0.2);
        const QString unwritable = file(QStringLiteral("no-such-folder/out.mp3"));
        const AudioFileError writeError = expectFailure<AudioFileError>(source, unwritable);
        QCOMPARE(writeError.kind(), AudioFileError::Kind::openFailed);
        QCOMPARE(writeError.path(), unwritable);
    }

    // The old file is far longer than the new one: 0.5 s makes 20 frames, about 8,360 bytes
    // against 100,000. If the old content were only overwritten from the start, its tail would
    // remain. A run of 16 is searched for because a single such byte can occur in MP3 data.
    void replacesAnExistingDestination()
    {
        const QString source = file(QStringLiteral("replace.wav"));
        const QString destination = file(QStringLiteral("replace.mp3"));
        wl::test::writeSine(source, 44100, 1, 0.5);
        wl::test::writeFile(destination, QByteArray(100000, 'x'));

        encode(source, destination);

        QVERIFY(!wl::test::readFile(destination).contains(QByteArray(16, 'x')));
        QCOMPARE(wl::test::probeAudio(destination).codecName, QStringLiteral("mp3"));
    }

    // A loud source must come back from the MP3 at its own level where it fits, and never past
    // full scale: a clipped alert is what a rider hears as crackle.
    void keepsLoudSourcesUnclippedAfterDecoding_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<double>("peakDbfs");
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("levelKept");
        // The kind travels as an int, which QTest can store without a declared metatype, and is
        // cast back in the test.
        const int wav = int(wl::test::SoundFileKind::wav16);
        const int caf = int(wl::test::SoundFileKind::cafFloat);
        QTest::newRow("tone at -0.9 dBFS, 16-bit WAV") << "sine" << -0.9 << 44100 << wav << false;
        QTest::newRow("tone at -0.9 dBFS, float CAF, resampled") << "sine" << -0.9 << 48000 << caf << false;
        QTest::newRow("tone at full scale, float CAF") << "sine" << 0.0 << 44100 << caf << false;
        QTest::newRow("square wave at full scale") << "square" << 0.0 << 44100 << wav << false;
        QTest::newRow("white noise at full scale") << "noise" << 0.0 << 44100 << wav << false;
        QTest::newRow("speech at full scale") << "speech" << 0.0 << 44100 << wav << false;
        QTest::newRow("tone at -6 dBFS keeps its level") << "sine" << -6.0 << 44100 << wav << true;
        QTest::newRow("tone at -20 dBFS keeps its level") << "sine" << -20.0 << 44100 << wav << true;
    }

    void keepsLoudSourcesUnclippedAfterDecoding()
    {
        QFETCH(QString, shape);
        QFETCH(double, peakDbfs);
        QFETCH(int, sourceRate);
        QFETCH(int, kind);
        QFETCH(bool, levelKept);

        std::vector<float> samples;
        // The row must give 44,100 Hz as its rate, because the doubling below turns the
        // synthesizer's 22,050 Hz into exactly that; the comparison guards this.
        if (shape == QLatin1String("speech")) {
            const wl::test::RenderedPCM speech = wl::test::renderSpeechPCM(QStringLiteral("Fuel stop in two kilometres"));
            QCOMPARE(speech.sampleRate, 22050);
            // Doubled to 44,100 Hz by repeating samples: the level is what matters here.
            for (const float sample : speech.samples)
                samples.insert(samples.end(), 2, sample);
        } else {
            const auto frames = static_cast<std::size_t>(sourceRate) * 2;
            // A fixed start value gives the same noise on every run. The unsigned arithmetic wraps
            // at 32 bits, which the generator relies on.
            std::uint32_t noise = 12345;
            for (std::size_t i = 0; i < frames; ++i) {
                const double phase = std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / sourceRate);
                noise = noise * 1664525u + 1013904223u;
                // Noise runs from 0 to 4294967295; dividing by 2147483648 and taking off 1 spreads
                // it from -1 to just under 1. Any other shape name falls through to the plain
                // sine.
                const double value = shape == QLatin1String("square") ? (phase >= 0 ? 1.0 : -1.0)
                    : shape == QLatin1String("noise")                 ? double(noise) / 2147483648.0 - 1.0
                                                                      : phase;
                samples.push_back(static_cast<float>(value));
            }
        }
        // The samples are divided by their measured peak, so that the loudest one lands on the
        // row's level whatever the shape: -6 dBFS gives a peak of about 0.501. The peak must be
        // above 0, so a silent shape cannot be used.
        float peak = 0;
        for (const float sample : samples)
            peak = std::max(peak, std::abs(sample));
        // Just under full scale, so that 16-bit storage does not clip the source itself.
        const float scale = static_cast<float>(std::pow(10.0, peakDbfs / 20.0) * 32767.0 / 32768.0) / peak;
        for (float& sample : samples)
            sample *= scale;

        const QString source = file(QStringLiteral("loud-%1.%2").arg(QTest::currentDataTag()).arg(kind == int(wl::test::SoundFileKind::wav16) ? "wav" : "caf"));
        const QString destination = file(QStringLiteral("loud-%1.mp3").arg(QTest::currentDataTag()));
        wl::test::writeMonoSound(source, sourceRate, samples, wl::test::SoundFileKind(kind));

        encode(source, destination);

        const wl::test::DecodedMP3 decoded = wl::test::decodeMP3(wl::test::readFile(destination));
        QCOMPARE(decoded.sampleRate, 44100);
        std::size_t atFullScale = 0;
        int decodedPeak = 0;
        // Stricter than soundMismatch, which lets a small share through: here a single sample at
        // full scale fails the row.
        for (const std::int16_t sample : decoded.samples) {
            atFullScale += (sample >= 32767 || sample <= -32767) ? 1 : 0;
            decodedPeak = std::max(decodedPeak, std::abs(int(sample)));
        }
        QVERIFY2(atFullScale == 0, qPrintable(QStringLiteral("%1 of %2 samples at full scale").arg(atFullScale).arg(decoded.samples.size())));
        // Turned down no more than it has to be: a loud sound stays loud.
        const double decodedPeakDbfs = 20 * std::log10(decodedPeak / 32768.0);
        // A source at 0 or -0.9 dBFS must peak above -7 dBFS after decoding, and one at -20 dBFS
        // above -26. A silent result has a peak of minus infinity and fails.
        QVERIFY2(decodedPeakDbfs > std::min(peakDbfs, -1.0) - 6.0, qPrintable(QStringLiteral("decoded peak %1 dBFS").arg(decodedPeakDbfs)));
        if (levelKept) {
            // The float RMS is brought to the 16-bit scale first. Padding costs little: 88,200
            // samples become 77 frames, or 88,704 samples, which lowers the RMS by about 0.02 dB,
            // well within the 0.3 dB allowed.
            const double sourceRms = wl::test::rootMeanSquareOf(samples) * 32768.0;
            const double difference = 20 * std::log10(wl::test::rootMeanSquare(decoded.samples) / sourceRms);
            QVERIFY2(std::abs(difference) < 0.3, qPrintable(QStringLiteral("level changed by %1 dB").arg(difference)));
        }
    }

    // Full scale is 32767 on both sides, so -32768 is never expected. Half scale is 16383.5 and
    // loses its fraction toward zero with either sign, giving 16383 and -16383. A value that is
    // not a number is expected at positive full scale.
    void convertsSamplesSymmetrically_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<int>("expected");
        QTest::newRow("full scale") << 1.0f << 32767;
        QTest::newRow("above full scale") << 1.5f << 32767;
        QTest::newRow("negative full scale") << -1.0f << -32767;
        QTest::newRow("below negative full scale") << -1.5f << -32767;
        QTest::newRow("half, cut toward zero") << 0.5f << 16383;
        QTest::newRow("negative half, cut toward zero") << -0.5f << -16383;
        QTest::newRow("silence") << 0.0f << 0;
        QTest::newRow("not a number") << std::nanf("") << 32767;
    }

    void convertsSamplesSymmetrically()
    {
        QFETCH(float, sample);
        QFETCH(int, expected);
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(int(MP3Encoder::pcm16Sample(sample)), expected);
    }
};

WL_TEST_MAIN(MP3EncoderTest)
#include "tst_MP3Encoder.moc"
