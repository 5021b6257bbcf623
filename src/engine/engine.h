// The transcoding engine as its hosts see it: one call converts as an
// argument vector in the FFmpeg command-line syntax says, reporting its
// progress and watching for a stop through hooks the host gives the run.
// Only one run exists at a time in a process; the host calls run_engine from
// one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// What a host gives one run: where its progress goes and what ends it early.
struct EngineRunHooks {
    // Called on the run's thread with the percent of the steps done against
    // the run's packet total, each time it rises (never with 0). Empty:
    // nothing is reported.
    std::function<void(int percent)> progress;
    // Polled throughout the run: in its main loop and by every blocking read
    // or write. Once it is true the run ends soon, as a failure. It belongs
    // to the caller, who may set it from any thread or a signal handler; the
    // engine never writes it. Null: only the engine's own signals stop it.
    const std::atomic<bool> *stop = nullptr;
};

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
// total_packets is the denominator of the progress percent; channel_layout
// is the mask every encoded audio stream gets (0: none given).
int run_engine(int argc, char **argv, int total_packets, uint64_t channel_layout,
               const EngineRunHooks &hooks = {});

// Whether the last run ended early through the engine's exit (a fatal
// error, a listing or a broken consistency check), and with which status:
// what run_engine returned.
bool engine_exited();
int engine_exit_status();
