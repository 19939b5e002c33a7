#pragma once

#include <QString>

#include <exception>

namespace wl {

// The message of a caught failure as the Explore and snapshot screens show it: a failure of
// the navigator in the rider's words (errorDescription), the exception's own text for any
// other, or "Unknown error" for anything that is not a std::exception.
QString failureText(const std::exception_ptr& error);

} // namespace wl
