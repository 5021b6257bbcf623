// A batch: every row of the source list converted into the output folder
// with the chosen format, one or several at once. A thread of its own drives
// the conversions, each in a worker process of the runner's pool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/batch_host.h"
#include "jobs/batch_options.h"
#include "jobs/conversion_pool.h"
#include "jobs/conversion_settings.h"
#include "jobs/job_state.h"
#include "jobs/output_choices.h"
#include "jobs/shown_text.h"

inline constexpr const char *empty_list_message =
    SHOWN_TEXT("Messages", "Please add your audio/video file to the list box!");
inline constexpr const char *empty_list_caption = SHOWN_TEXT("Messages", "Information");
inline constexpr const char *invalid_folder_message = SHOWN_TEXT("Messages", "Please specify a valid output folder!");
inline constexpr const char *thread_failed_message = SHOWN_TEXT("Messages", "CreateThread failed!");

// What Convert hands to a batch, read from the window on its own thread.
struct ConvertRequest {
    std::string category;        // the category list's selected text
    int format_position = -1;    // the Format list's selected position
    std::string output_folder;   // the "Save to:" field; unused beside each source
    std::vector<BatchRow> rows;  // every row of the source list now, in list order
    BatchOptions options{};      // the Options dialog's choices
    OutputChoices choices = {};  // beside each source, and what a taken name does
};

// What Convert is to do after start_batch.
struct ConvertOutcome {
    bool started = false;
    const char *message = nullptr;  // a message box to show when not started, if any
    const char *caption = nullptr;  // its caption; nullptr: the application's name
};

// Names the chosen format in the settings. Unless they are valid (fixed in
// the Advanced Settings dialog for this Convert), applies the first preset
// of the format's profiles to them; a format without presets leaves them as
// they are. Then clears valid in every case, so that settings from the
// dialog serve one Convert only.
void settle_settings(ConversionSettings &settings, const std::string &category, int format_position);

// The conversions at once of a batch with settings: the options' number,
// capped at cores, or automatic_conversions_at_once when they leave it to
// the program.
int batch_conversions_at_once(const BatchOptions &options, const ConversionSettings &settings, int cores);

// Owns the worker thread of the window's batches and the pool their
// conversions run in; one batch at a time, up to the batch's conversions at
// once. The window owns one and implements its host. start_batch,
// request_stop and stop run on the window's thread; the host's calls come
// from the worker thread.
//
// A batch goes through its rows in list order. Each row starts when the pool
// has room: begin_row (a removed row is skipped), current_settings (the
// window's settings at that moment), then the conversion, whose percents
// and end reach the host as they come. With one at a time this is the order
// of a row after the other. Once every started row has ended, and unless
// the batch was stopped, the completion dialog follows.
class BatchRunner {
public:
    // worker_program: the conversion worker the pool starts.
    explicit BatchRunner(BatchHost &host, const std::string &worker_program = default_worker_program());
    ~BatchRunner();  // stops a batch still running
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    // The Convert command, with the window's own settings record. The window
    // disables Convert before calling it and, when it gives started false,
    // enables Convert again and shows the message it names, if any. Settles
    // the settings first, even when the list is empty. While a batch is
    // still running it does nothing and gives started false, no message.
    ConvertOutcome start_batch(ConversionSettings &window_settings, ConvertRequest request);

    // The Stop command: returns at once. Every running conversion ends
    // within a second as stopped and leaves nothing behind, no further row
    // starts, and the batch ends without its completion dialog; the host
    // hears of each of these as usual.
    void request_stop();

    // Ends the running batch, if any, and returns once its worker thread has
    // ended: no later row is started, the files in progress are stopped within
    // a second and leave nothing behind, and no completion dialog is shown.
    // For closing the window: begin the message shutdown first, so that the
    // worker's host calls return at once.
    void stop();

    // Whether a batch is running: from start_batch until its worker makes
    // its last host call, batch_finished.
    bool running() const;

    // The conversions at once of the batch running or last run.
    int conversions_at_once() const { return at_once_; }

private:
    struct Started;

    void run_batch(ConvertRequest request);
    void convert_rows(const ConvertRequest &request);
    void finish_batch();

    BatchHost &host_;
    // Driven by the worker thread only; its workers outlive the batches.
    ConversionPool pool_;
    std::thread worker_;
    // The stop token of every file of the batch.
    std::atomic<bool> stop_requested_{false};
    std::atomic<int> at_once_{1};
    mutable std::mutex worker_state_;
    std::condition_variable worker_ended_;
    bool worker_done_ = true;  // guarded by worker_state_
};
