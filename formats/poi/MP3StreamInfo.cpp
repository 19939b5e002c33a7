#include "formats/poi/MP3StreamInfo.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>

#include <memory>

namespace wl {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

} // namespace

std::optional<MP3StreamInfo> MP3StreamInfo::read(const QString& path)
{
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle || error != MPG123_OK)
        return std::nullopt;
    // Quiet: a broken file is an answer ("not compatible"), not a message on standard error.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(handle.get(), QFile::encodeName(path).constData()) != MPG123_OK)
        return std::nullopt;

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK)
        return std::nullopt;
    mpg123_frameinfo2 frame {};
    if (mpg123_info2(handle.get(), &frame) != MPG123_OK)
        return std::nullopt;

    MP3StreamInfo info;
    info.channels = channels;
    info.sampleRate = rate;
    if (frame.vbr == MPG123_CBR) {
        info.estimatedDataRate = double(frame.bitrate) * 1000.0;
        return info;
    }
    // A variable rate: the average over the whole stream, from its length and its size.
    if (mpg123_scan(handle.get()) != MPG123_OK)
        return std::nullopt;
    const off_t samples = mpg123_length(handle.get());
    const off_t bytes = QFileInfo(path).size();
    if (samples <= 0 || rate <= 0 || bytes <= 0)
        return std::nullopt;
    info.estimatedDataRate = double(bytes) * 8.0 / (double(samples) / double(rate));
    return info;
}

} // namespace wl
