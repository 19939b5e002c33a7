#include "formats/audio/PCMFileWriter.h"

#include "formats/audio/AudioFileError.h"
#include "formats/audio/SoundFileOpen.h"

#include <sndfile.h>

namespace wl {

PCMFileWriter::PCMFileWriter(const QString& path, int channelCount, int sampleRate)
    : m_path(path), m_channelCount(channelCount)
{
    SF_INFO info{};
    info.channels = channelCount;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    m_file = openSoundFile(path, SFM_WRITE, info);
}

PCMFileWriter::~PCMFileWriter()
{
    if (m_file)
        sf_close(m_file);
}

void PCMFileWriter::write(const std::int16_t* samples, std::int64_t frameCount)
{
    if (!m_file)
        throw AudioFileError(AudioFileError::Kind::writeFailed, m_path, QStringLiteral("the file is already closed"));
    // The file holds floats in [-1, 1]: libsndfile stores integer samples in a float file
    // unscaled (32767 stays 32767.0), which every reader takes as far beyond full scale, so
    // the samples are scaled here.
    const std::int64_t count = frameCount * m_channelCount;
    m_scaled.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        m_scaled[static_cast<std::size_t>(i)] = static_cast<float>(samples[i]) / 32768.0f;
    if (sf_writef_float(m_file, m_scaled.data(), frameCount) != frameCount)
        throw AudioFileError(AudioFileError::Kind::writeFailed, m_path, QString::fromUtf8(sf_strerror(m_file)));
}

void PCMFileWriter::close()
{
    if (!m_file)
        return;
    SNDFILE* file = m_file;
    m_file = nullptr;
    // sf_close writes the final header; a temporary file needs no sync to disk first.
    const int status = sf_close(file);
    if (status != SF_ERR_NO_ERROR)
        throw AudioFileError(AudioFileError::Kind::writeFailed, m_path, QString::fromUtf8(sf_error_number(status)));
}

} // namespace wl
