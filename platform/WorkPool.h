#pragma once

#include <QThreadPool>

namespace wl {

// The pool the application's own background work runs on: reading and writing files, making
// markers, freeing large lists. It is not Qt's global pool. Qt's raster painting splits a large
// fill or image conversion into jobs of the global pool and waits for them on the GUI thread,
// so long jobs of ours there (with as many workers busy as the machine has cores, one on a
// single core) would hold every frame of the window up until they end.
QThreadPool* workPool();

} // namespace wl
