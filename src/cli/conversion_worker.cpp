#include "cli/conversion_worker.h"

#include "jobs/output_claim.h"
#include "cli/stop_signals.h"
#include "engine/engine.h"
#include "ffmpeg_owners/ffmpeg_owners.h"
#include "jobs/engine_command_line.h"
#include "jobs/source_files.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The worker's own state; a worker is a process of its own, so these belong
// to one conversion only.
// The stop token of the worker's run, set by its stop signals.
std::atomic<bool> stop_requested;
int progress_pipe_in_worker = -1;
bool error_logged;

void write_whole(int file, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(file, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void send_progress_line(const char *key, long long value)
{
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %lld\n", key, value);
    write_whole(progress_pipe_in_worker, line, static_cast<size_t>(length));
}

void stop_on_signal(int)
{
    stop_requested = true;
}

void log_noting_errors(void *context, int level, const char *format, va_list arguments)
{
    if (level <= AV_LOG_ERROR)
        error_logged = true;
    av_log_default_callback(context, level, format, arguments);
}

// Standard input is the user's terminal, which is the parent's to read;
// standard output stays clean for the parent's own output.
void connect_standard_streams(int message_pipe)
{
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        close(nothing);
    }
    dup2(message_pipe, STDERR_FILENO);
    close(message_pipe);
}

// Only for the speed shown; a source FFmpeg cannot open fails in the
// conversion, which says why.
void send_source_duration(const char *source)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, source, nullptr, nullptr) < 0)
        return;
    InputContextOwner context(opened);
    if (avformat_find_stream_info(context.get(), nullptr) >= 0 && context->duration > 0)
        send_progress_line("duration", context->duration);
}

// convert_file fails silently on a source FFmpeg cannot read; say why, so
// that the failure does not reach the user without a reason.
void explain_silent_failure(const char *source)
{
    const SourceProbe probe = probe_source(source);
    const char *reason = "no packet of the source could be read";
    if (!is_supported_media(probe))
        reason = probe.error.c_str();
    av_log(nullptr, AV_LOG_ERROR, "%s\n", reason);
}

bool exists(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Puts the finished file in the place of the claim. Returns whether it did.
bool put_in_place(const std::string &unfinished, const std::string &output)
{
    const std::string problem = finish_output(unfinished, output);
    if (!problem.empty())
        av_log(nullptr, AV_LOG_ERROR, "%s\n", problem.c_str());
    return problem.empty();
}

int convert_into(const ConversionSettings &settings, const std::string &source, const std::string &unfinished)
{
    send_source_duration(source.c_str());
    if (stop_requested)
        return worker_stopped;
    // The percent goes up the pipe.
    const EngineRunHooks hooks{.progress = [](int percent) { send_progress_line("percent", percent); },
                               .stop = &stop_requested};
    const int result = convert_file(settings, source.c_str(), unfinished.c_str(), hooks);
    if (stop_requested)
        return worker_stopped;
    if (result != 0 && !error_logged)
        explain_silent_failure(source.c_str());
    return result == 0 ? worker_done : worker_failed;
}

[[noreturn]] void run_worker(const ConversionSettings &settings, const std::string &source,
                             const std::string &output, int progress_pipe, int message_pipe)
{
    connect_standard_streams(message_pipe);
    progress_pipe_in_worker = progress_pipe;
    set_engine_host(EngineHostSettings{.handles_signals = false, .has_terminal = false});
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(log_noting_errors);

    // The name is ours by the process id in it; whatever is there already,
    // left by an earlier run, is not.
    const std::string unfinished = unfinished_output_path(output, getpid());
    if (exists(unfinished)) {
        av_log(nullptr, AV_LOG_ERROR, "%s is in the way\n", unfinished.c_str());
        _exit(worker_failed);
    }
    int status = convert_into(settings, source, unfinished);
    if (status == worker_done && !put_in_place(unfinished, output))
        status = worker_failed;
    if (status != worker_done)
        unlink(unfinished.c_str());
    _exit(status);
}

bool open_pipe(int ends[2])
{
    return pipe2(ends, O_CLOEXEC) == 0;
}

void close_pipe(int ends[2])
{
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

bool start_worker(const ConversionSettings &settings, const std::string &source, const std::string &output,
                  Worker &worker)
{
    int progress[2], messages[2];
    if (!open_pipe(progress))
        return false;
    if (!open_pipe(messages)) {
        const int error = errno;
        close_pipe(progress);
        errno = error;
        return false;
    }
    fflush(nullptr);
    // Held back until the worker has its own handlers: a stop signal in
    // between must stop the worker, not run the parent's handler in it.
    sigset_t held_back, previous_mask;
    sigemptyset(&held_back);
    for (int signal_number : {SIGINT, SIGHUP, SIGTERM})
        sigaddset(&held_back, signal_number);
    sigprocmask(SIG_BLOCK, &held_back, &previous_mask);
    const pid_t pid = fork();
    if (pid == 0) {
        close(progress[0]);
        close(messages[0]);
        handle_stop_signals(stop_on_signal);
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        run_worker(settings, source, output, progress[1], messages[1]);
    }
    const int fork_error = errno;
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (pid < 0) {
        close_pipe(progress);
        close_pipe(messages);
        errno = fork_error;
        return false;
    }
    close(progress[1]);
    close(messages[1]);
    worker = Worker{pid, progress[0], messages[0]};
    return true;
}
