#pragma once

#include <filesystem>
#include <string>

namespace wl::engine {

// A download is written to a hidden sibling of its destination and renamed into place only
// when complete, so a failed or cancelled transfer never leaves a truncated file under the
// destination's name and never destroys what stood there before.
class DestinationFile {
public:
    // Refuses (valid() false) a relative path, a missing parent folder or a destination that
    // is a folder.
    explicit DestinationFile(const std::string& destinationPath);
    ~DestinationFile(); // removes the partial file unless committed
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    bool valid() const { return m_valid; }
    const std::filesystem::path& partialPath() const { return m_partial; }
    bool commit();

private:
    std::filesystem::path m_destination;
    std::filesystem::path m_partial;
    bool m_valid = false;
    bool m_committed = false;
};

} // namespace wl::engine
