#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why the theme files of a folder could not be listed; what() is the text the themes
// screen shows.
class ThemeFileServiceError : public std::runtime_error {
public:
    enum class Kind { directoryNotFound, listingFailed };

    // Nothing at the path, or not a folder.
    static ThemeFileServiceError directoryNotFound(const QString& path);
    // The folder is there but its contents cannot be read (permissions, a lost volume).
    static ThemeFileServiceError listingFailed(const QString& path);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    ThemeFileServiceError(Kind kind, const QString& path, const QString& description);

    Kind m_kind;
    QString m_path;
};

} // namespace wl
