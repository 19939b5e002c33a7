#pragma once

#include <exception>

namespace wl {

// The failure of a theme upload as the theme screens word it. The device file service sends
// a canary before it touches a theme of the same name and puts the old theme back when the
// new one does not arrive, so unless even that failed (or no navigator was found, or it was
// pulled meanwhile) the navigator's themes are as they were, and the text says so. Always
// throws.
[[noreturn]] void rethrowThemeUploadFailure(std::exception_ptr failure);

} // namespace wl
