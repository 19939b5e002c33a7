#include "engine/DestinationFile.h"

#include <cstdlib>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wl::engine {

namespace fs = std::filesystem;

DestinationFile::DestinationFile(const std::string& destinationPath) : m_destination(destinationPath)
{
    if (destinationPath.empty() || !m_destination.is_absolute() || !m_destination.has_filename())
        return;
    std::error_code error;
    if (!fs::is_directory(m_destination.parent_path(), error))
        return;
    if (fs::is_directory(m_destination, error))
        return;
    // mkstemp makes the name unique among concurrent downloads into the same folder; the cut
    // keeps a long destination name within the file system's limit.
    std::string hidden(".");
    hidden.append(m_destination.filename().string(), 0, 200);
    hidden.append(".partial-XXXXXX");
    const std::string pattern = (m_destination.parent_path() / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return;
    // mkstemp makes the file private; a downloaded document gets the usual rw-r--r--.
    ::fchmod(fd, 0644);
    ::close(fd);
    m_partial = name.data();
    m_valid = true;
}

DestinationFile::~DestinationFile()
{
    if (m_valid && !m_committed) {
        std::error_code error;
        fs::remove(m_partial, error);
    }
}

bool DestinationFile::commit()
{
    if (!m_valid)
        return false;
    std::error_code error;
    fs::rename(m_partial, m_destination, error);
    if (error)
        return false;
    m_committed = true;
    return true;
}

} // namespace wl::engine
