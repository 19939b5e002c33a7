#pragma once

#include <QString>

#include <cstdint>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace wl {

// Samples held in memory as 32-bit floats, interleaved when there is more than one channel.
struct PCMBuffer {
    std::vector<float> samples;
    int channelCount = 1;
    double sampleRate = 0;

    std::int64_t frameCount() const
    {
        return channelCount > 0 ? static_cast<std::int64_t>(samples.size()) / channelCount : 0;
    }
};

// Reads a PCM sound file (WAV, CAF, AIFF, FLAC... whatever libsndfile knows) as float samples.
// Integer samples come back scaled to [-1, 1); float samples come back as stored, unclipped.
class PCMFileReader {
public:
    // Throws AudioFileError (openFailed) when the file cannot be opened as sound.
    explicit PCMFileReader(const QString& path);
    ~PCMFileReader();

    PCMFileReader(const PCMFileReader&) = delete;
    PCMFileReader& operator=(const PCMFileReader&) = delete;

    int channelCount() const { return m_channelCount; }
    double sampleRate() const { return m_sampleRate; }
    std::int64_t frameCount() const { return m_frameCount; }

    // Reads every frame into `buffer`, whose storage the caller has sized for the whole file.
    // Throws AudioFileError (readFailed) when the file delivers fewer frames than it declared.
    void readAll(PCMBuffer& buffer);

private:
    QString m_path;
    SNDFILE* m_file = nullptr;
    int m_channelCount = 0;
    double m_sampleRate = 0;
    std::int64_t m_frameCount = 0;
};

} // namespace wl
