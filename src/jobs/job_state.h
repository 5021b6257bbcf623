// How one file of a batch stands, the same for every front end: waiting its
// turn, running with its percent, or ended as done, failed with the reason,
// stopped, or skipped because its output's name was taken.
#pragma once

#include <string>

#include "jobs/shown_text.h"

enum class JobStatus {
    waiting,  // not started yet
    running,  // converting; percent says how far
    done,     // its output is complete under its final name
    failed,   // reason says why; nothing of it is left
    stopped,  // ended on request; nothing of it is left
    skipped,  // not converted: its output's name was taken and taken names are skipped
};

struct JobState {
    JobStatus status = JobStatus::waiting;
    // While running: the engine's percent, which may end below 100 or pass it.
    int percent = 0;
    // When failed: one line, the engine's last error message or how the
    // conversion process ended.
    std::string reason;

    static JobState running(int percent) { return {JobStatus::running, percent, {}}; }
    static JobState failed(std::string reason) { return {JobStatus::failed, 0, std::move(reason)}; }
    static JobState ended(JobStatus status) { return {status, 0, {}}; }

    // Whether the job has ended, one way or another.
    bool is_over() const { return status != JobStatus::waiting && status != JobStatus::running; }
};

// The Progress text of a row in this state: nothing while waiting, "45%"
// while running, then "Done", "Failed", "Stopped" or "Skipped".
inline std::string job_state_text(const JobState &state)
{
    switch (state.status) {
    case JobStatus::waiting:
        return {};
    case JobStatus::running:
        return std::to_string(state.percent) + "%";
    case JobStatus::done:
        return SHOWN_TEXT("JobState", "Done");
    case JobStatus::failed:
        return SHOWN_TEXT("JobState", "Failed");
    case JobStatus::stopped:
        return SHOWN_TEXT("JobState", "Stopped");
    case JobStatus::skipped:
        return SHOWN_TEXT("JobState", "Skipped");
    }
    return {};
}
