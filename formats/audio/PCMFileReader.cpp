/*
 * Opens a sound file through libsndfile, takes its layout from the header and reads it as floats;
 * reading goes on from the current position, so one reader serves one full read.
 */
#include "formats/audio/PCMFileReader.h"

#include "formats/audio/AudioFileError.h"
#include "formats/audio/SoundFileOpen.h"

#include <sndfile.h>

namespace wl {

PCMFileReader::PCMFileReader(const QString& path) : m_path(path)
{
    SF_INFO info{};
    m_file = openSoundFile(path, SFM_READ, info);
    m_channelCount = info.channels;
    m_sampleRate = info.samplerate;
    m_frameCount = info.frames;
}

PCMFileReader::~PCMFileReader()
{
    // A failed open throws out of the constructor, so m_file is never null here.
    sf_close(m_file);
}

void PCMFileReader::readAll(PCMBuffer& buffer)
{
    buffer.channelCount = m_channelCount;
    buffer.sampleRate = m_sampleRate;
    // The buffer's size, not m_frameCount, sets how much is read: 10 stereo samples ask for 5
    // frames.
    const sf_count_t wanted = static_cast<sf_count_t>(buffer.samples.size()) / m_channelCount;
    const sf_count_t read = sf_readf_float(m_file, buffer.samples.data(), wanted);
    if (read != wanted) {
        // A file that merely ends early may set no libsndfile error, so the frame counts then give
        // the reason.
        const QString reason = sf_error(m_file) != SF_ERR_NO_ERROR
            ? QString::fromUtf8(sf_strerror(m_file))
            : QStringLiteral("the file ends after %1 of %2 frames").arg(read).arg(wanted);
        throw AudioFileError(AudioFileError::Kind::readFailed, m_path, reason);
    }
}

} // namespace wl
