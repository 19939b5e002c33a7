#pragma once

#include "platform/Settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// Remembers the navigator volume the user opened as a source. The bookmark is the
// volume's canonical path, saved under "ZumoVolumeBookmark"; on this platform a chosen
// folder needs no access grant, so starting and stopping access only tracks which
// volume is in use. Nothing here turns a stored bookmark back into a source.
//
// Used on the GUI thread by its one owner (the trips screen).
class VolumeBookmarkManager {
public:
    explicit VolumeBookmarkManager(Settings& settings);

    // Stores the bookmark of `path` and keeps it as the volume in use. Throws
    // VolumeBookmarkError, changing nothing, when the folder does not exist.
    void saveBookmark(const QString& path);
    // True when the settings hold bookmark bytes, whatever they are.
    bool hasSavedBookmark() const;
    // Ends the use of the current volume; the stored bookmark stays.
    void stopAccessing();
    // Forgets the volume: removes the stored bookmark and ends its use.
    void clearBookmark();

    const std::optional<QByteArray>& currentBookmarkData() const { return m_currentBookmarkData; }
    const std::optional<QString>& currentURL() const { return m_currentURL; }

private:
    Settings& m_settings;
    std::optional<QByteArray> m_currentBookmarkData;
    std::optional<QString> m_currentURL;
};

} // namespace wl
