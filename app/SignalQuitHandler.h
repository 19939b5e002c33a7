#pragma once

namespace wl {

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so that the
// application's shut-down work runs as it does when the window is closed.
//
// Made first thing in main(), before anything slow: from then on a signal is only
// noted, never the end of the process. `watch()`, called once the application object
// exists, hands the noted signals to the event loop, which quits as soon as it runs
// (also for a signal that arrived while the window was still being loaded).
class SignalQuitHandler {
public:
    SignalQuitHandler();
    ~SignalQuitHandler();

    SignalQuitHandler(const SignalQuitHandler&) = delete;
    SignalQuitHandler& operator=(const SignalQuitHandler&) = delete;

    // Needs the QCoreApplication; the watcher it makes belongs to it.
    void watch();
};

} // namespace wl
