/*
 * Drives one batch of conversions. catch_interrupts routes stop signals to note_interrupt.
 * run_batch builds a Batch whose run loop starts waiting files into a ConversionPool while the
 * pool has room, copies the pool's events into the BatchFile entries and redraws the progress
 * lines. The handler and the loop share interrupted, interrupt_count, interrupt_signal and
 * running_pool. running_pool is set only while a Batch exists, so the handler reaches a pool only
 * during a batch.
 */
#include "cli/batch_run.h"

#include "cli/progress_display.h"
#include "cli/stop_signals.h"
#include "jobs/conversion_pool.h"

#include <signal.h>

#include <atomic>
#include <chrono>

namespace {

// How often the progress lines are redrawn when nothing else happens.
constexpr std::chrono::milliseconds redraw_interval{250};

// Number of the last stop signal, returned by run_batch; it stays 0, its zero-initialised value,
// when no signal came.
volatile sig_atomic_t interrupt_signal;
// Counts stop signals; once it passes 1, the run loop ends the workers at once.
volatile sig_atomic_t interrupt_count;
// The stop token of every file of the batch.
std::atomic<bool> interrupted;
// The pool of the batch in progress, for the signal handler to wake.
std::atomic<ConversionPool *> running_pool;
// The signal handler loads this pointer, so the load must not rely on a lock.
static_assert(std::atomic<ConversionPool *>::is_always_lock_free);

void note_interrupt(int signal_number)
{
    interrupt_signal = signal_number;
    interrupt_count = interrupt_count + 1;
    interrupted = true;
    // No pool is woken outside a batch, because ~Batch clears running_pool.
    if (ConversionPool *pool = running_pool.load())
        pool->wake();
}

}  // namespace

void catch_interrupts()
{
    handle_stop_signals(note_interrupt);
    signal(SIGPIPE, SIG_IGN);
}

namespace {

class Batch {
public:
    Batch(const ConversionSettings &settings, std::vector<BatchFile> &files, const BatchPlace &place,
          ProgressDisplay &display)
        : settings_(settings), files_(files), place_(place), display_(display), pool_(place.worker_program, place.jobs)
    {
        running_pool = &pool_;
    }
    ~Batch() { running_pool = nullptr; }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    void run()
    {
        for (;;) {
            // After an interrupt no new file starts; files already running are still collected
            // until the pool reports them over.
            if (!interrupted)
                start_waiting_files();
            // When nothing is running, whether because all files ended or none could start, the
            // loop takes any last events without waiting and stops.
            if (pool_.running() == 0) {
                // Files that ended as they started (skipped, refused) are
                // reported without keeping the pool busy.
                for (const PoolEvent &event : pool_.wait(std::chrono::milliseconds(0)))
                    take(event);
                break;
            }
            for (const PoolEvent &event : pool_.wait(redraw_interval))
                take(event);
            // A second signal (interrupt_count 2) makes the pool end its workers at once instead
            // of letting them stop by the token.
            if (interrupt_count > 1)
                pool_.end_stopping_now();
            display_.show_running(files_, steady_now());
        }
        // Files never started are marked stopped only after the loop, so the loop never counts
        // them as running.
        if (interrupted)
            mark_waiting_files_stopped();
    }

private:
    // Walks the files in order and starts each waiting one until the pool is full; files already
    // started or over are passed by. Every job gets &interrupted as its stop token.
    void start_waiting_files()
    {
        for (BatchFile &file : files_) {
            if (!pool_.has_room())
                return;
            if (file.state.status != JobStatus::waiting)
                continue;
            file.started_at = steady_now();
            file.state = JobState::running(0);
            ConversionJob job{file.source, place_.output_folder, place_.container, settings_, &interrupted,
                              place_.keep_date};
            place_output(job, file.sub_folder, place_.choices);
            file.job = pool_.start(job);
        }
    }

    // Finds the file by its pool number and copies the event in. Only an event that ends the file
    // stamps ended_at and shows the file as ended.
    void take(const PoolEvent &event)
    {
        for (BatchFile &file : files_) {
            if (file.job != event.job)
                continue;
            file.state = event.state;
            file.output = event.output;
            file.source_duration = event.source_duration;
            if (!file.state.is_over())
                return;
            file.ended_at = steady_now();
            // Once a stop was asked for, a file that did not finish was
            // stopped, whatever way its worker went.
            if (interrupted && file.state.status == JobStatus::failed)
                file.state = JobState::ended(JobStatus::stopped);
            display_.show_ended(file);
            return;
        }
    }

    void mark_waiting_files_stopped()
    {
        for (BatchFile &file : files_) {
            if (file.state.status == JobStatus::waiting)
                file.state = JobState::ended(JobStatus::stopped);
        }
    }

    const ConversionSettings &settings_;
    std::vector<BatchFile> &files_;
    const BatchPlace &place_;
    ProgressDisplay &display_;
    ConversionPool pool_;
};

}  // namespace

int64_t steady_now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int run_batch(const ConversionSettings &settings, std::vector<BatchFile> &files, const BatchPlace &place,
              ProgressDisplay &display)
{
    Batch(settings, files, place, display).run();
    display.clear_running();
    // Becomes the batch's result: 0 unless a stop signal came.
    return interrupt_signal;
}
