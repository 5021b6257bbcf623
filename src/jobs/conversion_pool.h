// Several files converted at once, each in a worker process of its own
// (conversion_server.h), for every front end. The pool starts its workers
// with exec, never with a bare fork (the window is a multi-threaded Qt
// program), keeps up to its size of them alive and gives each many files in
// turn, across batches too, and replaces one that dies: its file fails with
// the reason, nothing of it is left, and the other files go on.
//
// One thread drives a pool: it starts jobs and waits for what happens to
// them. Other threads, and signal handlers, reach it only through the jobs'
// stop tokens and wake().
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jobs/conversion_settings.h"
#include "jobs/job_state.h"
#include "jobs/output_claim.h"
#include "jobs/worker_protocol.h"

// One file to convert into a folder.
struct ConversionJob {
    std::string source;
    std::string output_folder;
    std::string container;  // the output's extension, which chooses the container
    ConversionSettings settings{};
    // Once *stop is true the job ends soon as stopped. The caller's; it may
    // be set from any thread or a signal handler, followed by wake(). Null:
    // only the pool's end stops the job.
    const std::atomic<bool> *stop = nullptr;
    // Whether the complete output takes the source's modification time.
    bool keep_date = false;
    // The output folder is created, with its parents, when the job starts:
    // a file's mirrored place under an added folder.
    bool create_folder = false;
    // With TakenName::skip a job whose output name is taken ends as skipped.
    TakenName taken_name = TakenName::add_number;
};

// Points job's output where the choices put it: its source's own folder
// beside each source, else the job's output folder followed by sub_folder
// (the file's mirrored place under an added folder, made when the job
// starts); and gives it the taken-name choice.
void place_output(ConversionJob &job, const std::string &sub_folder, const OutputChoices &choices);

// What happened to a job: its whole state as it now stands.
struct PoolEvent {
    int job;         // the number start gave it
    JobState state;  // running with its percent, or how it ended
    std::string output;           // its claimed output path; empty when no name could be claimed
    int64_t source_duration = 0;  // the source's playing time in microseconds; 0 while unknown
};

// The worker program: beside the running program, as in a build tree, else
// in the installed libexec folder found from the program's own folder
// (PREFIX/libexec/quorvane for a program in PREFIX/bin).
std::string default_worker_program();

class ConversionPool {
public:
    // How long a job asked to stop may take before its worker is killed.
    static constexpr std::chrono::seconds stop_grace_period{5};

    // A pool of the program worker_program, at most size (at least 1) jobs at
    // once. No worker starts before the first job.
    ConversionPool(std::string worker_program, int size);
    // Ends every worker. A job still running stops and leaves nothing
    // behind; the destructor waits for that, up to the grace period.
    ~ConversionPool();
    ConversionPool(const ConversionPool &) = delete;
    ConversionPool &operator=(const ConversionPool &) = delete;

    // Conversions at once from now on (at least 1). Running jobs go on;
    // workers beyond the size end as they become idle.
    void set_size(int size);
    int size() const { return size_; }
    // Jobs started and not yet reported over.
    int running() const { return static_cast<int>(jobs_.size()); }
    bool has_room() const { return running() < size_; }

    // Starts job: creates its folder when asked, claims its output name now
    // (claim_output_path) and hands it to an idle worker, starting one when
    // none is idle. Returns the job's number, by which wait reports it,
    // first as running at 0 %. A job that cannot start (the folder cannot be
    // made or refuses its name, the output would replace the source, no
    // worker starts) is reported failed with the reason; one whose name is
    // taken and skipped is reported skipped, with the taken name as output.
    // Call only while has_room().
    int start(const ConversionJob &job);

    // Returns what has happened to the jobs since the last call, in order,
    // waiting for something to happen up to timeout (negative: for as long
    // as it takes) unless wake() is called. Meanwhile it asks a job whose
    // stop token is set to stop, kills the worker of a job that has not
    // stopped within the grace period, and replaces a worker that died: its
    // job fails with the reason ("the conversion process ended unexpectedly
    // (signal 11, ...)"), or is stopped when it was asked to stop, and its
    // part file and claim are removed.
    std::vector<PoolEvent> wait(std::chrono::milliseconds timeout);

    // Makes a wait in progress, or the next one, return at once. Safe from
    // any thread and from a signal handler.
    void wake();

    // Kills now the workers of the jobs asked to stop that have not ended,
    // as a second interrupt asks.
    void end_stopping_now();

    // The process ids of the workers alive, for measuring what they use.
    std::vector<pid_t> worker_ids() const;

private:
    struct Worker;
    struct Job;

    Worker *idle_worker();
    Worker *start_worker(std::string &error);
    bool hand_over(Worker &worker, Job &job);
    void ask_to_stop();
    int poll_timeout(std::chrono::steady_clock::time_point deadline) const;
    void read_from(Worker &worker);
    void take_report(Worker &worker, const std::string &line);
    void end_job(Worker &worker, JobState state);
    void worker_ended(Worker &worker, int status);
    void discard_worker(Worker &worker, const std::string &reason);  // its job fails with reason
    void remove_worker(Worker &worker);
    void retire_idle_workers();
    void report(const Job &job);

    const std::string worker_program_;
    int size_;
    int next_job_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::map<int, Job> jobs_;  // the running ones
    std::vector<PoolEvent> events_;  // not yet returned by wait
    int wake_pipe_[2] = {-1, -1};
};
