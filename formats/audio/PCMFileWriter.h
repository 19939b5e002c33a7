#pragma once

#include <QString>

#include <cstdint>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace wl {

// Writes a mono or multi-channel PCM file in the Core Audio Format with 32-bit float
// samples, the form in which rendered speech waits for the MP3 encoder.
class PCMFileWriter {
public:
    // Throws AudioFileError (openFailed) when the file cannot be created.
    PCMFileWriter(const QString& path, int channelCount, int sampleRate);
    ~PCMFileWriter();

    PCMFileWriter(const PCMFileWriter&) = delete;
    PCMFileWriter& operator=(const PCMFileWriter&) = delete;

    // Appends interleaved 16-bit frames, stored as floats of the same level (full scale 1.0).
    // Throws AudioFileError (writeFailed).
    void write(const std::int16_t* samples, std::int64_t frameCount);
    // Completes the header and closes the file. Throws AudioFileError (writeFailed).
    void close();

private:
    QString m_path;
    SNDFILE* m_file = nullptr;
    int m_channelCount = 1;
    // The frames of the last write as floats, kept to spare an allocation per chunk.
    std::vector<float> m_scaled;
};

} // namespace wl
