/*
 * Tests run_engine as a function that reports failure by return value and leaves the process
 * running. A bad option value and a listing option both end the run with engine_exited() set and
 * engine_exit_status() recorded. A command with no output file returns -1 without logging, and a
 * missing input returns 1. The tests also check that each run resets the shared counters and file
 * records, and that post_progress passes only rising percents to the hook held in the global
 * run_hooks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "arguments.h"
#include "engine/ffmpeg.h"
#include "log_capture.h"

namespace {

int run(std::initializer_list<const char *> words)
{
    Arguments arguments(words);
    // The third argument is the packet total that progress percents are measured against.
    return run_engine(arguments.argc(), arguments.argv(), 100, 0);
}

// Makes hooks the hooks of the run in progress for one test.
class RunHooksScope {
public:
    // Keeps the previous pointer so nested scopes restore in reverse order. Only the address of
    // hooks is stored, so hooks must outlive the scope. Copying is deleted so the restore runs
    // exactly once.
    explicit RunHooksScope(const EngineRunHooks &hooks) : saved_(run_hooks) { run_hooks = &hooks; }
    ~RunHooksScope() { run_hooks = saved_; }
    RunHooksScope(const RunHooksScope &) = delete;
    RunHooksScope &operator=(const RunHooksScope &) = delete;

private:
    const EngineRunHooks *saved_;
};

}  // namespace

TEST(RunEngine, FatalErrorEndsTheRunNotTheProcess)
{
    LogCapture log(AV_LOG_FATAL);
    EXPECT_EQ(run({"-loglevel", "99x", "out.mp4"}), 1);
    EXPECT_TRUE(engine_exited());
    EXPECT_EQ(engine_exit_status(), 1);
    EXPECT_TRUE(log.contains("Invalid loglevel \"99x\""));
}

TEST(RunEngine, ListingEndsTheRunWithStatusZero)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"-hwaccels"}), 0);
    const std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(engine_exited());
    EXPECT_EQ(engine_exit_status(), 0);
    EXPECT_EQ(listing.rfind("Hardware acceleration methods:\n", 0), 0u);
}

TEST(RunEngine, NoOutputFileFailsSilently)
{
    LogCapture log(AV_LOG_INFO);
    // Unlike a fatal error, this path returns -1 and leaves engine_exited() false.
    EXPECT_EQ(run({"-y", "-stats"}), -1);
    EXPECT_FALSE(engine_exited());
    EXPECT_EQ(log.str(), "");
}

TEST(RunEngine, MissingInputFailsTheRunWithoutEndingTheProcess)
{
    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(run({"-i", "/nonexistent/in.mkv", "out.mp4"}), 1);
    EXPECT_TRUE(log.contains("/nonexistent/in.mkv: No such file or directory"));
}

TEST(RunEngine, EveryRunStartsFromAFreshRunState)
{
    // Each counter is set away from its default so a reset by the run can be seen.
    step_count = 55;
    frames_duplicated = 3;
    frames_dropped = 4;
    duplicate_warning_limit = 7;
    write_failed = 1;
    run({"-y"});
    EXPECT_EQ(step_count, 0);
    EXPECT_EQ(frames_duplicated, 0);
    EXPECT_EQ(frames_dropped, 0);
    EXPECT_EQ(duplicate_warning_limit, 1000u);
    EXPECT_EQ(write_failed, 0);
    EXPECT_EQ(input_file_count + output_file_count + filter_graph_count, 0);
    EXPECT_EQ(statistics_file, nullptr);
}

TEST(Progress, ReportsOnlyRisingPercentsToTheRunsHook)
{
    std::vector<int> reported;
    const EngineRunHooks hooks{.progress = [&](int percent) { reported.push_back(percent); }};
    {
        const RunHooksScope scope(hooks);
        packet_total = 200;
        int last = 0;
        // With packet_total 200, the percent is step_count*100/200. Steps 0 to 401 give 0 through
        // 200, so there are 200 rising reports, from 1 to 200.
        for (step_count = 0; step_count <= 401; step_count++)
            last = post_progress(last);
    }
    ASSERT_EQ(reported.size(), 200u);
    EXPECT_EQ(reported[0], 1);
    EXPECT_EQ(reported.back(), 200);

    // Without a hook the percent still rises, reported to nobody.
    reported.clear();
    const EngineRunHooks silent;
    const RunHooksScope no_progress(silent);
    step_count = 1000;
    // packet_total is still 200, so 1000*100/200 gives 500, which is returned even without a hook.
    EXPECT_EQ(post_progress(0), 500);
    EXPECT_TRUE(reported.empty());
}

TEST(Progress, ShortRunsReportNothing)
{
    std::vector<int> reported;
    const EngineRunHooks hooks{.progress = [&](int percent) { reported.push_back(percent); }};
    const RunHooksScope scope(hooks);
    packet_total = 1000;
    // 9*100/1000 is 0, which is not above the last percent, so nothing is reported.
    step_count = 9;
    EXPECT_EQ(post_progress(0), 0);
    EXPECT_TRUE(reported.empty());
}
