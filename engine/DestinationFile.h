#pragma once

#include <filesystem>
#include <string>

namespace wl::engine {

// A download is written to a hidden sibling of its destination and renamed into place only
// when complete, so a failed or cancelled transfer never leaves a truncated file under the
// destination's name and never destroys what stood there before. A file that stood at the
// destination when the download began is replaced (the caller named it); one that appeared
// there while the transfer ran is never replaced: the commit then fails.
class DestinationFile {
public:
    // The longest part of the destination's name kept in the hidden file's name.
    static constexpr std::size_t kMaxStagedNameBytes = 200;

    // Refuses (valid() false) a relative path, a missing parent folder or a destination that
    // is a folder.
    explicit DestinationFile(const std::string& destinationPath);
    ~DestinationFile(); // removes the partial file unless committed
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Whether `name` is that of such a hidden file (the file of a transfer under way, or of
    // one whose process ended before it did).
    static bool isStagedName(const std::string& name);

    bool valid() const { return m_valid; }
    const std::filesystem::path& partialPath() const { return m_partial; }
    // Moves the file into place; fails when the destination appeared since the start.
    bool commit();

private:
    std::filesystem::path m_destination;
    std::filesystem::path m_partial;
    bool m_valid = false;
    bool m_replaces = false; // something stood at the destination at the start
    bool m_committed = false;
};

} // namespace wl::engine
