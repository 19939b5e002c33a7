#pragma once

#include <cstddef>

namespace wl {

// Once per process: has about `bytes` of memory ready in the calling thread's heap for what
// that thread allocates next in small and medium blocks. The first large piece of work in a
// process takes its memory fresh from the system, and the system faults in and clears each
// fresh page on its first write: on a virtual machine that costs about as much again as the
// work itself (a screen of ten thousand items made for the first time), while the same work
// done again finds the memory the first one freed. The pages are written once on a thread
// of its own and then given back to the heap, which keeps them: call it on the thread that
// is about to do the work (for a screen, the GUI thread), some time before the work starts,
// for instance while a file loads. The calling thread itself only takes the blocks, without
// writing them. Later calls do nothing, as do calls where the C library's allocator is not
// the one in use.
void warmHeapOnce(std::size_t bytes);

} // namespace wl
