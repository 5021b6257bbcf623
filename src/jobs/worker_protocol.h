// The line protocol between a front end and its conversion worker,
// quorvane-worker (conversion_server.h).
//
// Every message is a line of bytes ending in '\n'. A text field (a path, a
// reason, a settings text) is escaped: a backslash is sent as "\\" and a
// newline as "\n"; every other byte passes as it is, whatever its encoding,
// so that a path may hold any byte but NUL.
//
// The worker's first line is the greeting "quorvane-worker <version>"
// (worker_greeting). A front end that reads anything else has a worker of
// another version and ends it rather than misread it.
//
// Front end to worker:
//   job                  a job follows, one field a line, in any order:
//   source <text>          the source file
//   output <text>          the output path, claimed by the front end
//   <field> <value>        every field of ConversionSettings by its name,
//                          texts escaped, numbers in decimal
//   run                  the job is complete: convert it
//   stop                 stop the job in progress (if any) soon; the worker
//                        stays for the next job
// At most one job is sent before the worker has reported the previous one's
// end. The end of the input ends the worker, stopping a job in progress.
//
// Worker to front end, about the job it converts, in this order:
//   part <text>          the hidden file it writes (unfinished_output_path)
//   duration <us>        the source's playing time, when it is known
//   percent <n>          each time the percent rises
//   done                 the output is complete under its name, or
//   failed <text>        why it failed (part file removed), or
//   stopped              it ended on request (part file removed)
// After failed and stopped the output's claim is the front end's to remove.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/conversion_settings.h"

inline constexpr const char *worker_greeting = "quorvane-worker 1";

std::string escape_text(std::string_view text);
// The text escape_text made; empty when text holds a lone backslash or an
// escape it never makes.
std::optional<std::string> unescape_text(std::string_view text);

// Collects the bytes read from a stream and hands them out as lines.
class LineBuffer {
public:
    void add(const char *bytes, size_t length) { unread_.append(bytes, length); }
    // The next complete line without its '\n'; empty when none is complete.
    std::optional<std::string> next_line();
    // Bytes of a line that has not ended yet.
    size_t pending() const { return unread_.size(); }

private:
    std::string unread_;
};

// One conversion as the front end hands it to a worker.
struct WorkerJob {
    std::string source;
    std::string output;  // the claimed output path
    ConversionSettings settings{};
};

// The lines of job, from "job" to "run", each ended by '\n'.
std::string job_message(const WorkerJob &job);
inline constexpr const char *stop_message = "stop\n";

// Reads the front end's lines, one at a time, on the worker's side.
class JobReader {
public:
    enum class Result {
        pending,  // part of a job; more lines to come
        job,      // a job is complete: job() gives it
        stop,     // the front end asks to stop the job in progress
        garbled,  // a line the protocol does not know: problem() says which
    };
    Result take(std::string_view line);
    const WorkerJob &job() const { return job_; }
    const std::string &problem() const { return problem_; }

private:
    Result garbled(std::string_view line, const char *why);

    bool in_job_ = false;
    WorkerJob job_;
    unsigned fields_seen_ = 0;  // a bit per settings field and for source and output
    std::string problem_;
};

// A report line of the worker.
struct WorkerReport {
    enum class Kind { greeting, part, duration, percent, done, failed, stopped };
    Kind kind;
    std::string text;    // with part and failed
    int64_t number = 0;  // with duration and percent
};

// The line of report, ended by '\n'.
std::string report_line(const WorkerReport &report);
// The report a line (without '\n') holds; empty for a line the protocol does
// not know, the greeting of another version included.
std::optional<WorkerReport> parse_report(std::string_view line);
