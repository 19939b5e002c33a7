#pragma once

#include <QString>

#include <system_error>

namespace wl {

// Putting a freshly built folder in place of an old one, and removing what is left.
namespace FolderSwap {

// Puts `replacement` at `target`. When something is at `target`, the two are exchanged in
// one step, so a reader (or a crash) sees either the old or the new item, never neither;
// the old item is then at `replacement`'s path and the caller removes it. Where the file
// system cannot exchange, the old item is first renamed aside and renamed back if the new
// one cannot take its place. Returns the error of the failed step.
std::error_code replace(const QString& target, const QString& replacement);

// Removes a file, a symbolic link (never what it points to) or a folder with its content.
std::error_code removeItem(const QString& path);

// The description of a failed step on a path, for the user's error message.
QString describe(const std::error_code& error, const QString& path);

} // namespace FolderSwap

} // namespace wl
