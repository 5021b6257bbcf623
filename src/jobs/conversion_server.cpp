#include "jobs/conversion_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "ffmpeg_owners/ffmpeg_owners.h"
#include "jobs/engine_command_line.h"
#include "jobs/output_claim.h"
#include "jobs/source_files.h"
#include "jobs/worker_protocol.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The engine's messages at error level and above, as the library's default
// logger would print them, kept for the failure reasons. The libraries log
// from their own threads too.
class ErrorLog {
public:
    static void install()
    {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(keep_message);
    }

    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        state() = {};
    }

    // The last line logged at error level, or "" when none was.
    static std::string last_line()
    {
        std::lock_guard<std::mutex> lock(mutex());
        const State &kept = state();
        return kept.unfinished_line.empty() ? kept.last_line : kept.unfinished_line;
    }

private:
    struct State {
        std::string last_line;
        std::string unfinished_line;  // a message logged in pieces, not yet ended
        int print_prefix = 1;
    };

    static void keep_message(void *context, int level, const char *format, va_list arguments)
    {
        if (level > AV_LOG_ERROR)
            return;
        std::lock_guard<std::mutex> lock(mutex());
        State &kept = state();
        char text[1024];
        av_log_format_line2(context, level, format, arguments, text, sizeof text, &kept.print_prefix);
        std::string &line = kept.unfinished_line;
        line += text;
        if (line.empty() || line.back() != '\n')
            return;
        // A message of several lines leaves its last one.
        const size_t end = line.find_last_not_of(" \t\r\n");
        if (end != std::string::npos) {
            const size_t newline = line.find_last_of('\n', end);
            const size_t start = newline == std::string::npos ? 0 : newline + 1;
            kept.last_line = line.substr(start, end + 1 - start);
        }
        line.clear();
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static State &state()
    {
        static State s;
        return s;
    }
};

// Writes the worker's reports. Broken once a write has failed: the front end
// is gone.
class Reporter {
public:
    explicit Reporter(int output) : output_(output) {}

    bool send(const WorkerReport &report)
    {
        const std::string line = report_line(report);
        const char *rest = line.data();
        size_t length = line.size();
        while (length > 0 && !broken_) {
            const ssize_t written = write(output_, rest, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                broken_ = true;
                break;
            }
            rest += written;
            length -= static_cast<size_t>(written);
        }
        return !broken_;
    }
    bool broken() const { return broken_; }

private:
    const int output_;
    bool broken_ = false;
};

// A job read from the front end, with the stop token of its conversion.
struct PendingJob {
    WorkerJob job;
    std::shared_ptr<std::atomic<bool>> stop;
};

// What the reader thread hands to the conversions: the jobs in their order,
// the stops, and the end of the input.
class Inbox {
public:
    void put(const WorkerJob &job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        latest_stop_ = std::make_shared<std::atomic<bool>>(false);
        jobs_.push_back({job, latest_stop_});
        changed_.notify_all();
    }

    // The front end sends a job only once the one before has ended, so a
    // stop is meant for the job it sent last: a stop that comes after that
    // job has ended finds it over and touches no later job.
    void stop_latest()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (latest_stop_)
            *latest_stop_ = true;
    }

    void end(bool garbled)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        garbled_ = garbled;
        if (latest_stop_)
            *latest_stop_ = true;
        changed_.notify_all();
    }

    // The next job, waiting for it; empty once the input has ended.
    std::optional<PendingJob> take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !jobs_.empty() || ended_; });
        if (ended_)
            return std::nullopt;
        PendingJob next = std::move(jobs_.front());
        jobs_.pop_front();
        return next;
    }

    bool ended() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }
    bool garbled() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return garbled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PendingJob> jobs_;
    std::shared_ptr<std::atomic<bool>> latest_stop_;
    bool ended_ = false;
    bool garbled_ = false;
};

// The reader thread: turns the input's lines into jobs and stops, in order.
void read_jobs(int input, Inbox &inbox)
{
    LineBuffer lines;
    JobReader reader;
    char bytes[4096];
    for (;;) {
        const ssize_t length = read(input, bytes, sizeof bytes);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            inbox.end(false);
            return;
        }
        lines.add(bytes, static_cast<size_t>(length));
        while (std::optional<std::string> line = lines.next_line()) {
            switch (reader.take(*line)) {
            case JobReader::Result::pending:
                break;
            case JobReader::Result::job:
                inbox.put(reader.job());
                break;
            case JobReader::Result::stop:
                inbox.stop_latest();
                break;
            case JobReader::Result::garbled:
                fprintf(stderr, "quorvane-worker: %s\n", reader.problem().c_str());
                inbox.end(true);
                return;
            }
        }
    }
}

int stop_requested(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load();
}

// Only for the speed a front end shows; a source FFmpeg cannot open fails
// in the conversion, which says why.
void report_source_duration(const std::string &source, const std::atomic<bool> &stop, Reporter &reporter)
{
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return;
    opened->interrupt_callback = {stop_requested, const_cast<std::atomic<bool> *>(&stop)};
    // Frees the context itself when it fails.
    if (avformat_open_input(&opened, source.c_str(), nullptr, nullptr) < 0)
        return;
    InputContextOwner context(opened);
    if (avformat_find_stream_info(context.get(), nullptr) >= 0 && context->duration > 0)
        reporter.send({WorkerReport::Kind::duration, {}, context->duration});
}

// convert_file fails silently on a source FFmpeg cannot read; say why, so
// that the failure does not reach the user without a reason.
std::string silent_failure_reason(const std::string &source)
{
    const SourceProbe probe = probe_source(source);
    if (!is_supported_media(probe))
        return probe.error;
    return "no packet of the source could be read";
}

bool exists(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Converts job into part and, when that succeeds, puts part in the place of
// the claim. Its end as the report that tells it.
WorkerReport convert_job(const WorkerJob &job, const std::string &part, std::atomic<bool> &stop, Reporter &reporter)
{
    using Kind = WorkerReport::Kind;
    // The name is ours by the process id in it; whatever is there already,
    // left by an earlier run, is not.
    if (exists(part))
        return {Kind::failed, part + " is in the way", 0};
    // Opening a FIFO or a device to count its packets could wait for good.
    if (!is_local_regular_file(job.source))
        return {Kind::failed, job.source + " is not a regular file", 0};
    report_source_duration(job.source, stop, reporter);
    ErrorLog::clear();
    const EngineRunHooks hooks{
        .progress =
            [&](int percent) {
                if (!reporter.send({Kind::percent, {}, percent}))
                    stop = true;
            },
        .stop = &stop,
    };
    const int result = convert_file(job.settings, job.source.c_str(), part.c_str(), hooks);
    if (result != 0 && stop)
        return {Kind::stopped, {}, 0};
    if (result != 0) {
        std::string reason = ErrorLog::last_line();
        return {Kind::failed, reason.empty() ? silent_failure_reason(job.source) : reason, 0};
    }
    const std::string problem = finish_output(part, job.output);
    if (!problem.empty())
        return {Kind::failed, problem, 0};
    return {Kind::done, {}, 0};
}

void serve_job(const PendingJob &pending, Reporter &reporter, JobHook before_each, const Inbox &inbox)
{
    const WorkerJob &job = pending.job;
    const std::string part = unfinished_output_path(job.output, getpid());
    if (!reporter.send({WorkerReport::Kind::part, part, 0}))
        *pending.stop = true;
    if (before_each)
        before_each(job.source);
    const WorkerReport end = convert_job(job, part, *pending.stop, reporter);
    if (end.kind == WorkerReport::Kind::done) {
        reporter.send(end);
        return;
    }
    unlink(part.c_str());
    // The front end that claimed the name is gone and will not give it back.
    if (inbox.ended() || reporter.broken())
        release_output_claim({job.output, true, {}});
    reporter.send(end);
}

}  // namespace

int serve_conversions(int input, int output, JobHook before_each)
{
    Inbox inbox;
    std::thread reader(read_jobs, input, std::ref(inbox));
    Reporter reporter(output);
    reporter.send({WorkerReport::Kind::greeting, {}, 0});
    while (const std::optional<PendingJob> pending = inbox.take())
        serve_job(*pending, reporter, before_each, inbox);
    reader.join();
    return inbox.garbled() ? 2 : 0;
}

int run_worker_program(JobHook before_each)
{
    if (isatty(STDIN_FILENO)) {
        fputs("quorvane-worker converts for quorvane and quorvane-convert, which start it; "
              "it takes no commands from a terminal.\n",
              stderr);
        return 2;
    }
    const int input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (input < 0 || output < 0 || nothing < 0) {
        perror("quorvane-worker");
        return 1;
    }
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    close(nothing);
    // The front end decides when its conversions stop: an interrupt at the
    // terminal reaches it, and it sends the stops. A front end that is gone
    // shows as the end of the input or a failed report, not as a signal.
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    set_engine_host({.handles_signals = false, .has_terminal = false});
    ErrorLog::install();
    return serve_conversions(input, output, before_each);
}
