#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace wl {

// The one place where PCM audio becomes the navigator's alert MP3 (mono MPEG-1 Layer III,
// encoded by Shine). Stateless; several files may be encoded at once.
class MP3Encoder {
public:
    class Error : public std::runtime_error {
    public:
        enum class Kind {
            nonMonoSource,
            unsupportedConfiguration,
            resamplingFailed,
            shineInitialiseFailed,
            pcmBufferAllocationFailed,
            // A source without frames: an empty alert would be embedded silently otherwise.
            noAudio,
        };

        static Error nonMonoSource(int channelCount);
        static Error unsupportedConfiguration(int sampleRate, int bitrateKbps);
        static Error resamplingFailed(std::optional<QString> underlying);
        static Error shineInitialiseFailed();
        static Error pcmBufferAllocationFailed();
        static Error noAudio();

        Kind kind() const { return m_kind; }
        int channelCount() const { return m_channelCount; }
        int sampleRate() const { return m_sampleRate; }
        int bitrateKbps() const { return m_bitrateKbps; }
        const std::optional<QString>& underlying() const { return m_underlying; }
        QString message() const { return QString::fromStdString(what()); }

    private:
        Error(Kind kind, const QString& message);

        Kind m_kind;
        int m_channelCount = 0;
        int m_sampleRate = 0;
        int m_bitrateKbps = 0;
        std::optional<QString> m_underlying;
    };

    MP3Encoder() = delete;

    // Encodes the PCM file at `sourcePath` into an MP3 file at `destinationPath`, resampling to
    // `targetSampleRate` first when the source rate differs by 0.5 Hz or more. The work runs on
    // the shared thread pool. The destination appears only when the whole file was encoded.
    // Throws MP3Encoder::Error, or AudioFileError for the files themselves.
    static QCoro::Task<void> encode(QString sourcePath, int bitrateKbps, double targetSampleRate, QString destinationPath);

    // The synchronous work of encode, for callers that are already off the caller's thread.
    static void encodeNow(const QString& sourcePath, int bitrateKbps, double targetSampleRate, const QString& destinationPath);

    // One float sample as a 16-bit encoder sample: clipped to ±1 (so −1 gives −32767, keeping
    // the scale symmetric), scaled by 32767 and cut toward zero.
    static std::int16_t pcm16Sample(float sample);
};

} // namespace wl
