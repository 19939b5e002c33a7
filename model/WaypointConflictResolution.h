#pragma once

#include <QString>

namespace wl {

// What to do about a same-named waypoint already on the navigator.
class WaypointConflictResolution {
public:
    enum class Kind { rename, skip };

    static WaypointConflictResolution rename(QString newName) { return { Kind::rename, std::move(newName) }; }
    static WaypointConflictResolution skip() { return { Kind::skip, {} }; }

    Kind kind() const { return m_kind; }
    // The new name (rename only).
    const QString& newName() const { return m_newName; }

    friend bool operator==(const WaypointConflictResolution&, const WaypointConflictResolution&) = default;

private:
    WaypointConflictResolution(Kind kind, QString newName)
        : m_kind(kind)
        , m_newName(std::move(newName))
    {
    }

    Kind m_kind;
    QString m_newName;
};

} // namespace wl
