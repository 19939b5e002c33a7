#pragma once

#include <QString>

#include <optional>

namespace wl {

// A mounted navigator volume as the window found it when it opened it: the device and inode of
// its folder, and the navigator's description file (GarminDevice.xml in its Garmin folder, or
// at its root) when it had one. After an unmount the same path leads to the empty mount point
// (another device), an automounted folder that went leads nowhere, a folder made anew there is
// another inode, and a volume emptied in place has lost its description file: none of these is
// the volume any more, and nothing written there would reach the navigator.
//
// The identities recorded as volumes are opened are kept for the life of the process, by the
// volume's path, so that every volume writer checks its root against the one recorded for it.
// Recording and checking may run on any thread.
class VolumeIdentity {
public:
    // The identity of the folder at `root` now; none when no folder is there.
    static std::optional<VolumeIdentity> read(const QString& root);
    // Reads and records the identity of the volume at `root` as the one opened there (in place
    // of an earlier one of that path); none is recorded when no folder is there.
    static std::optional<VolumeIdentity> recordOpened(const QString& root);
    // Whether `root` still leads to the volume recorded there; a path never recorded only has
    // to be a folder.
    static bool isStillThere(const QString& root);

    // Whether `root` now leads to this volume.
    bool matches(const QString& root) const;

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;

private:
    VolumeIdentity() = default;

    quint64 m_device = 0;
    quint64 m_inode = 0;
    std::optional<QString> m_descriptionFile;
};

} // namespace wl
