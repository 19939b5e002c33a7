#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace wl {

// Runs an action once after a burst of calls has settled: every restart begins the wait
// again. Behind an interface so that a test decides when the wait is over.
class Debouncer {
public:
    virtual ~Debouncer() = default;
    // Begins (again) to wait; the action runs when the wait ends without another restart.
    virtual void restart() = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// Makes the debouncer of a model: the wait and the action it runs on the model's thread.
using DebouncerFactory
    = std::function<std::unique_ptr<Debouncer>(std::chrono::milliseconds wait, std::function<void()> action)>;

// A debouncer over a single-shot QTimer of the calling thread's event loop.
std::unique_ptr<Debouncer> makeTimerDebouncer(std::chrono::milliseconds wait, std::function<void()> action);

} // namespace wl
