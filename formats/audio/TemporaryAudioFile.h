#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace wl {

// A sound file made by one operation inside a private temporary folder of its own. The
// folder and the file go away when the last copy of this value is dropped, so a caller
// takes what it needs (reads or copies the file) while holding it.
class TemporaryAudioFile {
public:
    // Makes a fresh private folder and names a file in it: a new upper-case UUID text
    // followed by `extension` (".caf", ".mp3"). The file itself is not created.
    // Throws std::runtime_error when no folder can be made.
    static TemporaryAudioFile create(const QString& purpose, const QString& extension);

    // No file (an empty path); coroutine results need a default value.
    TemporaryAudioFile() = default;

    const QString& path() const { return m_path; }

private:
    TemporaryAudioFile(std::shared_ptr<QTemporaryDir> folder, QString path);

    std::shared_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

} // namespace wl
