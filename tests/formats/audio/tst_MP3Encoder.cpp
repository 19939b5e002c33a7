#include "AudioTestSupport.h"
#include "formats/audio/AudioFileError.h"
#include "formats/audio/MP3Encoder.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cmath>

using wl::AudioFileError;
using wl::MP3Encoder;

class MP3EncoderTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    void encode(const QString& source, const QString& destination, int bitrate = 128)
    {
        wl::test::awaitTask(MP3Encoder::encode(source, bitrate, 44100.0, destination));
    }

    template <typename Error>
    Error expectFailure(const QString& source, const QString& destination, int bitrate = 128)
    {
        try {
            encode(source, destination, bitrate);
        } catch (const Error& error) {
            return error;
        }
        throw std::runtime_error("the encoder did not fail as expected");
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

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
        const QString source = file(QStringLiteral("sine-%1.wav").arg(QTest::currentDataTag()));
        const QString destination = file(QStringLiteral("sine-%1.mp3").arg(QTest::currentDataTag()));
        wl::test::writeSine(source, sourceRate, 1, seconds, floatSamples);
        const QByteArray sourceBytes = wl::test::readFile(source);

        encode(source, destination);

        QCOMPARE(wl::test::readFile(source), sourceBytes);
        const wl::test::ProbedAudio probed = wl::test::probeAudio(destination);
        QCOMPARE(probed.codecName, QStringLiteral("mp3"));
        QCOMPARE(probed.sampleRate, 44100);
        QCOMPARE(probed.channels, 1);
        QCOMPARE(probed.bitRate, 128000);
        const double frame = 1152.0 / 44100.0;
        QVERIFY2(std::abs(probed.duration - seconds) <= frame,
                 qPrintable(QStringLiteral("duration %1 s for %2 s of source").arg(probed.duration).arg(seconds)));

        // One whole frame per 1,152 source samples at 44,100 Hz (the last one padded), frames
        // back to back, the last one ending exactly at the end of the file.
        const std::vector<wl::test::ProbedPacket> packets = wl::test::probePackets(destination);
        const auto expectedFrames = static_cast<std::size_t>(std::ceil(std::llround(seconds * 44100) / 1152.0));
        QCOMPARE(packets.size(), expectedFrames);
        std::int64_t position = 0;
        for (const wl::test::ProbedPacket& packet : packets) {
            QCOMPARE(packet.position, position);
            QVERIFY2(packet.size == 417 || packet.size == 418, qPrintable(QString::number(packet.size)));
            position += packet.size;
        }
        QCOMPARE(QFileInfo(destination).size(), position);

        // The tone itself must survive: right loudness and right pitch (a wrong resampling
        // ratio or sample conversion shows here).
        const std::vector<std::int16_t> decoded = wl::test::decodeWithFfmpeg(destination);
        if (seconds >= 1.0) {
            // Shine's output runs about 1 dB loud; a wrong scale or garbage is far outside this.
            const double expectedRms = 0.5 * 32767 / std::sqrt(2.0);
            QVERIFY2(std::abs(wl::test::rootMeanSquare(decoded) - expectedRms) < expectedRms * 0.2,
                     qPrintable(QString::number(wl::test::rootMeanSquare(decoded))));
            const double crossings = wl::test::zeroCrossingsPerSecond(decoded, 44100);
            QVERIFY2(std::abs(crossings - 880.0) < 30.0, qPrintable(QString::number(crossings)));
            // Decoded by another decoder, the tone lines up with the samples it was made from.
            const wl::test::RenderedPCM sine = wl::test::sinePCM(sourceRate, seconds);
            const std::optional<QString> mismatch = wl::test::soundMismatch(wl::test::readFile(destination), sine);
            QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
        } else {
            QVERIFY(wl::test::rootMeanSquare(decoded) > 1000);
        }
    }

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

    void refusesSourceWithoutFrames()
    {
        const QString source = file(QStringLiteral("empty.wav"));
        const QString destination = file(QStringLiteral("empty.mp3"));
        wl::test::writeMonoFloat(source, 44100, {});

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::noAudio);
        QVERIFY(!QFileInfo::exists(destination));
    }

    void reportsRatesTooFarApartForTheResampler()
    {
        const QString source = file(QStringLiteral("slow.wav"));
        const QString destination = file(QStringLiteral("slow.mp3"));
        wl::test::writeSine(source, 100, 1, 1.0);

        const MP3Encoder::Error error = expectFailure<MP3Encoder::Error>(source, destination);
        QCOMPARE(error.kind(), MP3Encoder::Error::Kind::resamplingFailed);
        QVERIFY(error.underlying().has_value());
        QCOMPARE(error.message(), QStringLiteral("Failed to resample PCM: ") + *error.underlying());
        QVERIFY(!QFileInfo::exists(destination));
    }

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
        QCOMPARE(int(MP3Encoder::pcm16Sample(sample)), expected);
    }
};

WL_TEST_MAIN(MP3EncoderTest)
#include "tst_MP3Encoder.moc"
