#include "engine/DestinationFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wl::engine {

namespace fs = std::filesystem;

namespace {

// Sixteen hexadecimal digits from the system's random source.
std::string randomSuffix()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// At most `limit` bytes of `name`, never ending inside a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Moves `from` to `to` unless `to` exists, atomically.
bool renameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails just as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

DestinationFile::DestinationFile(const std::string& destinationPath) : m_destination(destinationPath)
{
    if (destinationPath.empty() || !m_destination.is_absolute() || !m_destination.has_filename())
        return;
    std::error_code error;
    if (!fs::is_directory(m_destination.parent_path(), error))
        return;
    const auto status = fs::symlink_status(m_destination, error);
    if (fs::is_directory(fs::status(m_destination, error)))
        return;
    m_replaces = fs::exists(status);
    // "." + name + ".partial-" + 16 digits must stay within the file system's 255 bytes.
    std::string prefix(".");
    prefix.append(cutName(m_destination.filename().string(), kMaxStagedNameBytes));
    prefix.append(".partial-");
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = m_destination.parent_path() / (prefix + randomSuffix());
        // 0666 lets the user's umask (or the folder's default ACL) decide, as for any new file.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        ::close(fd);
        m_partial = candidate;
        m_valid = true;
        return;
    }
}

bool DestinationFile::isStagedName(const std::string& name)
{
    static constexpr std::string_view marker = ".partial-";
    constexpr std::size_t digits = 16;
    if (name.size() < 1 + marker.size() + digits || name.front() != '.')
        return false;
    const std::size_t digitsAt = name.size() - digits;
    if (name.compare(digitsAt - marker.size(), marker.size(), marker) != 0)
        return false;
    for (std::size_t i = digitsAt; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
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
    if (!m_valid || m_committed)
        return false;
    const bool moved = m_replaces ? ::rename(m_partial.c_str(), m_destination.c_str()) == 0
                                  : renameNoReplace(m_partial, m_destination);
    if (!moved) {
        std::fprintf(stderr, "[dazudoda] cannot put %s in place: %s\n", m_destination.c_str(),
            errno == EEXIST ? "a file of that name appeared meanwhile" : std::strerror(errno));
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace wl::engine
