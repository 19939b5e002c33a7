#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A navigator volume that cannot be remembered; what() is the text shown to the user.
class VolumeBookmarkError : public std::runtime_error {
public:
    explicit VolumeBookmarkError(const QString& path)
        : std::runtime_error((QStringLiteral("The volume \u201C") + path
            + QStringLiteral("\u201D couldn\u2019t be opened because there is no such folder."))
                                 .toStdString())
        , m_path(path)
    {
    }

    const QString& path() const { return m_path; }
    QString description() const { return QString::fromStdString(what()); }

private:
    QString m_path;
};

} // namespace wl
