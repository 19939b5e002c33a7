/*
 * Prefixes the name by kind, so a folder and a package both named "a" become "d/a" and "p/a".
 */
#include "model/LibraryPOIItem.h"

namespace wl {

QString LibraryPOIItem::id() const
{
    switch (m_kind) {
    case Kind::folder:
        return QStringLiteral("d/") + m_name;
    case Kind::gpiFile:
        return QStringLiteral("g/") + m_name;
    case Kind::packageFile:
        return QStringLiteral("p/") + m_name;
    }
    return m_name;
}

} // namespace wl
