// The window's side of a batch: what the batch's worker asks of the window
// that owns the source list. The worker never touches a widget; it calls
// these from its own thread and the window does the work on its thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/conversion_settings.h"
#include "jobs/job_state.h"

// One row of the source list as a batch sees it.
struct BatchRow {
    // The window's identity of the row: not negative, unique for the
    // window's lifetime and never reused, so that it still names the same
    // file after rows above it are removed.
    int id;
    std::string source_path;  // column 0
    // Its output's place under the output folder when it came from an added
    // folder ("Album/CD1"); empty for a file added on its own.
    std::string sub_folder = {};
};

// A file of a batch that failed, as the completion dialog names it.
struct FailedFile {
    std::string source_path;
    std::string reason;  // one line; see JobState
};

// Implemented by the main window. Every call comes from the batch's worker
// thread, one at a time, in the order described for a batch in batch.h;
// with several conversions at once the calls of their rows interleave. A
// call that returns a value waits for the window's thread (a blocking queued
// call); the others may be queued and return at once. While the window is
// closing, every call must return at once (the message shutdown of the
// platform layer does so), for the window's thread then waits for the
// worker in BatchRunner::stop.
class BatchHost {
public:
    virtual ~BatchHost() = default;

    // The row's file is about to be converted. When the row is still in the
    // list: scroll it fully into view, give it the selected and focused
    // states, make it the selection mark, let its Progress cell take
    // percents again, and return true. Return false when the row has been
    // removed (or the window is closing): the batch skips it.
    virtual bool begin_row(int row_id) = 0;

    // A copy of the window's settings at this moment, taken on the window's
    // thread, so that it is never torn by the Advanced Settings dialog
    // writing them. Empty when the window cannot answer (it is closing): the
    // batch then ends.
    virtual std::optional<ConversionSettings> current_settings() = 0;

    // The row's file has converted percent of itself: show it in its
    // Progress cell. Queued; returns at once, for the conversion must never
    // wait for the window. Nothing happens for a row that has been removed.
    virtual void show_percent(int row_id, int percent) = 0;

    // The row's file is over (done, failed with its reason, or stopped):
    // write job_state_text(state) into its Progress cell, keep the reason for
    // its tool tip, remove its selected state (its focus stays) and clear the
    // selection mark. From now on, until begin_row names the row again, a
    // percent for it is ignored. Nothing happens for a row that has been
    // removed.
    virtual void end_row(int row_id, const JobState &state) = 0;

    // Shows a message box with text, an OK button and the application's name
    // as caption, owned by the main window; returns when it is closed.
    virtual void show_message(const std::string &text) = 0;

    // Shows the completion dialog with the outcome of `converted` files (every
    // row that was not stopped), the files that failed with their reasons, in
    // the order they failed, and the output folder that its "Open Output
    // Folder" opens; returns when it is closed.
    virtual void show_completion(int converted, const std::string &output_folder,
                                 const std::vector<FailedFile> &failures) = 0;

    // The batch is over, on every path (folder refused, completion dialog
    // closed, stopped): Convert is Convert again, enabled. The last call of a batch; the
    // worker ends right after it.
    virtual void batch_finished() = 0;
};
