#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace wl::test {

// Writes a WAV file of `seconds` of a 440 Hz sine at half scale in every channel
// (16-bit samples unless `floatSamples`).
void writeSine(const QString& path, int sampleRate, int channels, double seconds, bool floatSamples = false);
// Writes a WAV file holding exactly these float samples (mono).
void writeMonoFloat(const QString& path, int sampleRate, const std::vector<float>& samples);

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

double rootMeanSquare(const std::vector<std::int16_t>& samples);
// Sign changes per second, for a pitch check of a sine.
double zeroCrossingsPerSecond(const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace wl::test
