/*
 * Turns an import error's kind, with its count or parser text, into the English text that
 * message() returns.
 */
#include "model/ImportValidationError.h"

namespace wl {

QString ImportValidationError::message() const
{
    switch (m_kind) {
    case Kind::multipleRoutes:
        return QStringLiteral("GPX contains %1 routes. Only one route is supported.").arg(m_count);
    case Kind::multipleTracks:
        return QStringLiteral("GPX contains %1 tracks. Only one track is supported.").arg(m_count);
    case Kind::parseError:
        return QStringLiteral("Failed to parse GPX: ") + m_text;
    case Kind::emptyRoute:
        return QStringLiteral("Route has no route points.");
    case Kind::noReferenceTrip:
        return QStringLiteral("No device data available for this device. Connect the device and extract data once "
                              "via Settings or the import sheet.");
    case Kind::deviceNotConnected:
        return QStringLiteral("Device is not connected.");
    }
    // Reached only when m_kind holds none of the listed values. As the switch has no default case,
    // a compiler can warn when a new kind lacks its text.
    return {};
}

} // namespace wl
