// The worker program, quorvane-worker, spoken to as a front end speaks to it:
// it lives for many jobs, writes a part file that takes the claim's name
// only when complete, says why a job failed, stops a job within a second on
// request and stays for the next, and ends with its input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/output_claim.h"
#include "jobs/worker_protocol.h"
#include "media_probe.h"
#include "profiles/fixed_text.h"
#include "temporary_folder.h"
#include "test_media.h"

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// quorvane-worker with its standard input and output on pipes of the test.
class WorkerProcess {
public:
    WorkerProcess()
    {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::string program = std::string(QUORVANE_BIN_DIR) + "/quorvane-worker";
        char *arguments[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    ~WorkerProcess()
    {
        close_input();
        if (output_ >= 0)
            close(output_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string &text)
    {
        ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input()
    {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }

    // The next report line, waiting up to timeout; empty at the end of the
    // output or when the time is up.
    std::optional<std::string> next_line(std::chrono::milliseconds timeout = 60s)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            if (std::optional<std::string> line = lines_.next_line())
                return line;
            pollfd readable{output_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1)
                return std::nullopt;
            char bytes[4096];
            const ssize_t length = read(output_, bytes, sizeof bytes);
            if (length <= 0)
                return std::nullopt;
            lines_.add(bytes, static_cast<size_t>(length));
        }
    }

    // Reads report lines up to the job's first percent; false when none came.
    bool skip_to_first_percent()
    {
        for (;;) {
            const std::string line = next_line().value_or("");
            if (line.empty())
                return false;
            if (line.starts_with("percent "))
                return true;
        }
    }

    // The report lines up to and with the job's end.
    std::vector<std::string> lines_to_end(std::chrono::milliseconds timeout = 60s)
    {
        std::vector<std::string> lines;
        while (std::optional<std::string> line = next_line(timeout)) {
            lines.push_back(*line);
            if (*line == "done" || *line == "stopped" || line->starts_with("failed "))
                break;
        }
        return lines;
    }

    // The exit status, or -1 when it has not exited normally within timeout.
    int exit_status(std::chrono::milliseconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(10ms);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    LineBuffer lines_;
};

ConversionSettings mp3_settings()
{
    ConversionSettings settings{};
    set_text(settings.audio_codec, "libmp3lame");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 128000;
    settings.channel_layout = 3;
    return settings;
}

// A claim as a front end makes it: an empty file at the output's name.
std::string claimed(const TemporaryFolder &folder, const std::string &name)
{
    return folder.write(name, "");
}

// The same 5-minute tone the command-line tests interrupt.
std::string long_flac_clip()
{
    return make_clip({.file_name = "long-tone.flac",
                      .duration = 300.0,
                      .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
}

std::vector<std::string> names_in(const TemporaryFolder &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The percents of lines, which must rise, and the line that ended the job.
::testing::AssertionResult rose_then_ended(const std::vector<std::string> &lines, const std::string &end)
{
    int previous = 0, percents = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with("percent "))
            continue;
        const int percent = std::stoi(lines[i].substr(8));
        if (percent <= previous)
            return ::testing::AssertionFailure() << "the percent fell to " << percent;
        previous = percent;
        ++percents;
    }
    if (percents == 0)
        return ::testing::AssertionFailure() << "no percent";
    if (lines.empty() || lines.back() != end)
        return ::testing::AssertionFailure() << "ended with \"" << (lines.empty() ? "" : lines.back()) << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(WorkerProgram, ConvertsJobAfterJobThroughAPartFileAndSaysWhyOneFailed)
{
    TemporaryFolder folder;
    // Names with a newline, a backslash and bytes that are no UTF-8.
    const std::string source = folder.file("odd\nname \\ \xff.wav");
    fs::copy_file(clip_wav_pcm(), source);
    const std::string output = claimed(folder, "out\n\xfe.mp3");
    WorkerProcess worker;
    ASSERT_GT(worker.pid(), 0);
    EXPECT_EQ(worker.next_line(), worker_greeting);

    worker.send(job_message({source, output, mp3_settings()}));
    const std::vector<std::string> lines = worker.lines_to_end();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "part " + escape_text(unfinished_output_path(output, worker.pid())));
    EXPECT_EQ(lines[1], "duration 1000000");
    EXPECT_TRUE(rose_then_ended(lines, "done"));
    const ProbedFile converted = probe_media(output);
    ASSERT_EQ(converted.streams.size(), 1u) << converted;
    EXPECT_EQ(converted.streams[0].codec, AV_CODEC_ID_MP3) << converted;
    EXPECT_NEAR(converted.streams[0].duration(), 1.0, 0.1) << converted;

    // The same worker again, with a file that is no media: the engine's
    // message is the reason, and only the front end's claim is left.
    const std::string second_output = claimed(folder, "second.mp3");
    worker.send(job_message({write_garbage_file("not-media.wav"), second_output, mp3_settings()}));
    const std::vector<std::string> failed = worker.lines_to_end();
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back(), "failed Invalid data found when processing input");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{source.substr(folder.path().size() + 1),
                                                          output.substr(folder.path().size() + 1), "second.mp3"}));

    worker.close_input();
    EXPECT_EQ(worker.exit_status(10s), 0);
}

// A stop ends the job in progress within a second; one that comes while the
// worker is idle touches no later job.
TEST(WorkerProgram, StopEndsTheJobWithinASecondAndTheWorkerConvertsTheNextInFull)
{
    TemporaryFolder folder;
    const std::string output = claimed(folder, "long.mp3");
    WorkerProcess worker;
    ASSERT_EQ(worker.next_line(), worker_greeting);
    worker.send(job_message({long_flac_clip(), output, mp3_settings()}));
    ASSERT_TRUE(worker.skip_to_first_percent()) << "no percent came";
    EXPECT_TRUE(fs::exists(unfinished_output_path(output, worker.pid())));

    const Clock::time_point asked = Clock::now();
    worker.send(stop_message);
    const std::vector<std::string> rest = worker.lines_to_end(10s);
    const auto took = Clock::now() - asked;
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), "stopped");
    EXPECT_LT(took, 1s);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"long.mp3"}) << "the part file stayed";

    worker.send(stop_message);
    const std::string next_output = claimed(folder, "next.mp3");
    worker.send(job_message({clip_flac(), next_output, mp3_settings()}));
    const std::vector<std::string> next = worker.lines_to_end();
    EXPECT_TRUE(rose_then_ended(next, "done"));
    const ProbedFile converted = probe_media(next_output);
    ASSERT_EQ(converted.streams.size(), 1u) << converted;
    EXPECT_NEAR(converted.streams[0].duration(), 1.0, 0.1) << converted;
}

// The front end gone mid-job: the job stops, and with nobody left to give
// the claim back, the worker removes it with its part file.
TEST(WorkerProgram, EndOfInputStopsTheJobLeavesNothingAndEndsTheWorker)
{
    TemporaryFolder folder;
    const std::string output = claimed(folder, "long.mp3");
    WorkerProcess worker;
    ASSERT_EQ(worker.next_line(), worker_greeting);
    worker.send(job_message({long_flac_clip(), output, mp3_settings()}));
    ASSERT_TRUE(worker.skip_to_first_percent()) << "no percent came";

    worker.close_input();
    EXPECT_EQ(worker.exit_status(2s), 0);
    EXPECT_TRUE(names_in(folder).empty()) << testing::PrintToString(names_in(folder));
}

TEST(WorkerProgram, GarbledInputEndsTheWorker)
{
    WorkerProcess worker;
    ASSERT_EQ(worker.next_line(), worker_greeting);
    worker.send("convert everything\n");
    EXPECT_EQ(worker.exit_status(10s), 2);
}
