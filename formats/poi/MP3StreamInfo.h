#pragma once

#include <QString>

#include <optional>

namespace wl {

// What libmpg123 finds in an MP3 file: enough to tell whether it already has the
// navigator's alert form (mono, 44,100 Hz, about 128 kbit/s).
struct MP3StreamInfo {
    int channels = 0;
    long sampleRate = 0;
    // The stream's bit rate in bits per second: the frames' own rate for a constant-rate
    // file, the average over the whole stream otherwise.
    double estimatedDataRate = 0;

    // Nothing when the file cannot be opened or holds no MPEG audio frame.
    static std::optional<MP3StreamInfo> read(const QString& path);
};

} // namespace wl
