// A batch as the desktop sees it outside the window: the notification's
// text, the launcher's overall progress, and when the notification is sent.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <vector>

#include "desktop_recorder.h"
#include "qt_test_application.h"
#include "session_bus_fakes.h"
#include "ui/batch_desktop_report.h"

using namespace std::chrono_literals;

namespace {

TEST(BatchNoticeText, CountsTheConvertedAndFailedFiles)
{
    struct Case {
        int converted, failed;
        const char *text;
    };
    const Case cases[] = {
        {12, 1, "12 files converted, 1 failed"},
        {12, 0, "12 files converted"},
        {1, 0, "1 file converted"},
        {1, 3, "1 file converted, 3 failed"},
        {0, 2, "No files converted, 2 failed"},
        {0, 0, "No files converted"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(batch_notice_text(c.converted, c.failed), c.text) << c.converted << " and " << c.failed;
}

class BatchOnThePrivateBus : public OnAPrivateBus {
protected:
    // The progress of every update received, -1 for a hidden bar.
    std::vector<double> progress_seen(const LauncherEntryListener &listener)
    {
        process_events_until([] { return false; }, 100ms);
        std::vector<double> seen;
        for (const LauncherUpdate &update : listener.updates)
            seen.push_back(update.properties.value("progress-visible").toBool()
                               ? update.properties.value("progress").toDouble()
                               : -1);
        return seen;
    }
};

// Finished files and the running file's share, over the batch's files.
TEST_F(BatchOnThePrivateBus, ShowsTheOverallProgressAndHidesItAtTheEnd)
{
    LauncherEntryListener listener(service_side);
    BatchDesktopReport report(program_side);
    report.begin(4);
    report.show_percent(7, 50);
    report.end_row(7, JobStatus::done);
    report.show_percent(8, 106);  // past the end of a file estimated short
    report.end_row(8, JobStatus::failed);  // the same share: not sent again
    report.show_percent(9, 20);
    report.finished();
    report.show_percent(9, 40);  // after the batch: no bar again
    EXPECT_EQ(progress_seen(listener), (std::vector<double>{0.0, 0.125, 0.25, 0.5, 0.55, -1}));
}

// Told only when none of the program's windows is active; its action opens
// the output folder as the completion dialog's button does.
TEST_F(BatchOnThePrivateBus, NotifiesOnlyWhenTheProgramIsNotActive)
{
    FakeNotificationService service(service_side);
    LauncherEntryListener listener(service_side);
    DesktopRecorder desktop;
    QTemporaryDir output;
    BatchDesktopReport report(program_side);

    report.begin(1);
    report.end_row(1, JobStatus::done);
    report.completed(output.path(), true);
    report.finished();
    process_events_until([] { return false; }, 200ms);
    EXPECT_TRUE(service.calls.empty());

    report.begin(3);
    report.end_row(1, JobStatus::done);
    report.end_row(2, JobStatus::failed);
    report.end_row(3, JobStatus::done);
    report.completed(output.path(), false);
    ASSERT_TRUE(process_events_until([&] { return !service.calls.empty(); }, 5s));
    EXPECT_EQ(service.calls.front().body, "2 files converted, 1 failed");
    EXPECT_EQ(service.calls.front().summary, "Conversion finished");
    // The bar goes before the completion dialog, not when it closes.
    EXPECT_EQ(progress_seen(listener).back(), -1);

    service.invoke_action(service.calls.front().id, DesktopNotifier::action_key);
    ASSERT_TRUE(process_events_until([&] { return !desktop.opened.empty(); }, 5s));
    EXPECT_EQ(desktop.opened.front(), QUrl::fromLocalFile(output.path()));
}

}  // namespace
