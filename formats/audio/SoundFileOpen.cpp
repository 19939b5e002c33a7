#include "formats/audio/SoundFileOpen.h"

#include "formats/audio/AudioFileError.h"

#include <QFile>
#include <QMutex>

#include <sndfile.h>

namespace wl {

SNDFILE* openSoundFile(const QString& path, int mode, SF_INFO& info)
{
    // libsndfile has no handle to tell why an open failed: it keeps the reason of the last
    // failed open in one place for the whole process, which an open failing on another thread
    // overwrites. The opens take turns, each reading its reason before the next one starts
    // (the files are the app's own working copies, regular files, so no open waits for long).
    static QMutex opening;
    const QMutexLocker lock(&opening);
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), mode, &info);
    if (!file)
        throw AudioFileError(AudioFileError::Kind::openFailed, path, QString::fromUtf8(sf_strerror(nullptr)));
    return file;
}

} // namespace wl
