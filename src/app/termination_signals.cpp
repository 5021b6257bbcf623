#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace {

// The self-pipe: a signal handler may do little more than write to a
// descriptor, and the window's thread watches the other end. Process-wide,
// for a handler has nowhere else to find it.
int signal_pipe[2] = {-1, -1};

const int caught_signals[] = {SIGINT, SIGTERM};
struct sigaction previous_actions[2];

extern "C" void note_signal(int)
{
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe already holds a signal waiting to be seen.
    [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> on_signal, QObject *parent)
    : QObject(parent), on_signal_(std::move(on_signal))
{
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signal_pipe[0] = signal_pipe[1] = -1;
        return;  // the signals keep their default: the process ends at once
    }
    notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain_and_report);
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i)
        sigaction(caught_signals[i], &action, &previous_actions[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (signal_pipe[0] < 0)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(caught_signals[i], &previous_actions[i], nullptr);
    delete notifier_;
    close(signal_pipe[0]);
    close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void TerminationSignals::drain_and_report()
{
    char bytes[16];
    while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    on_signal_();
}
