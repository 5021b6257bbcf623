/*
 * Runs conversion jobs in separate worker processes, each of which reads a job line on a socket
 * for its standard input and answers with report lines on a pipe for its standard output. start
 * claims the output path, hands the job to an idle or newly spawned worker, and queues a PoolEvent
 * for every state change. wait polls the workers' outputs and a wake pipe, parses reports,
 * enforces stop requests (a stop line, then SIGKILL after stop_grace_period) and returns the
 * events gathered. A busy worker names its job by id in jobs_; a job leaves jobs_ when it ends,
 * and its output claim is released unless it is done. wake is written so that signal handlers may
 * call it.
 */
#include "jobs/conversion_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <thread>
#include <utility>

#include "jobs/file_times.h"
#include "profiles/executable_folder.h"

// posix_spawn is handed this, so each worker inherits the program's environment.
extern char **environ;

// Set by the build from the install layout; a build without it only looks
// beside the program.
#ifndef QUORVANE_INSTALLED_WORKER_FOLDER
#define QUORVANE_INSTALLED_WORKER_FOLDER ""
#endif

using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *worker_name = "quorvane-worker";

// Leaves the descriptor at -1, so the destructor, remove_worker and retire_idle_workers may each
// close the same descriptor without closing it twice.
void close_file(int &file)
{
    if (file >= 0)
        close(file);
    file = -1;
}

// How a worker's process ended, for the reason of the job it took with it.
std::string end_of_process(int status)
{
    // A killed worker gives for example "(signal 9, …)" with the system's name of the signal; an
    // exit code gives "(exit status 1)".
    if (WIFSIGNALED(status)) {
        const int signal_number = WTERMSIG(status);
        return "the conversion process ended unexpectedly (signal " + std::to_string(signal_number) + ", " +
               strsignal(signal_number) + ")";
    }
    if (WIFEXITED(status))
        return "the conversion process ended unexpectedly (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "the conversion process ended unexpectedly";
}

// Waits for pid to end until deadline, then kills it. Its status, or 0 when
// someone else has reaped it.
int reap(pid_t pid, Clock::time_point deadline)
{
    // Polls every 10 ms without blocking; an error other than EINTR (the child already reaped)
    // gives status 0, which WIFSIGNALED reads as not killed.
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return status;
        if (ended < 0 && errno != EINTR)
            return 0;
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Past the deadline the child is killed and the blocking wait that follows cannot last long.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 0;
    }
    return status;
}

}  // namespace

// A folder is created only under the output folder for a row that came from an added folder;
// beside the source it is never created.
void place_output(ConversionJob &job, const std::string &sub_folder, const OutputChoices &choices)
{
    job.output_folder = output_folder_of(job.source, job.output_folder, sub_folder, choices);
    job.create_folder = !choices.beside_source && !sub_folder.empty();
    job.taken_name = choices.taken_name;
}

std::string default_worker_program()
{
    // An empty folder gives the bare name, which posix_spawn resolves from the current directory.
    const std::string folder = executable_folder();
    if (folder.empty())
        return worker_name;
    const std::filesystem::path beside = std::filesystem::path(folder) / worker_name;
    std::error_code error;
    const std::filesystem::path installed = QUORVANE_INSTALLED_WORKER_FOLDER;
    // A failed check counts as absent. For example folder "/opt/q/bin" with installed "../libexec"
    // and no worker beside gives "/opt/q/libexec/quorvane-worker".
    if (std::filesystem::exists(beside, error) || installed.empty())
        return beside.string();
    return (std::filesystem::path(folder) / installed / worker_name).lexically_normal().string();
}

struct ConversionPool::Worker {
    // job is -1 while idle, otherwise a key of jobs_; greeted stays false until the worker's first
    // line, which must be a greeting.
    pid_t pid = -1;
    int input = -1;   // the worker's standard input: a socket, so that a write to a dead worker raises no SIGPIPE
    int output = -1;  // the worker's standard output
    LineBuffer lines;
    bool greeted = false;
    int job = -1;  // the job it converts; -1 while idle
};

struct ConversionPool::Job {
    // Held in jobs_ only from hand_over to the job's end; a job that ends before that exists only
    // in its events.
    int id = -1;
    ConversionJob spec;
    OutputClaim claim;
    std::string part;  // the hidden file the worker writes, once it has said so
    JobState state;
    int64_t source_duration = 0;
    bool stop_sent = false;
    Clock::time_point stop_sent_at;
};

ConversionPool::ConversionPool(std::string worker_program, int size)
    : worker_program_(std::move(worker_program)), size_(std::max(1, size))
{
    // Non-blocking, so that wake never blocks and the drain in wait ends; on failure both ends are
    // -1, which poll ignores and write fails on.
    if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe_[0] = wake_pipe_[1] = -1;
}

ConversionPool::~ConversionPool()
{
    // The end of its input stops a worker's job, which removes its part
    // file and the claim, and ends the worker.
    for (const std::unique_ptr<Worker> &worker : workers_)
        close_file(worker->input);
    // Every input is closed before any wait, so all workers stop at once and share one deadline
    // instead of one grace period each.
    const Clock::time_point deadline = Clock::now() + stop_grace_period;
    for (const std::unique_ptr<Worker> &worker : workers_) {
        // reap gives 0 when the worker was already reaped, which counts as a clean end.
        const int status = reap(worker->pid, deadline);
        const auto job = jobs_.find(worker->job);
        // Killed, or crashed: nothing cleaned up after its job.
        if (WIFSIGNALED(status) && job != jobs_.end()) {
            if (!job->second.part.empty())
                unlink(job->second.part.c_str());
            release_output_claim(job->second.claim);
        }
        close_file(worker->output);
    }
    close_file(wake_pipe_[0]);
    close_file(wake_pipe_[1]);
}

void ConversionPool::set_size(int size)
{
    // Shrinking retires only idle workers; busy ones stay until a later wait finds them idle.
    size_ = std::max(1, size);
    retire_idle_workers();
}

int ConversionPool::start(const ConversionJob &spec)
{
    // Every path reports at least one event under the returned id, so a caller hears of a job's
    // end even when it never reached a worker.
    Job job;
    job.id = next_job_++;
    job.spec = spec;
    job.state = JobState::running(0);
    // Folder creation comes first, so an error making it fails the job with that error instead of
    // a claim attempt.
    const std::string folder_error = spec.create_folder ? make_output_folder(spec.output_folder) : "";
    if (!folder_error.empty())
        job.claim.error = folder_error;
    else
        job.claim = claim_output_path(spec.output_folder, spec.source, spec.container, spec.taken_name);
    if (job.claim.skipped) {
        job.state = JobState::ended(JobStatus::skipped);
        report(job);
        return job.id;
    }
    // A failed claim keeps no path, so its event names no output.
    if (!job.claim.claimed) {
        job.claim.path.clear();
        job.state = JobState::failed(job.claim.error);
        report(job);
        return job.id;
    }
    // A worker that died while idle shows only when its job is handed over:
    // one more try with a fresh one.
    std::string error;
    // With two attempts, the first worker failing (say one that died while idle) is discarded and
    // the second attempt picks another idle worker or spawns one; error keeps the last failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Worker *worker = idle_worker();
        if (!worker)
            worker = start_worker(error);
        if (!worker)
            break;
        if (hand_over(*worker, job))
            return job.id;
        error = strerror(errno);
        discard_worker(*worker, error);
    }
    // Reached only when no worker took the job, so the claim must be given back here.
    release_output_claim(job.claim);
    job.state = JobState::failed("cannot start the conversion process " + worker_program_ + ": " + error);
    report(job);
    return job.id;
}

ConversionPool::Worker *ConversionPool::idle_worker()
{
    // The first idle worker with nothing pending is chosen; busy workers are never handed a second
    // job.
    for (size_t i = 0; i < workers_.size(); ++i) {
        Worker &worker = *workers_[i];
        if (worker.job >= 0)
            continue;
        // Whatever it said while idle, its end included.
        pollfd said{worker.output, POLLIN, 0};
        // Pending output (its greeting, a garbled line or its end) is read first; read_from may
        // remove workers, so the scan restarts from the beginning.
        if (poll(&said, 1, 0) == 1) {
            read_from(worker);
            return idle_worker();
        }
        return &worker;
    }
    return nullptr;
}

ConversionPool::Worker *ConversionPool::start_worker(std::string &error)
{
    int to_worker[2], from_worker[2];
    // The parent keeps to_worker[0] and from_worker[0]; the other ends become the child's standard
    // input and output.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, to_worker) != 0) {
        error = strerror(errno);
        return nullptr;
    }
    if (pipe2(from_worker, O_CLOEXEC) != 0) {
        error = strerror(errno);
        close(to_worker[0]);
        close(to_worker[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_worker[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_worker[1], STDOUT_FILENO);
    // Nothing of this process but standard error: a worker holding another
    // worker's pipe would keep it from seeing its input end.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Whatever this thread blocks or this program ignores, the worker starts
    // from the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The mask is set while the set is still empty, so the worker starts with no signal blocked;
    // the same set then gathers the signals reset to their defaults.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD})
        sigaddset(&signals, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = worker_program_;
    char *arguments[] = {program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno.
    const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends in any case, so that a worker's death reads as end of
    // file on its output.
    close(to_worker[1]);
    close(from_worker[1]);
    if (failure != 0) {
        error = strerror(failure);
        close(to_worker[0]);
        close(from_worker[0]);
        return nullptr;
    }
    // The new worker has not yet greeted; its greeting is checked when read_from first reads it.
    auto worker = std::make_unique<Worker>();
    worker->pid = pid;
    worker->input = to_worker[0];
    worker->output = from_worker[0];
    workers_.push_back(std::move(worker));
    return workers_.back().get();
}

// Sends job to worker, which is idle. False with errno set when it cannot
// take it.
bool ConversionPool::hand_over(Worker &worker, Job &job)
{
    // The claimed path, not the plain source path, is sent, so the worker writes where the claim
    // was made.
    const std::string message =
        job_message({job.spec.source, job.claim.path, job.spec.settings});
    const char *rest = message.data();
    size_t length = message.size();
    while (length > 0) {
        // MSG_NOSIGNAL with a socket makes a dead worker give an error here instead of SIGPIPE;
        // partial sends continue from where they stopped.
        const ssize_t sent = send(worker.input, rest, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        rest += sent;
        length -= static_cast<size_t>(sent);
    }
    worker.job = job.id;
    // The running(0) event is queued before the job moves into jobs_; on failure the job stays
    // with the caller, which releases its claim.
    report(job);
    jobs_.emplace(job.id, std::move(job));
    return true;
}

std::vector<PoolEvent> ConversionPool::wait(std::chrono::milliseconds timeout)
{
    // A negative timeout waits with no deadline.
    const Clock::time_point deadline =
        timeout.count() < 0 ? Clock::time_point::max() : Clock::now() + timeout;
    for (;;) {
        // Stop flags set while wait was not running are sent before sleeping.
        ask_to_stop();
        std::vector<pollfd> watched;
        watched.push_back({wake_pipe_[0], POLLIN, 0});
        for (const std::unique_ptr<Worker> &worker : workers_)
            watched.push_back({worker->output, POLLIN, 0});
        // Queued events make the poll return at once, so they are never delayed by the timeout.
        const int waiting = events_.empty() ? poll_timeout(deadline) : 0;
        if (poll(watched.data(), watched.size(), waiting) < 0 && errno != EINTR)
            break;
        // watched[0] is the wake pipe; entries from 1 on match workers_ in order.
        bool woken = watched[0].revents != 0;
        if (woken) {
            char bytes[64];
            while (read(wake_pipe_[0], bytes, sizeof bytes) > 0) {
            }
        }
        // By process id: reading may remove a worker from the list.
        std::vector<pid_t> ready;
        for (size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents != 0)
                ready.push_back(workers_[i - 1]->pid);
        }
        for (const pid_t pid : ready) {
            const auto worker = std::find_if(workers_.begin(), workers_.end(),
                                             [pid](const auto &candidate) { return candidate->pid == pid; });
            if (worker != workers_.end())
                read_from(**worker);
        }
        // A wake-up usually means a stop flag changed, so stop lines go out before returning.
        if (woken)
            ask_to_stop();
        if (!events_.empty() || woken || Clock::now() >= deadline)
            break;
    }
    // Retiring runs after each wait, so workers idled by ended jobs shrink the pool to size_.
    retire_idle_workers();
    return std::exchange(events_, {});
}

void ConversionPool::wake()
{
    // Called from signal handlers too, which must leave errno as it was.
    const int saved_errno = errno;
    // The pipe is non-blocking: when full, the write fails and the wake-up already queued serves.
    const char byte = 1;
    if (write(wake_pipe_[1], &byte, 1) < 0) {
        // Full: a wake-up is pending already.
    }
    errno = saved_errno;
}

void ConversionPool::end_stopping_now()
{
    // Kills without waiting out the grace period; worker_ended then reports these jobs as stopped
    // because stop_sent is set.
    for (const std::unique_ptr<Worker> &worker : workers_) {
        const auto job = jobs_.find(worker->job);
        if (job != jobs_.end() && job->second.stop_sent)
            kill(worker->pid, SIGKILL);
    }
}

std::vector<pid_t> ConversionPool::worker_ids() const
{
    std::vector<pid_t> ids;
    for (const std::unique_ptr<Worker> &worker : workers_)
        ids.push_back(worker->pid);
    return ids;
}

void ConversionPool::ask_to_stop()
{
    const Clock::time_point now = Clock::now();
    for (const std::unique_ptr<Worker> &worker : workers_) {
        const auto found = jobs_.find(worker->job);
        if (found == jobs_.end())
            continue;
        Job &job = found->second;
        // The stop line goes out once per job; stop_sent_at starts its grace period.
        if (!job.stop_sent && job.spec.stop && job.spec.stop->load()) {
            job.stop_sent = true;
            job.stop_sent_at = now;
            // A worker that cannot take the line is dying, which ends its job too.
            if (send(worker->input, stop_message, strlen(stop_message), MSG_NOSIGNAL) < 0) {
            }
        } else if (job.stop_sent && now - job.stop_sent_at >= stop_grace_period) {
            // Repeated on each call until the worker's end is read, which does no harm to a dying
            // process.
            kill(worker->pid, SIGKILL);
        }
    }
}

// Until deadline or the next grace period's end, whichever comes first.
int ConversionPool::poll_timeout(Clock::time_point deadline) const
{
    // For example a job whose stop was sent at t with no deadline waits until t plus
    // stop_grace_period. The clamp keeps the value within int; -1 makes poll wait indefinitely.
    Clock::time_point until = deadline;
    for (const auto &[id, job] : jobs_) {
        if (job.stop_sent)
            until = std::min(until, job.stop_sent_at + stop_grace_period);
    }
    if (until == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void ConversionPool::read_from(Worker &worker)
{
    char bytes[4096];
    ssize_t length;
    do {
        length = read(worker.output, bytes, sizeof bytes);
    } while (length < 0 && errno == EINTR);
    // End of file or a read error means the worker is gone; the blocking reap does not wait, as
    // its output is already closed.
    if (length <= 0) {
        int status = 0;
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        worker_ended(worker, status);
        return;
    }
    worker.lines.add(bytes, static_cast<size_t>(length));
    // One read may hold several lines, or part of one that LineBuffer keeps for the next read.
    while (std::optional<std::string> line = worker.lines.next_line()) {
        const pid_t pid = worker.pid;
        // take_report may discard the worker, which destroys it, so its pid is copied beforehand
        // and checked before the next line.
        take_report(worker, *line);
        // A garbled report discards the worker.
        if (std::none_of(workers_.begin(), workers_.end(), [pid](const auto &w) { return w->pid == pid; }))
            return;
    }
}

void ConversionPool::take_report(Worker &worker, const std::string &line)
{
    using Kind = WorkerReport::Kind;
    const std::optional<WorkerReport> parsed = parse_report(line);
    // A worker whose first line is not a greeting is taken for a different program and discarded
    // before any job reaches it.
    if (!worker.greeted) {
        if (!parsed || parsed->kind != Kind::greeting) {
            discard_worker(worker, "the conversion process " + worker_program_ + " is of another version: it says \"" +
                                       escape_text(line) + "\"");
            return;
        }
        worker.greeted = true;
        return;
    }
    const auto found = jobs_.find(worker.job);
    // A report from an idle worker, a second greeting or an unparsable line discards the worker.
    if (!parsed || parsed->kind == Kind::greeting || found == jobs_.end()) {
        discard_worker(worker, "the conversion process sent a report it should not: \"" + escape_text(line) + "\"");
        return;
    }
    Job &job = found->second;
    switch (parsed->kind) {
    case Kind::part:
        job.part = parsed->text;
        break;
    case Kind::duration:
        job.source_duration = parsed->number;
        report(job);
        break;
    case Kind::percent:
        // The cap of one million keeps a huge reported number within int.
        job.state = JobState::running(static_cast<int>(std::min<int64_t>(parsed->number, 1'000'000)));
        report(job);
        break;
    case Kind::done:
        end_job(worker, JobState::ended(JobStatus::done));
        break;
    case Kind::failed:
        end_job(worker, JobState::failed(parsed->text));
        break;
    case Kind::stopped:
        end_job(worker, JobState::ended(JobStatus::stopped));
        break;
    case Kind::greeting:
        break;
    }
}

// The worker has reported the end of its job and is idle again.
void ConversionPool::end_job(Worker &worker, JobState state)
{
    const auto found = jobs_.find(worker.job);
    worker.job = -1;
    if (found == jobs_.end())
        return;
    Job &job = found->second;
    // Only a finished output keeps its claim; failed and stopped jobs give theirs back.
    if (state.status != JobStatus::done)
        release_output_claim(job.claim);
    // A date that cannot be copied leaves a complete output: it stays done.
    else if (job.spec.keep_date)
        copy_modification_time(job.spec.source.c_str(), job.claim.path.c_str());
    // The worker is marked idle before the event, so it can take a job as soon as wait returns.
    job.state = std::move(state);
    report(job);
    jobs_.erase(found);
}

void ConversionPool::worker_ended(Worker &worker, int status)
{
    const auto found = jobs_.find(worker.job);
    if (found != jobs_.end()) {
        Job &job = found->second;
        // It may have died before it named its part file.
        unlink((job.part.empty() ? unfinished_output_path(job.claim.path, worker.pid) : job.part).c_str());
        release_output_claim(job.claim);
        // A stop already sent makes the death count as stopped (as after end_stopping_now);
        // otherwise the status explains the failure.
        job.state = job.stop_sent ? JobState::ended(JobStatus::stopped) : JobState::failed(end_of_process(status));
        report(job);
        jobs_.erase(found);
    }
    remove_worker(worker);
}

// Ends a worker that cannot be trusted any more; its job fails with reason.
void ConversionPool::discard_worker(Worker &worker, const std::string &reason)
{
    // Killed and reaped first, so it writes no more to the part file that is removed next.
    kill(worker.pid, SIGKILL);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto found = jobs_.find(worker.job);
    if (found != jobs_.end()) {
        Job &job = found->second;
        unlink((job.part.empty() ? unfinished_output_path(job.claim.path, worker.pid) : job.part).c_str());
        release_output_claim(job.claim);
        job.state = JobState::failed(reason);
        report(job);
        jobs_.erase(found);
    }
    remove_worker(worker);
}

void ConversionPool::remove_worker(Worker &worker)
{
    close_file(worker.input);
    close_file(worker.output);
    // Destroys the Worker: the reference is dangling after this, which is why callers check
    // workers_ by pid.
    std::erase_if(workers_, [&worker](const std::unique_ptr<Worker> &candidate) { return candidate.get() == &worker; });
}

void ConversionPool::retire_idle_workers()
{
    // Only idle workers are retired; when every one left is busy, the loop stops with the pool
    // still larger than size_.
    while (static_cast<int>(workers_.size()) > size_) {
        const auto idle = std::find_if(workers_.begin(), workers_.end(),
                                       [](const std::unique_ptr<Worker> &worker) { return worker->job < 0; });
        if (idle == workers_.end())
            return;
        Worker &worker = **idle;
        // The end of its input ends an idle worker at once.
        close_file(worker.input);
        reap(worker.pid, Clock::now() + stop_grace_period);
        remove_worker(worker);
    }
}

void ConversionPool::report(const Job &job)
{
    // A copy of the job's state at this moment, so later changes do not alter events already
    // queued.
    events_.push_back({job.id, job.state, job.claim.path, job.source_duration});
}
