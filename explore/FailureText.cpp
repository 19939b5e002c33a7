#include "explore/FailureText.h"

#include "device/GarminDeviceServiceError.h"

#include <stdexcept>

namespace wl {

QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        // The navigator's own failures in the rider's words, their codes to the log.
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace wl
