// What the desktop shows of a batch outside the main window: its overall
// progress on the program's launcher in the dock while it runs, and, when it
// ends while none of the program's windows is active, a notification saying
// how it went with an action that opens the output folder.
#pragma once

#include <QString>

#include <map>

#include "jobs/job_state.h"
#include "platform/desktop_notifier.h"
#include "platform/launcher_progress.h"

// The notification's text after a batch: "12 files converted, 1 failed",
// "1 file converted", "No files converted, 2 failed".
QString batch_notice_text(int converted, int failed);

// Follows one batch at a time on the window's thread, from the window's
// batch calls.
class BatchDesktopReport {
public:
    BatchDesktopReport();
    // On bus (tests give a private one) instead of the session bus.
    explicit BatchDesktopReport(const QDBusConnection &bus);
    // Takes the launcher's bar away, should a batch still show it.
    ~BatchDesktopReport();
    BatchDesktopReport(const BatchDesktopReport &) = delete;
    BatchDesktopReport &operator=(const BatchDesktopReport &) = delete;

    // A batch of file_count files starts: the launcher shows 0.
    void begin(int file_count);

    // The row's file has converted percent of itself.
    void show_percent(int row_id, int percent);

    // The row's file is over.
    void end_row(int row_id, JobStatus status);

    // The batch has gone through its rows. Unless program_active (one of the
    // program's windows has the focus), notifies the desktop, with an
    // action that opens output_folder with the desktop's file manager.
    void completed(const QString &output_folder, bool program_active);

    // The batch is over on every path: the launcher's bar goes.
    void finished();

private:
    void show_progress();

    DesktopNotifier notifier_;
    LauncherProgress launcher_;
    int file_count_ = 0;
    int converted_ = 0;
    int failed_ = 0;
    std::map<int, int> running_percents_;  // by row id
};
