/*
 * Makes test sounds, reads finished audio files back, and judges whether an MP3 still holds the
 * sound it was made from. Sources are either files written through libsndfile or samples in memory
 * with full scale at 1.0. Files are examined by running ffprobe and ffmpeg as child processes,
 * while MP3 bytes in memory go through libmpg123, so two separate decoders can vouch for one
 * result. The path through soundMismatch joins the pieces: it decodes, lets compareSound measure
 * level, clipping, delay and likeness, and turns the figures into nothing or a text. Failed
 * writes, tools and decodes throw.
 */
#include "AudioTestSupport.h"

#include "formats/audio/EspeakSynthesizer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QtTest>

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace wl::test {

namespace {

// Writes interleaved samples through libsndfile, which converts the floats to the sample format
// asked for. The vector's size must be a whole multiple of the channels: 6 values in 2 channels
// make 3 frames, and a seventh would be left out by the integer division.
void writeFrames(const QString& path, int sampleRate, int channels, int format, const std::vector<float>& interleaved,
                 int container = SF_FORMAT_WAV)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = container | format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) gives the reason of the failed open.
    if (!file)
        throw std::runtime_error(std::string("cannot write test sound: ") + sf_strerror(nullptr));
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    // Checked only after sf_close, so the handle is released on the failing path too.
    if (written != frames)
        throw std::runtime_error("short write of test sound");
}

// Runs a program to its end and returns what it wrote to standard output. A program that cannot
// start, takes longer than 60 seconds, crashes or exits with a code other than 0 ends in an
// exception carrying its standard error, so callers can go straight to parsing.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + QString::fromUtf8(process.readAllStandardError())).toStdString());
    return process.readAllStandardOutput();
}

} // namespace

void writeSine(const QString& path, int sampleRate, int channels, double seconds, bool floatSamples)
{
    // Rounded rather than cut, because a product such as 1.3 * 22050 need not come out exact in
    // floating point; here it gives 28,665 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / sampleRate));
        // Each channel of a frame gets the same value: with two channels, frame 3 fills places 6
        // and 7.
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    writeFrames(path, sampleRate, channels, floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16, samples);
}

void writeMonoFloat(const QString& path, int sampleRate, const std::vector<float>& samples)
{
    writeFrames(path, sampleRate, 1, SF_FORMAT_FLOAT, samples);
}

void writeMonoSound(const QString& path, int sampleRate, const std::vector<float>& samples, SoundFileKind kind)
{
    if (kind == SoundFileKind::wav16)
        writeFrames(path, sampleRate, 1, SF_FORMAT_PCM_16, samples);
    else
        writeFrames(path, sampleRate, 1, SF_FORMAT_FLOAT, samples, SF_FORMAT_CAF);
}

ProbedAudio probeAudio(const QString& path)
{
    // a:0 asks for the first audio stream only, so a file without audio gives an empty list and
    // the size check below throws.
    const QByteArray json = run(QStringLiteral("ffprobe"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=duration"),
                                 QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.size() != 1)
        throw std::runtime_error("ffprobe found no audio stream");
    const QJsonObject stream = streams.first().toObject();
    ProbedAudio probed;
    probed.codecName = stream.value(QStringLiteral("codec_name")).toString();
    // ffprobe's JSON holds the sample rate, bit rate and duration as strings but the channel count
    // as a number, hence the two ways of reading. A value that is missing or does not parse
    // becomes 0 and raises no error.
    probed.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
    probed.channels = stream.value(QStringLiteral("channels")).toInt();
    probed.bitRate = stream.value(QStringLiteral("bit_rate")).toString().toLongLong();
    probed.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return probed;
}

std::vector<ProbedPacket> probePackets(const QString& path)
{
    // No stream is selected here, so the packets of every stream in the file are listed.
    const QByteArray json = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                            QStringLiteral("packet=pos,size"), QStringLiteral("-of"), QStringLiteral("json"), path});
    std::vector<ProbedPacket> packets;
    const QJsonArray array = QJsonDocument::fromJson(json).object().value(QStringLiteral("packets")).toArray();
    for (const QJsonValue& value : array) {
        const QJsonObject packet = value.toObject();
        // Position and size arrive as strings as well. The braces fill ProbedPacket by the order
        // of its fields, so reordering those would silently swap the two values.
        packets.push_back({packet.value(QStringLiteral("pos")).toString().toLongLong(), packet.value(QStringLiteral("size")).toString().toLongLong()});
    }
    return packets;
}

// Has ffmpeg write bare 16-bit samples to standard output, with no header to skip. The -ac 1 mixes
// the channels into one, and since no rate is given the samples keep the file's own.
std::vector<std::int16_t> decodeWithFfmpeg(const QString& path)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                                                          QStringLiteral("1"), QStringLiteral("-")});
    // Two bytes make one sample, and an odd last byte would be dropped. The bytes are copied as
    // they come, which needs a little-endian machine.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

DecodedMP3 decodeMP3(const QByteArray& mp3)
{
    // Frees the handle on every way out of the function, including the exceptions below.
    struct Deleter {
        void operator()(mpg123_handle* handle) const
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    };
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, Deleter> handle(mpg123_new(nullptr, &error));
    if (!handle || error != MPG123_OK)
        throw std::runtime_error("libmpg123 did not start");
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_MONO, 0);
    // All output formats are cleared before the wanted ones are added. The loop below reads the
    // output as 16-bit mono, so no other encoding may stay enabled.
    mpg123_format_none(handle.get());
    for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(handle.get(), rate, MPG123_MONO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(handle.get()) != MPG123_OK)
        throw std::runtime_error("libmpg123 did not open a feed");
    DecodedMP3 decoded;
    std::vector<unsigned char> chunk(16384);
    size_t done = 0;
    // The first call hands over all the bytes; the later ones pass no input and only fetch more
    // output. A chunk of 16,384 bytes holds 8,192 samples, so longer sounds take several rounds.
    int status = mpg123_decode(handle.get(), reinterpret_cast<const unsigned char*>(mp3.constData()),
                               static_cast<size_t>(mp3.size()), chunk.data(), chunk.size(), &done);
    for (;;) {
        // The rate becomes known only here. A stream that never reports a format keeps the rate 0,
        // which is refused at the end.
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            decoded.sampleRate = static_cast<int>(rate);
        } else if (status == MPG123_ERR) {
            throw std::runtime_error(std::string("libmpg123 could not decode the MP3: ") + mpg123_strerror(handle.get()));
        }
        const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
        // The count in done is in bytes, two to a sample. The samples are added before the status
        // may end the loop, because a call that reports MPG123_NEED_MORE can still have delivered
        // some.
        decoded.samples.insert(decoded.samples.end(), samples, samples + done / 2);
        // All input is in already, so a wish for more means that the stream is used up.
        if (status == MPG123_NEED_MORE || status == MPG123_DONE)
            break;
        status = mpg123_decode(handle.get(), nullptr, 0, chunk.data(), chunk.size(), &done);
    }
    if (decoded.sampleRate == 0 || decoded.samples.empty())
        throw std::runtime_error("libmpg123 found no audio in the MP3");
    return decoded;
}

// The callback adds to the local pcm by reference, so this relies on speak making its calls before
// it returns. Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
RenderedPCM renderSpeechPCM(const QString& text)
{
    RenderedPCM pcm;
    pcm.sampleRate = EspeakSynthesizer::sampleRate();
    EspeakSynthesizer::speak(text, std::nullopt, [&pcm](const std::int16_t* samples, int count) {
        for (int i = 0; i < count; ++i)
            pcm.samples.push_back(static_cast<float>(samples[i]) / 32768.0f);
    });
    return pcm;
}

// With the default pitch and amplitude this is the same tone that writeSine puts in a file, so it
// can serve as the reference for such a file.
RenderedPCM sinePCM(int sampleRate, double seconds, double frequency, double amplitude)
{
    RenderedPCM pcm;
    pcm.sampleRate = sampleRate;
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    for (std::size_t i = 0; i < frames; ++i)
        pcm.samples.push_back(
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
    return pcm;
}

QString SoundComparison::describe() const
{
    return QStringLiteral("level %1 dB against the source, %2 per cent of the samples at full scale, correlation %3 at "
                          "a lag of %4 samples, loudness correlation %5")
        .arg(levelDifferenceDb, 0, 'f', 1)
        .arg(clippedFraction * 100, 0, 'f', 2)
        .arg(correlation, 0, 'f', 3)
        .arg(lag)
        .arg(envelopeCorrelation, 0, 'f', 3);
}

namespace {

// Root mean square in steps of `step` samples.
template <typename Values> std::vector<double> envelope(const Values& values, std::size_t begin, std::size_t step)
{
    std::vector<double> levels;
    // Only whole steps count: 1,000 values in steps of 441 give two levels, and the last 118
    // values are left out.
    for (std::size_t start = begin; start + step <= values.size(); start += step) {
        double sum = 0;
        for (std::size_t i = start; i < start + step; ++i)
            sum += double(values[i]) * double(values[i]);
        levels.push_back(std::sqrt(sum / double(step)));
    }
    return levels;
}

// Correlates two series after taking off their means, so neither an offset nor a different scale
// matters. The longer series is cut to the shorter. Fewer than two values, or a series that does
// not vary, give 0 and not a division by zero.
double pearson(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return 0;
    double meanA = 0;
    double meanB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= double(n);
    meanB /= double(n);
    double cross = 0;
    double varA = 0;
    double varB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross += (a[i] - meanA) * (b[i] - meanB);
        varA += (a[i] - meanA) * (a[i] - meanA);
        varB += (b[i] - meanB) * (b[i] - meanB);
    }
    return varA > 0 && varB > 0 ? cross / std::sqrt(varA * varB) : 0;
}

} // namespace

// Clipping is counted on the decoded samples as they are; the rest works on a resampled copy, and
// the level needs the lag found before it. Both rates must be above 0: a decoded rate of 0 would
// make a step of 0 and the resampling loop would not advance, which decodeMP3 rules out by
// throwing.
SoundComparison compareSound(const RenderedPCM& reference, const DecodedMP3& decoded)
{
    SoundComparison result;
    std::size_t clipped = 0;
    for (const std::int16_t s : decoded.samples) {
        if (s >= 32767 || s <= -32767)
            ++clipped;
    }
    result.clippedFraction = decoded.samples.empty() ? 0 : double(clipped) / double(decoded.samples.size());

    // The decoded sound at the reference's rate, by linear interpolation: enough for speech
    // and a tone, whose energy lies far below either rate's limit.
    std::vector<double> resampled;
    const double step = double(decoded.sampleRate) / double(reference.sampleRate);
    // The position counts decoded samples. From 44,100 Hz to 22,050 Hz the step is 2, so every
    // second sample is taken; to 48,000 Hz it is 0.91875, and the second result mixes 8.125 per
    // cent of sample 0 with 91.875 per cent of sample 1. The condition keeps index + 1 inside the
    // samples.
    for (double position = 0; position + 1 < double(decoded.samples.size()); position += step) {
        const auto index = static_cast<std::size_t>(position);
        const double fraction = position - double(index);
        resampled.push_back(((1 - fraction) * decoded.samples[index] + fraction * decoded.samples[index + 1]) / 32768.0);
    }

    // The encoder delays the sound by about a frame: the best lag up to a tenth of a second
    // wins, judged over the first second.
    const std::size_t window = std::min<std::size_t>(reference.samples.size(), std::size_t(reference.sampleRate));
    // The largest lag grows with the rate only up to 24,000 Hz: 22,050 Hz gives 2,205, while
    // 44,100 Hz is held at 2,400, about 54 ms. This bounds the work of the nested loops.
    const int maximumLag = std::min(reference.sampleRate / 10, 2400);
    // Lower than any normalised correlation, which lies between -1 and 1, so lag 0 is taken first.
    // Later lags must be strictly better, so the smallest of equals stays.
    double best = -2;
    for (int lag = 0; lag <= maximumLag; ++lag) {
        double cross = 0;
        double energyA = 0;
        double energyB = 0;
        for (std::size_t i = 0; i < window && i + std::size_t(lag) < resampled.size(); ++i) {
            const double a = reference.samples[i];
            const double b = resampled[i + std::size_t(lag)];
            cross += a * b;
            energyA += a * a;
            energyB += b * b;
        }
        // Dividing by both energies takes loudness out of the score: a copy at half the level
        // still scores 1. Silence on either side scores 0.
        const double correlation = energyA > 0 && energyB > 0 ? cross / std::sqrt(energyA * energyB) : 0;
        if (correlation > best) {
            best = correlation;
            result.lag = lag;
        }
    }
    result.correlation = best;

    // The levels over the whole source and the decoded samples that line up with it.
    double referenceEnergy = 0;
    double decodedEnergy = 0;
    for (std::size_t i = 0; i < reference.samples.size() && i + std::size_t(result.lag) < resampled.size(); ++i) {
        referenceEnergy += double(reference.samples[i]) * reference.samples[i];
        decodedEnergy += resampled[i + std::size_t(result.lag)] * resampled[i + std::size_t(result.lag)];
    }
    // Both sums cover the same number of samples, so the energy ratio is the square of the RMS
    // ratio and takes a factor of 10, not 20: half the amplitude is a quarter of the energy, about
    // -6 dB. The floor of 1e-12 keeps silence from causing a division by zero or the logarithm of
    // 0.
    result.levelDifferenceDb = 10 * std::log10(std::max(decodedEnergy, 1e-12) / std::max(referenceEnergy, 1e-12));

    // Loudness over time, in 10 ms steps, with the decoded sound shifted by up to 0.2 s.
    const std::size_t frame = std::max<std::size_t>(1, std::size_t(reference.sampleRate) / 100);
    const std::vector<double> referenceLoudness = envelope(reference.samples, 0, frame);
    // At 22,050 Hz a frame is 220 samples, and the shift moves by 56 up to 4,400, about four tries
    // to a frame. The added 1 keeps the step above 0 when a frame is shorter than four samples.
    for (std::size_t shift = 0; shift <= 20 * frame && shift < resampled.size(); shift += frame / 4 + 1) {
        const double correlation = pearson(referenceLoudness, envelope(resampled, shift, frame));
        // The field starts at 0, so a best correlation below 0 is reported as 0.
        result.envelopeCorrelation = std::max(result.envelopeCorrelation, correlation);
    }
    return result;
}

std::optional<QString> soundMismatch(const QByteArray& mp3, const RenderedPCM& reference, SoundLikeness likeness,
                                     double minimumCorrelation)
{
    DecodedMP3 decoded;
    try {
        decoded = decodeMP3(mp3);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    const SoundComparison comparison = compareSound(reference, decoded);
    const double correlation = likeness == SoundLikeness::waveform ? comparison.correlation : comparison.envelopeCorrelation;
    // Values exactly on a limit pass: of 100,000 samples, 50 may sit at full scale but not 51. The
    // level may be off by 3 dB in either direction.
    if (std::abs(comparison.levelDifferenceDb) > 3 || comparison.clippedFraction > 0.0005 || correlation < minimumCorrelation)
        return QStringLiteral("the MP3 does not hold its source: ") + comparison.describe();
    return std::nullopt;
}

std::optional<QString> spokenAlertMismatch(const QByteArray& mp3, const QString& text)
{
    return soundMismatch(mp3, renderSpeechPCM(text), SoundLikeness::envelope, 0.85);
}

// The result is in the scale of its input, so it must be multiplied by 32768 before it is set
// against rootMeanSquare of 16-bit samples.
double rootMeanSquareOf(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * double(s);
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

double rootMeanSquare(const std::vector<std::int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The variable side remembers the last clear sign, and samples within the threshold leave it
// alone: 1200, 300, -200, 900, -1500 hold one crossing, counted at -1500. A sine crosses twice a
// period, so 440 Hz gives about 880. A sound that stays within the threshold gives 0.
double zeroCrossingsPerSecond(const std::vector<std::int16_t>& samples, int sampleRate)
{
    // With hysteresis, so that coding noise around zero does not count as crossings.
    constexpr int threshold = 1000;
    int crossings = 0;
    int side = 0;
    for (std::int16_t s : samples) {
        const int now = s > threshold ? 1 : s < -threshold ? -1 : 0;
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return samples.empty() ? 0 : crossings * static_cast<double>(sampleRate) / static_cast<double>(samples.size());
}

} // namespace wl::test
