#pragma once

#include <QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace wl {

// The one gate that every sequence of MTP work passes before it builds its own session.
// Sequences start in the order in which they reach the gate; once started they are not
// kept apart, so a sequence that waits on the device may overlap the next one (the engine
// serialises its own calls, so two sessions cannot corrupt each other's transfer).
//
// A sequence that ends in an error is also told to the failure listeners before the error
// reaches its caller: a failed write is how the window learns that its navigator may have been
// pulled without a word from the bus, and it then looks whether the navigator is still there.
//
// Lives on the GUI thread: `run` is called and its operation resumes there, and the listeners
// are called there.
class MTPSessionSerializer {
public:
    MTPSessionSerializer();
    MTPSessionSerializer(const MTPSessionSerializer&) = delete;
    MTPSessionSerializer& operator=(const MTPSessionSerializer&) = delete;

    // The process's gate, made on first use.
    static std::shared_ptr<MTPSessionSerializer> shared();

    // Waits behind the gate of the call before, then runs the operation and hands back its
    // result or rethrows its error unchanged. A gate never fails and never waits for an
    // operation, only for the gate before it.
    template <typename Operation> auto run(Operation operation) -> std::invoke_result_t<Operation>
    {
        const QFuture<void> gate = chainGate();
        ++m_inFlight;
        const InFlight guard { this };
        co_await gate;
        std::exception_ptr failure;
        try {
            co_return co_await operation();
        } catch (...) {
            failure = std::current_exception();
        }
        reportFailure();
        std::rethrow_exception(failure);
    }

    using FailureListener = std::function<void()>;
    // Returns the listener's key for removeFailureListener. A listener must not throw.
    int addFailureListener(FailureListener listener);
    void removeFailureListener(int key);
    // Tells the listeners that MTP work failed; `run` does it for every failed sequence, a
    // service for a failure met outside one (its navigator not found by a scan).
    void reportFailure();

    // Sequences that have entered `run` and not yet left it (waiting or working).
    int inFlight() const { return m_inFlight; }

private:
    struct InFlight {
        MTPSessionSerializer* owner;
        ~InFlight() { --owner->m_inFlight; }
    };

    // Steps 1 to 3 of a call: the new gate waits for the current tail and becomes the tail.
    QFuture<void> chainGate();

    QFuture<void> m_tail;
    int m_inFlight = 0;
    std::map<int, FailureListener> m_failureListeners;
    int m_nextListenerKey = 0;
};

} // namespace wl
