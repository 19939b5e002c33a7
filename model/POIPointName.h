#pragma once

#include <QString>

namespace wl {

// What the lists, the detail and the messages call a point of a POI file or package: its
// name, or "Unnamed point" for one without (a name of white space alone names nothing either).
inline QString shownPOIPointName(const QString& name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("Unnamed point") : name;
}

} // namespace wl
