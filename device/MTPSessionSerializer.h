#pragma once

#include <QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>
#include <utility>

namespace wl {

// The one gate that every sequence of MTP work passes before it builds its own session.
// Sequences start in the order in which they reach the gate; once started they are not
// kept apart, so a sequence that waits on the device may overlap the next one (the engine
// serialises its own calls, so two sessions cannot corrupt each other's transfer).
//
// Lives on the GUI thread: `run` is called and its operation resumes there.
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
        co_return co_await operation();
    }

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
};

} // namespace wl
