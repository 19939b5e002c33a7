#pragma once

#include <QStringList>

namespace wl::FrameIcons {

// Every icon name the window frame's views use (sidebar, source box, toolbar).
QStringList iconNames();

} // namespace wl::FrameIcons
