// The transcoding engine as its hosts see it: one call converts as an
// argument vector in the FFmpeg command-line syntax says, reporting progress
// to a window of the host. Only one run exists at a time in a process; the
// host calls run_engine from one thread.
#pragma once

#include <cstdint>

// The host's window as the engine sees it: an opaque handle that only the
// host's message poster understands. Null means: post nothing.
using HostWindow = void *;

// Posts message to window with two parameters, without waiting. Installed by
// the host; the engine depends on no window system.
using MessagePoster = void (*)(HostWindow window, unsigned message, intptr_t first,
                               intptr_t second);

// The progress message: first parameter the host's row, second the percent.
constexpr unsigned WM_CONVERSION_PROGRESS = 1024 + 100;

void set_message_poster(MessagePoster poster);

// What the process around the engine lets it do. The defaults are those of a
// program run from a shell.
struct EngineHostSettings {
    // The engine installs its handlers for the interrupt and termination
    // signals and makes standard error unbuffered. A host that owns its
    // signals and streams says false.
    bool handles_signals = true;
    // Standard input belongs to a user at a terminal: the engine may ask
    // whether to overwrite an existing output. Without one, an existing
    // output fails the run at once unless -y is given.
    bool has_terminal = true;
};

// Called once, before the first run.
void set_engine_host(const EngineHostSettings &settings);

// Converts as the argument vector says (element 0 is a program name, skipped)
// and returns 0 when the conversion ran to its end; -1 when parsing or
// opening failed or no output was named; the negative error of a failed
// set-up or of a run that did not finish (stopped, a failed write, a broken
// consistency check); 1 after a fatal error, 0 after a listing option.
// total_packets is the denominator of the progress percent posted to window
// with row; channel_layout is the mask every encoded audio stream gets (0:
// none given).
int run_engine(int argc, char **argv, int total_packets, uint64_t channel_layout,
               HostWindow window, int row);

// Makes the run in progress end soon, as a failure; blocking reads and
// writes are interrupted. Safe from any thread and from a signal handler.
// Every run starts with no stop requested.
void request_engine_stop();

// Whether the last run ended early through the engine's exit (a fatal
// error, a listing or a broken consistency check), and with which status:
// what run_engine returned.
bool engine_exited();
int engine_exit_status();
