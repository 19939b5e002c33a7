#pragma once

#include <QString>

typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace wl {

// Opens a sound file with libsndfile in `mode` (SFM_READ or SFM_WRITE). Every sound file the
// app opens is opened here. Throws AudioFileError (openFailed) with the reason of this very
// open when it fails.
SNDFILE* openSoundFile(const QString& path, int mode, SF_INFO& info);

} // namespace wl
