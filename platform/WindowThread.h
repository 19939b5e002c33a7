#pragma once

#include <QString>

namespace wl {

// The window's thread draws the windows and answers the rider's clicks; a file read there
// holds every frame up for as long as the disk or the navigator takes, which over USB can be
// seconds. Every read of a file goes through openRegularFile (GuardedFileRead), which says so
// with a critical message when it runs on the window's thread, so that the tests that drive
// the real window fail on such a read.
//
// The thread is marked as the window's thread by whoever makes the window: the application's
// main, and the test fixtures that make the main window or a screen. A thread that merely has
// an application object (a test that calls a reader directly) is not the window's thread.

// Marks the calling thread as the window's thread while it lives; the mark it replaced comes
// back when it goes.
class WindowThreadMark {
public:
    WindowThreadMark();
    ~WindowThreadMark();
    WindowThreadMark(const WindowThreadMark&) = delete;
    WindowThreadMark& operator=(const WindowThreadMark&) = delete;

private:
    bool m_previous;
};

// Whether the calling thread is marked as the window's thread.
bool onWindowThread();

// The only reads that may run on the window's thread, each for its reason. Keep this list
// short: anything of the rider's (a library, a folder they chose, a navigator) is read on the
// work pool.
enum class WindowThreadRead {
    // The index of the application's own custom symbols (their names, a few kilobytes in the
    // application's folder), read when a table cell names a custom symbol: a table asks for
    // its cells there and then. It is read once, and again only when the file has changed.
    customSymbolNames,
};

// While it lives, reads on the calling thread are allowed for `reason`.
class WindowThreadReadAllowed {
public:
    explicit WindowThreadReadAllowed(WindowThreadRead reason);
    ~WindowThreadReadAllowed();
    WindowThreadReadAllowed(const WindowThreadReadAllowed&) = delete;
    WindowThreadReadAllowed& operator=(const WindowThreadReadAllowed&) = delete;

private:
    int m_previous;
};

// Says with a critical message that `path` is being read on the window's thread, unless the
// calling thread is not the window's or the read is allowed there. The read itself goes on.
void reportReadOnWindowThread(const QString& path);

} // namespace wl
