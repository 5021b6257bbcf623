// The interrupt and termination signals (Ctrl+C in the terminal that started
// the program, kill) as events of the window's thread, so that they close
// the main window the orderly way instead of ending the process under a
// running batch.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// While it exists, SIGINT and SIGTERM make on_signal run on the thread that
// created it, from its event loop. Each signal is caught once: a second one
// of the same kind ends the process as it would without this, for a close
// that hangs must not leave the user without a way out.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> on_signal, QObject *parent = nullptr);
    // Restores the handlers that were in place before.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void drain_and_report();

    std::function<void()> on_signal_;
    QSocketNotifier *notifier_ = nullptr;
};
