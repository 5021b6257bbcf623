#include "cli/batch_run.h"

#include "cli/progress_display.h"
#include "cli/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {

// How often the progress lines are redrawn when nothing else happens.
constexpr int redraw_interval_ms = 250;
// A worker asked to stop is asked again at this interval: a request that
// arrives before its engine run has started is forgotten when the run starts.
constexpr int64_t stop_repeat_interval = 500'000;
// A worker that has not ended this long after the first request is killed.
constexpr int64_t stop_grace_period = 10'000'000;
// The end of the engine's messages kept per file: enough for its last lines.
constexpr size_t kept_message_bytes = 4096;

volatile sig_atomic_t interrupt_signal;
volatile sig_atomic_t interrupt_count;

void note_interrupt(int signal_number)
{
    interrupt_signal = signal_number;
    interrupt_count = interrupt_count + 1;
}

}  // namespace

void catch_interrupts()
{
    handle_stop_signals(note_interrupt);
    signal(SIGPIPE, SIG_IGN);
}

namespace {

void close_pipe_end(int &file)
{
    if (file >= 0)
        close(file);
    file = -1;
}

void take_progress_line(BatchFile &file, std::string_view line)
{
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, blank);
    const long long value = std::atoll(std::string(line.substr(blank + 1)).c_str());
    if (key == "percent")
        file.percent = static_cast<int>(value);
    else if (key == "duration")
        file.source_duration = value;
}

void take_progress(BatchFile &file, std::string_view text)
{
    file.unread_progress += text;
    size_t line_end;
    while ((line_end = file.unread_progress.find('\n')) != std::string::npos) {
        take_progress_line(file, std::string_view(file.unread_progress).substr(0, line_end));
        file.unread_progress.erase(0, line_end + 1);
    }
}

void take_messages(BatchFile &file, std::string_view text)
{
    file.messages += text;
    if (file.messages.size() > kept_message_bytes)
        file.messages.erase(0, file.messages.size() - kept_message_bytes);
}

// Reads what the pipe holds; closes it at its end.
void read_pipe(BatchFile &file, int &pipe_end, bool is_progress)
{
    char buffer[4096];
    const ssize_t length = read(pipe_end, buffer, sizeof buffer);
    if (length < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (length <= 0) {
        close_pipe_end(pipe_end);
        return;
    }
    const std::string_view text(buffer, static_cast<size_t>(length));
    if (is_progress)
        take_progress(file, text);
    else
        take_messages(file, text);
}

void read_to_end(BatchFile &file)
{
    while (file.worker.progress_pipe >= 0)
        read_pipe(file, file.worker.progress_pipe, true);
    while (file.worker.message_pipe >= 0)
        read_pipe(file, file.worker.message_pipe, false);
}

std::string last_line(const std::string &text)
{
    const size_t last = text.find_last_not_of(" \t\r\n");
    if (last == std::string::npos)
        return {};
    const size_t newline = text.find_last_of('\n', last);
    const size_t first = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(first, last + 1 - first);
}

std::string worker_end_reason(int status)
{
    if (WIFSIGNALED(status))
        return std::string("the conversion ended abruptly: ") + strsignal(WTERMSIG(status));
    return "the conversion failed without a message";
}

// What a worker that did not finish leaves: the claim, and the unfinished
// file when the worker was killed before it could remove it.
void clean_up_after(const BatchFile &file, int status)
{
    if (file.worker.pid > 0 && WIFSIGNALED(status))
        unlink(unfinished_output_path(file.output.path, file.worker.pid).c_str());
    release_output_claim(file.output);
}

void finish_file(BatchFile &file, int status)
{
    read_to_end(file);
    file.ended_at = steady_now();
    const int worker_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (worker_status == worker_done) {
        file.outcome = FileOutcome::done;
        return;
    }
    // Once a stop was asked for, a file that did not finish was stopped,
    // whatever way its worker went.
    file.outcome = worker_status == worker_stopped || interrupt_signal ? FileOutcome::stopped : FileOutcome::failed;
    file.error = last_line(file.messages);
    if (file.error.empty())
        file.error = worker_end_reason(status);
    clean_up_after(file, status);
}

void start_file(const ConversionSettings &settings, BatchFile &file)
{
    file.started_at = steady_now();
    if (start_worker(settings, file.source, file.output.path, file.worker)) {
        file.outcome = FileOutcome::running;
        return;
    }
    file.outcome = FileOutcome::failed;
    file.error = std::string("cannot start a conversion process: ") + strerror(errno);
    release_output_claim(file.output);
}

class Batch {
public:
    Batch(const ConversionSettings &settings, std::vector<BatchFile> &files, int jobs, ProgressDisplay &display)
        : settings_(settings), files_(files), jobs_(jobs), display_(display)
    {
    }

    void run()
    {
        for (;;) {
            if (!interrupt_signal)
                start_waiting_files();
            if (running_count() == 0)
                break;
            wait_for_workers();
            reap_ended_workers();
            if (interrupt_signal)
                stop_running_files();
            display_.show_running(files_, steady_now());
        }
        if (interrupt_signal)
            mark_waiting_files_stopped();
    }

private:
    int running_count() const
    {
        int count = 0;
        for (const BatchFile &file : files_)
            count += file.outcome == FileOutcome::running;
        return count;
    }

    void start_waiting_files()
    {
        for (BatchFile &file : files_) {
            if (running_count() >= jobs_)
                return;
            if (file.outcome != FileOutcome::waiting)
                continue;
            start_file(settings_, file);
            if (file.outcome == FileOutcome::failed)
                display_.show_ended(file);
        }
    }

    void wait_for_workers()
    {
        std::vector<pollfd> watched;
        std::vector<std::pair<BatchFile *, bool>> owners;
        for (BatchFile &file : files_) {
            if (file.outcome != FileOutcome::running)
                continue;
            if (file.worker.progress_pipe >= 0) {
                watched.push_back({file.worker.progress_pipe, POLLIN, 0});
                owners.emplace_back(&file, true);
            }
            if (file.worker.message_pipe >= 0) {
                watched.push_back({file.worker.message_pipe, POLLIN, 0});
                owners.emplace_back(&file, false);
            }
        }
        if (poll(watched.data(), watched.size(), redraw_interval_ms) <= 0)
            return;
        for (size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            auto [file, is_progress] = owners[i];
            read_pipe(*file, is_progress ? file->worker.progress_pipe : file->worker.message_pipe, is_progress);
        }
    }

    void reap_ended_workers()
    {
        for (BatchFile &file : files_) {
            if (file.outcome != FileOutcome::running)
                continue;
            int status = 0;
            if (waitpid(file.worker.pid, &status, WNOHANG) != file.worker.pid)
                continue;
            finish_file(file, status);
            display_.show_ended(file);
        }
    }

    void stop_running_files()
    {
        const int64_t now = steady_now();
        if (first_stop_request_ == 0)
            first_stop_request_ = now;
        const bool kill_now = interrupt_count > 1 || now - first_stop_request_ >= stop_grace_period;
        if (!kill_now && now - last_stop_request_ < stop_repeat_interval)
            return;
        last_stop_request_ = now;
        for (const BatchFile &file : files_) {
            if (file.outcome == FileOutcome::running)
                kill(file.worker.pid, kill_now ? SIGKILL : SIGTERM);
        }
    }

    void mark_waiting_files_stopped()
    {
        for (BatchFile &file : files_) {
            if (file.outcome != FileOutcome::waiting)
                continue;
            file.outcome = FileOutcome::stopped;
            release_output_claim(file.output);
        }
    }

    const ConversionSettings &settings_;
    std::vector<BatchFile> &files_;
    const int jobs_;
    ProgressDisplay &display_;
    int64_t first_stop_request_ = 0;
    int64_t last_stop_request_ = 0;
};

}  // namespace

int64_t steady_now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int run_batch(const ConversionSettings &settings, std::vector<BatchFile> &files, int jobs, ProgressDisplay &display)
{
    Batch(settings, files, jobs, display).run();
    display.clear_running();
    return interrupt_signal;
}
