/*
 * Installs one handler, with an empty mask and no flags, for the stop signals; is_ignored reads
 * each inherited disposition without changing it.
 */
#include "cli/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace {

bool is_ignored(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void handle_stop_signals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGHUP}) {
        if (!is_ignored(signal_number))
            sigaction(signal_number, &action, nullptr);
    }
    sigaction(SIGTERM, &action, nullptr);
}
