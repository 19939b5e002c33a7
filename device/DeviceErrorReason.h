#pragma once

#include <QString>

#include <exception>

namespace wl {

// What happened, in the words of deviceErrorText's first sentence (errorDescription's for
// any other error) without its final stop or what to do, starting in lower case where it
// begins with a plain word: for a text that tells the failure inside a sentence of its own,
// e.g. "… could not be put back because the navigator is full: 2048 bytes are needed and
// 100 are free."
QString deviceErrorReason(const std::exception_ptr& error);
// Whether connecting the navigator again may get past the failure: not when the navigator
// is full or refuses a name. True for an error that is not the navigator's.
bool reconnectingMayHelp(const std::exception_ptr& error);
// Whether the error tells the rider that the navigator is gone: a disconnection, or no
// navigator found where one was written to.
bool tellsNavigatorGone(const std::exception_ptr& error);

} // namespace wl
