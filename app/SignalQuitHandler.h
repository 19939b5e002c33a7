#pragma once

#include <QObject>

class QSocketNotifier;

namespace wl {

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so that the
// application's shut-down work runs as it does when the window is closed.
class SignalQuitHandler : public QObject {
    Q_OBJECT

public:
    explicit SignalQuitHandler(QObject* parent = nullptr);
    ~SignalQuitHandler() override;

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace wl
