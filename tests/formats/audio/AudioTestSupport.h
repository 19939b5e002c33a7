#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wl::test {

// Writes a WAV file of `seconds` of a 440 Hz sine at half scale in every channel
// (16-bit samples unless `floatSamples`).
void writeSine(const QString& path, int sampleRate, int channels, double seconds, bool floatSamples = false);
// Writes a WAV file holding exactly these float samples (mono).
void writeMonoFloat(const QString& path, int sampleRate, const std::vector<float>& samples);
// The same samples as 16-bit WAV or as float CAF.
enum class SoundFileKind { wav16, cafFloat };
void writeMonoSound(const QString& path, int sampleRate, const std::vector<float>& samples, SoundFileKind kind);

// What ffprobe reports about the first audio stream of a file.
struct ProbedAudio {
    QString codecName;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t bitRate = 0;
    double duration = 0;
};
// Runs Debian's ffprobe; throws when it cannot.
ProbedAudio probeAudio(const QString& path);

// The packets (MP3 frames) ffprobe finds: where each starts and how long it is.
struct ProbedPacket {
    std::int64_t position = 0;
    std::int64_t size = 0;
};
std::vector<ProbedPacket> probePackets(const QString& path);

// Decodes any audio file with Debian's ffmpeg to mono 16-bit samples at its own rate.
std::vector<std::int16_t> decodeWithFfmpeg(const QString& path);

// An MP3 stream decoded with libmpg123 to 16-bit samples (channels mixed to one) at its own rate.
struct DecodedMP3 {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
};
// Throws when the bytes do not decode.
DecodedMP3 decodeMP3(const QByteArray& mp3);

// The speech synthesizer's own samples for a text (default voice and rate), as floats at
// full scale 1.0, before any file or encoder has touched them.
struct RenderedPCM {
    std::vector<float> samples;
    int sampleRate = 0;
};
RenderedPCM renderSpeechPCM(const QString& text);
// A sine of `frequency` Hz at `amplitude` (full scale 1.0).
RenderedPCM sinePCM(int sampleRate, double seconds, double frequency = 440.0, double amplitude = 0.5);

// How a decoded sound compares with the PCM it was made from, after the decoded samples are
// brought to the PCM's rate and the encoder's delay is found.
struct SoundComparison {
    double levelDifferenceDb = 0;    // decoded RMS over reference RMS
    double clippedFraction = 0;      // share of decoded samples at full scale
    double correlation = 0;          // of the waveforms, normalised, at the best lag
    int lag = 0;                     // in samples of the reference
    double envelopeCorrelation = 0;  // of the loudness in 10 ms steps, at the best lag
    QString describe() const;
};
SoundComparison compareSound(const RenderedPCM& reference, const DecodedMP3& decoded);
// What must agree besides level and clipping: the waveform itself (a sound made from exactly
// these samples), or the loudness over time (the same words spoken again: the synthesizer
// varies a little from one rendering to the next).
enum class SoundLikeness { waveform, envelope };
// Nothing when the MP3 holds the reference: level within 3 dB, no clipping, and a correlation
// of at least `minimumCorrelation` of the given kind; else what differs.
std::optional<QString> soundMismatch(const QByteArray& mp3, const RenderedPCM& reference,
                                     SoundLikeness likeness = SoundLikeness::waveform, double minimumCorrelation = 0.9);
// The same against a new rendering of `text` by the synthesizer, by loudness over time.
std::optional<QString> spokenAlertMismatch(const QByteArray& mp3, const QString& text);

double rootMeanSquare(const std::vector<std::int16_t>& samples);
double rootMeanSquareOf(const std::vector<float>& samples);
// Sign changes per second, for a pitch check of a sine.
double zeroCrossingsPerSecond(const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace wl::test
