#include "screens/themes/ThemeUploadCheck.h"

#include "device/GarminDeviceServiceError.h"

#include <QString>

#include <stdexcept>

namespace wl {

void rethrowThemeUploadFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GarminDeviceServiceError& error) {
        if (error.kind() == GarminDeviceServiceError::Kind::restoreFailed
            || error.kind() == GarminDeviceServiceError::Kind::deviceNotFound)
            throw;
    } catch (...) {
        // A navigator pulled meanwhile did not refuse anything: that is said as it is.
        if (isDisconnection(failure))
            throw;
    }
    throw std::runtime_error(
        (QStringLiteral("The navigator did not take the theme, so its themes were left as they were. ")
            + errorDescription(failure))
            .toStdString());
}

} // namespace wl
