#include "formats/audio/MP3Encoder.h"

#include "formats/audio/AudioFileError.h"
#include "formats/audio/PCMFileReader.h"
#include "platform/ConcurrentTask.h"

#include <QByteArray>
#include <QSaveFile>

#include <mpg123.h>
#include <samplerate.h>
extern "C" {
#include <shine/layer3.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace wl {

MP3Encoder::Error::Error(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), m_kind(kind) {}

MP3Encoder::Error MP3Encoder::Error::nonMonoSource(int channelCount)
{
    Error error(Kind::nonMonoSource, QStringLiteral("MP3Encoder requires mono PCM input (got %1 channels).").arg(channelCount));
    error.m_channelCount = channelCount;
    return error;
}

MP3Encoder::Error MP3Encoder::Error::unsupportedConfiguration(int sampleRate, int bitrateKbps)
{
    Error error(Kind::unsupportedConfiguration,
                QStringLiteral("Shine does not support this sample rate / bitrate combination (sampleRate=%1 Hz, bitrate=%2 kbps).")
                    .arg(sampleRate)
                    .arg(bitrateKbps));
    error.m_sampleRate = sampleRate;
    error.m_bitrateKbps = bitrateKbps;
    return error;
}

MP3Encoder::Error MP3Encoder::Error::resamplingFailed(std::optional<QString> underlying)
{
    Error error(Kind::resamplingFailed, underlying ? QStringLiteral("Failed to resample PCM: ") + *underlying
                                                   : QStringLiteral("Failed to resample PCM."));
    error.m_underlying = std::move(underlying);
    return error;
}

MP3Encoder::Error MP3Encoder::Error::shineInitialiseFailed()
{
    return Error(Kind::shineInitialiseFailed, QStringLiteral("Shine encoder failed to initialise."));
}

MP3Encoder::Error MP3Encoder::Error::pcmBufferAllocationFailed()
{
    return Error(Kind::pcmBufferAllocationFailed, QStringLiteral("Failed to allocate an internal PCM buffer for the encoder."));
}

MP3Encoder::Error MP3Encoder::Error::noAudio()
{
    return Error(Kind::noAudio, QStringLiteral("The sound holds no audio; no MP3 was made."));
}

namespace {

// Closes the encoder on every path once it has started.
class ShineEncoder {
public:
    explicit ShineEncoder(shine_t encoder) : m_encoder(encoder) {}
    ~ShineEncoder() { shine_close(m_encoder); }
    ShineEncoder(const ShineEncoder&) = delete;
    ShineEncoder& operator=(const ShineEncoder&) = delete;
    shine_t get() const { return m_encoder; }

private:
    shine_t m_encoder;
};

std::vector<float> allocateSamples(std::int64_t count)
{
    try {
        return std::vector<float>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        throw MP3Encoder::Error::pcmBufferAllocationFailed();
    } catch (const std::length_error&) {
        throw MP3Encoder::Error::pcmBufferAllocationFailed();
    }
}

PCMBuffer resample(const PCMBuffer& source, double targetRate)
{
    const double ratio = targetRate / source.sampleRate;
    if (!std::isfinite(ratio) || src_is_valid_ratio(ratio) == 0)
        throw MP3Encoder::Error::resamplingFailed(
            QStringLiteral("the rates %1 Hz and %2 Hz are too far apart").arg(source.sampleRate).arg(targetRate));

    const std::int64_t inputFrames = source.frameCount();
    const double capacity = std::ceil(static_cast<double>(inputFrames) * targetRate / source.sampleRate) + 1024;
    if (capacity * source.channelCount > static_cast<double>(std::numeric_limits<long>::max()))
        throw MP3Encoder::Error::pcmBufferAllocationFailed();
    const auto outputCapacity = static_cast<std::int64_t>(capacity);

    PCMBuffer output;
    output.channelCount = source.channelCount;
    output.sampleRate = targetRate;
    output.samples = allocateSamples(outputCapacity * source.channelCount);

    SRC_DATA data{};
    data.data_in = source.samples.data();
    data.input_frames = static_cast<long>(inputFrames);
    data.data_out = output.samples.data();
    data.output_frames = static_cast<long>(outputCapacity);
    data.end_of_input = 1;
    data.src_ratio = ratio;
    // The fastest band-limited converter keeps 80 % of the band, well above what a spoken alert
    // needs, at two thirds of the encoding time of the medium one.
    const int status = src_simple(&data, SRC_SINC_FASTEST, source.channelCount);
    if (status != 0)
        throw MP3Encoder::Error::resamplingFailed(QString::fromUtf8(src_strerror(status)));
    output.samples.resize(static_cast<std::size_t>(data.output_frames_gen) * source.channelCount);
    return output;
}

void encodePass(shine_t encoder, std::vector<std::int16_t>& pass, QByteArray& mp3)
{
    std::int16_t* channels[1] = {pass.data()};
    int written = 0;
    const unsigned char* bytes = shine_encode_buffer(encoder, channels, &written);
    if (bytes && written > 0)
        mp3.append(reinterpret_cast<const char*>(bytes), written);
}

// The byte length of the first `frameCount` Layer III frames of `mp3`, walked header by header;
// nothing when the bytes are not that many whole frames.
std::optional<std::int64_t> lengthOfFrames(const QByteArray& mp3, std::int64_t frameCount)
{
    static constexpr int bitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int bitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static constexpr int ratesV1[3] = {44100, 48000, 32000};
    const auto* bytes = reinterpret_cast<const unsigned char*>(mp3.constData());
    std::int64_t offset = 0;
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        if (offset + 4 > mp3.size() || bytes[offset] != 0xFF || (bytes[offset + 1] & 0xE0) != 0xE0)
            return std::nullopt;
        const int version = (bytes[offset + 1] >> 3) & 0x03; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int bitrateIndex = bytes[offset + 2] >> 4;
        const int rateIndex = (bytes[offset + 2] >> 2) & 0x03;
        const int padding = (bytes[offset + 2] >> 1) & 0x01;
        if (version == 1 || rateIndex == 3)
            return std::nullopt;
        const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
        const int sampleRate = ratesV1[rateIndex] / divisor;
        const int kbps = version == 3 ? bitratesV1[bitrateIndex] : bitratesV2[bitrateIndex];
        const int perFrame = version == 3 ? 144000 : 72000;
        offset += static_cast<std::int64_t>(perFrame) * kbps / sampleRate + padding;
    }
    if (offset > mp3.size())
        return std::nullopt;
    return offset;
}


// One whole encoding of `samples` scaled by `gain`; nothing when Shine's frames come out
// malformed. Throws MP3Encoder::Error when the encoder cannot start.
std::optional<QByteArray> encodeWithShine(shine_config_t config, const std::vector<float>& samples, float gain)
{
    shine_t started = shine_initialise(&config);
    if (!started)
        throw MP3Encoder::Error::shineInitialiseFailed();
    ShineEncoder encoder(started);

    const int samplesPerPass = shine_samples_per_pass(encoder.get());
    if (samplesPerPass <= 0)
        throw MP3Encoder::Error::shineInitialiseFailed();
    std::vector<std::int16_t> pass(static_cast<std::size_t>(samplesPerPass), 0);

    const auto total = static_cast<std::int64_t>(samples.size());
    QByteArray mp3;
    std::int64_t passes = 0;
    for (std::int64_t offset = 0; offset < total; offset += samplesPerPass, ++passes) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(samplesPerPass, total - offset));
        for (std::size_t i = 0; i < count; ++i)
            pass[i] = MP3Encoder::pcm16Sample(samples[static_cast<std::size_t>(offset) + i] * gain);
        // The last pass is padded with silence to a whole frame.
        std::fill(pass.begin() + static_cast<std::ptrdiff_t>(count), pass.end(), std::int16_t{0});
        encodePass(encoder.get(), pass, mp3);
    }
    // Shine keeps the last bits of the stream in a word cache that shine_flush does not
    // write, so the final frame would come out a few bytes short (players reject it). One
    // more pass of silence pushes those bits out; its own frame is cut off below.
    std::fill(pass.begin(), pass.end(), std::int16_t{0});
    encodePass(encoder.get(), pass, mp3);
    int flushed = 0;
    const unsigned char* tail = shine_flush(encoder.get(), &flushed);
    if (tail && flushed > 0)
        mp3.append(reinterpret_cast<const char*>(tail), flushed);
    const std::optional<std::int64_t> length = lengthOfFrames(mp3, passes);
    if (!length)
        return std::nullopt;
    mp3.truncate(static_cast<qsizetype>(*length));
    return mp3;
}

// At or below this peak (after the gain) even white noise, the worst case for the encoder's
// overshoot, decodes some 5 dB below full scale, so the check by decoding is left out.
constexpr float kSafeInputPeak = 0.25f;
// The largest magnitude a 16-bit decoder gives back unclipped.
constexpr float kDecodedCeiling = 32767.0f / 32768.0f;
constexpr int kLevelAttempts = 6;

class Mpg123Handle {
public:
    Mpg123Handle() : m_handle(mpg123_new(nullptr, nullptr)) {}
    ~Mpg123Handle() { mpg123_delete(m_handle); }
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;
    mpg123_handle* get() const { return m_handle; }

private:
    mpg123_handle* m_handle;
};

// The largest sample magnitude of `mp3` decoded as floats; nothing when it does not decode.
std::optional<float> decodedPeak(const QByteArray& mp3)
{
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised)
        return std::nullopt;
    Mpg123Handle handle;
    if (!handle.get() || mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0) != MPG123_OK
        || mpg123_open_feed(handle.get()) != MPG123_OK)
        return std::nullopt;
    std::vector<float> chunk(16384);
    float peak = 0;
    std::size_t done = 0;
    int status = mpg123_decode(handle.get(), reinterpret_cast<const unsigned char*>(mp3.constData()),
                               static_cast<std::size_t>(mp3.size()), reinterpret_cast<unsigned char*>(chunk.data()),
                               chunk.size() * sizeof(float), &done);
    for (;;) {
        for (std::size_t i = 0; i < done / sizeof(float); ++i)
            peak = std::max(peak, std::abs(chunk[i]));
        if (status == MPG123_NEED_MORE || status == MPG123_DONE)
            return peak;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            return std::nullopt;
        status = mpg123_decode(handle.get(), nullptr, 0, reinterpret_cast<unsigned char*>(chunk.data()),
                               chunk.size() * sizeof(float), &done);
    }
}

} // namespace

std::int16_t MP3Encoder::pcm16Sample(float sample)
{
    // Written as "not below 1" so that NaN ends here too instead of in an undefined conversion.
    if (!(sample < 1.0f))
        return 32767;
    const double clipped = std::max(static_cast<double>(sample), -1.0);
    return static_cast<std::int16_t>(clipped * 32767.0);
}

QCoro::Task<void> MP3Encoder::encode(QString sourcePath, int bitrateKbps, double targetSampleRate, QString destinationPath)
{
    // Named rather than a temporary inside the co_await: GCC 12 mishandles the lifetime of
    // temporaries with destructors in a suspending full-expression.
    auto job = [=] { encodeNow(sourcePath, bitrateKbps, targetSampleRate, destinationPath); };
    co_await runConcurrently(std::move(job));
}

void MP3Encoder::encodeNow(const QString& sourcePath, int bitrateKbps, double targetSampleRate, const QString& destinationPath)
{
    PCMFileReader reader(sourcePath);
    if (reader.channelCount() != 1)
        throw Error::nonMonoSource(reader.channelCount());
    if (reader.frameCount() <= 0)
        throw Error::noAudio();
    if (reader.frameCount() > std::numeric_limits<std::uint32_t>::max())
        throw Error::pcmBufferAllocationFailed();

    PCMBuffer buffer;
    buffer.samples = allocateSamples(reader.frameCount());
    reader.readAll(buffer);

    if (std::abs(buffer.sampleRate - targetSampleRate) >= 0.5)
        buffer = resample(buffer, targetSampleRate);

    const int sampleRate = static_cast<int>(buffer.sampleRate);
    if (shine_check_config(sampleRate, bitrateKbps) < 0)
        throw Error::unsupportedConfiguration(sampleRate, bitrateKbps);

    shine_config_t config{};
    config.wave.channels = PCM_MONO;
    config.wave.samplerate = sampleRate;
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.mpeg.mode = MONO;
    config.mpeg.bitr = bitrateKbps;
    config.mpeg.emph = NONE;
    std::vector<float> samples = std::move(buffer.samples);
    float sourcePeak = 0;
    for (const float sample : samples)
        sourcePeak = std::max(sourcePeak, std::abs(sample));

    // Shine's fixed-point filter bank comes out 9/8 (1.02 dB) louder than what it is given, and
    // its arithmetic wraps round once a sine goes past about 1/sqrt(2) of full scale: a loud
    // source would decode louder than it was and clipped. The gain is taken off up front; a
    // loud source is decoded once more to see that it fits, and turned down until it does.
    float gain = 8.0f / 9.0f;
    const auto malformed = [&destinationPath] {
        return AudioFileError(AudioFileError::Kind::writeFailed, destinationPath, QStringLiteral("the encoder produced malformed MP3 frames"));
    };
    std::optional<QByteArray> mp3 = encodeWithShine(config, samples, gain);
    if (!mp3)
        throw malformed();
    bool surelyFits = sourcePeak * gain <= kSafeInputPeak;
    for (int attempt = 1; !surelyFits; ++attempt) {
        const std::optional<float> decoded = decodedPeak(*mp3);
        if (!decoded)
            throw malformed();
        if (*decoded < kDecodedCeiling)
            break;
        if (attempt == kLevelAttempts) {
            gain = kSafeInputPeak / sourcePeak;
            surelyFits = true;
        } else {
            // The decoded peak says little about the right level once the arithmetic has
            // wrapped, so every round takes at least a tenth off.
            gain *= std::min(0.9f, 0.95f * kDecodedCeiling / *decoded);
        }
        mp3 = encodeWithShine(config, samples, gain);
        if (!mp3)
            throw malformed();
    }

    // Written beside the destination and put in place at the end, so a failure never leaves a
    // truncated MP3 that could be taken for a finished one.
    QSaveFile file(destinationPath);
    if (!file.open(QIODevice::WriteOnly))
        throw AudioFileError(AudioFileError::Kind::openFailed, destinationPath, file.errorString());
    if (file.write(*mp3) != mp3->size())
        throw AudioFileError(AudioFileError::Kind::writeFailed, destinationPath, file.errorString());
    if (!file.commit())
        throw AudioFileError(AudioFileError::Kind::writeFailed, destinationPath, file.errorString());
}

} // namespace wl
