// One file's conversion in a process of its own. The engine keeps one run
// per process in process-wide state, so files converted at once need one
// process each; a forked copy of this program starts with the settings
// already in memory and no run behind it.
#pragma once

#include <sys/types.h>

#include <string>

#include "jobs/conversion_settings.h"

// How a worker ended, as its exit status.
enum WorkerStatus : int {
    worker_done = 0,
    worker_failed = 1,
    worker_stopped = 2,  // a stop signal came (stop_signals.h)
};

struct Worker {
    pid_t pid = -1;
    // Lines "duration <microseconds>" (once, when the source's duration is
    // known) and "percent <n>" as the engine's progress rises.
    int progress_pipe = -1;
    // The engine's messages at error level and above, in FFmpeg's log format.
    int message_pipe = -1;
};

// Starts a worker converting source with convert_file. The engine writes a
// hidden file beside output (unfinished_output_path), which replaces output,
// the batch's empty claim on the name, only when the conversion has
// succeeded; so no unfinished file ever carries an output's name. A worker
// that fails or is stopped removes its unfinished file. Returns false, with
// errno set, when no process could be started. Call only while this process
// runs a single thread.
bool start_worker(const ConversionSettings &settings, const std::string &source, const std::string &output,
                  Worker &worker);
