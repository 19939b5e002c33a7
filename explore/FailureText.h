#pragma once

#include <QString>

#include <exception>

namespace wl {

// The message of a caught failure as the Explore and snapshot screens show it: the
// exception's own text, or "Unknown error" for anything that is not a std::exception.
QString failureText(const std::exception_ptr& error);

} // namespace wl
