// Converting a list of files, several at once, through a pool of conversion
// workers; stopping them all on an interrupt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/conversion_settings.h"
#include "jobs/job_state.h"
#include "jobs/output_choices.h"

struct BatchFile {
    std::string source;
    // Its output's place under the output folder when it came from a folder
    // argument ("Album/CD1"); empty for a file named on its own.
    std::string sub_folder;
    std::string output;  // claimed when the file starts; empty before; the taken name when skipped
    JobState state;

    // Times in microseconds; started_at and ended_at by the steady clock.
    int64_t started_at = 0;
    int64_t ended_at = 0;
    int64_t source_duration = 0;  // 0: unknown
    int job = -1;                 // the pool's number for it, once started
};

// Where the batch's outputs go and how many files convert at once.
struct BatchPlace {
    std::string output_folder;
    std::string container;  // the outputs' extension
    OutputChoices choices;
    int jobs = 1;
    std::string worker_program;  // the conversion worker to start
    bool keep_date = true;       // outputs take their sources' modification times
};

class ProgressDisplay;

// Microseconds of the steady clock.
int64_t steady_now();

// From here on the stop signals (stop_signals.h) are noted instead of
// ending the process, so that a batch can stop its files and clean up.
// Installed once, before any file starts.
void catch_interrupts();

// Converts every waiting file with settings into place, at most place.jobs
// at once, in their order; each file's output name is claimed as it starts.
// A file that fails or is stopped leaves no output. Once interrupted
// (catch_interrupts) no further file starts, the running ones are stopped
// (at once after a second interrupt), and the files not started are marked
// stopped. Returns the number of the signal that interrupted the batch, or 0.
int run_batch(const ConversionSettings &settings, std::vector<BatchFile> &files, const BatchPlace &place,
              ProgressDisplay &display);
