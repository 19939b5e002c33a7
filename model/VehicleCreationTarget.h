#pragma once

#include <QStringList>

namespace wl {

// Where the vehicle creation window saves a new icon: a folder of the vehicle library,
// or the vehicle folder of the connected navigator.
class VehicleCreationTarget {
public:
    enum class Kind { library, device };

    // Folder names from the library's root, in order; an empty list is the root itself.
    static VehicleCreationTarget library(QStringList path) { return { Kind::library, std::move(path) }; }
    static VehicleCreationTarget device() { return { Kind::device, {} }; }

    Kind kind() const { return m_kind; }
    const QStringList& path() const { return m_path; }

private:
    VehicleCreationTarget(Kind kind, QStringList path)
        : m_kind(kind)
        , m_path(std::move(path))
    {
    }

    Kind m_kind;
    QStringList m_path;
};

} // namespace wl
