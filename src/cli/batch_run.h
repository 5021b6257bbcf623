// Converting a list of files, several at once, each in a worker process;
// stopping them all on an interrupt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/conversion_worker.h"
#include "jobs/conversion_settings.h"
#include "jobs/output_claim.h"

enum class FileOutcome { waiting, running, done, failed, stopped };

struct BatchFile {
    std::string source;
    OutputClaim output;
    FileOutcome outcome = FileOutcome::waiting;
    std::string error;  // why it failed: the engine's last error message

    // While it runs. Times in microseconds; started_at and ended_at by the
    // steady clock.
    Worker worker;
    int64_t started_at = 0;
    int64_t ended_at = 0;
    int64_t source_duration = 0;  // 0: unknown
    int percent = 0;
    std::string unread_progress;  // a progress line not yet complete
    std::string messages;         // the newest of the engine's error messages
};

class ProgressDisplay;

// Microseconds of the steady clock.
int64_t steady_now();

// From here on the stop signals (stop_signals.h) are noted instead of
// ending the process, so that a batch can stop its files and clean up.
// Installed once, before any output name is claimed.
void catch_interrupts();

// Converts every waiting file with settings, at most jobs at once. A file that
// fails or is stopped leaves no output, and its claim on the output name is
// given back. Once interrupted (catch_interrupts)
// no further file starts, the running ones are stopped and waited for, and
// the files not started are marked stopped. Returns the number of the signal
// that interrupted the batch, or 0.
int run_batch(const ConversionSettings &settings, std::vector<BatchFile> &files, int jobs,
              ProgressDisplay &display);
