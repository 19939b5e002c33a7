// Read first into every C++ source that clang compiles (see wl_compile_options and
// scripts/clang-check.sh). libstdc++ 12's std::stable_sort uses its own deprecated
// std::get_temporary_buffer, and clang reports that inside the library header at every caller,
// which warnings-as-errors turns into a failed build. The header is read here once with that
// warning off, so that the warning stays on for everything else.
#pragma once

#if defined(__clang__) && defined(__cplusplus) && __has_include(<bits/stl_tempbuf.h>)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif
