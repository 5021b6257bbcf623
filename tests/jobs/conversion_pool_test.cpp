// The pool of conversion workers: files really convert at once, no file
// carries an output's name before it is complete, a worker that crashes
// fails its file alone and is replaced, a stop ends running files within a
// second leaving nothing, and a worker that cannot serve is told apart.
#include "jobs/conversion_pool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media_probe.h"
#include "profiles/fixed_text.h"
#include "temporary_folder.h"
#include "test_media.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string worker_program()
{
    return std::string(QUORVANE_BIN_DIR) + "/quorvane-worker";
}

ConversionSettings mp3_settings()
{
    ConversionSettings settings{};
    set_text(settings.audio_codec, "libmp3lame");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 128000;
    settings.channel_layout = 3;
    return settings;
}

ConversionJob mp3_job(const std::string &source, const std::string &folder,
                      const std::atomic<bool> *stop = nullptr)
{
    return {source, folder, "mp3", mp3_settings(), stop};
}

std::string tone_clip(double seconds)
{
    return make_clip({.file_name = "tone.flac",
                      .duration = seconds,
                      .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
}

// Copies clip into folder as name.
std::string copy_as(const std::string &clip, const TemporaryFolder &folder, const std::string &name)
{
    fs::copy_file(clip, folder.file(name));
    return folder.file(name);
}

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each job's events in order, by job number.
using EventLog = std::map<int, std::vector<PoolEvent>>;

// Waits for the pool's events until every job of jobs has ended, calling
// between (if given) after each wait of at most 5 ms.
EventLog run_until_over(ConversionPool &pool, const std::vector<int> &jobs, std::chrono::seconds timeout,
                        const std::function<void(const EventLog &)> &between = nullptr)
{
    EventLog log;
    const Clock::time_point deadline = Clock::now() + timeout;
    const auto all_over = [&] {
        return std::all_of(jobs.begin(), jobs.end(),
                           [&](int job) { return log.count(job) && log[job].back().state.is_over(); });
    };
    while (!all_over() && Clock::now() < deadline) {
        for (PoolEvent &event : pool.wait(5ms))
            log[event.job].push_back(std::move(event));
        if (between)
            between(log);
    }
    return log;
}

JobState final_state(const EventLog &log, int job)
{
    const auto found = log.find(job);
    return found == log.end() ? JobState{} : found->second.back().state;
}

std::string describe(const JobState &state)
{
    static const char *const names[] = {"waiting", "running", "done", "failed", "stopped"};
    return std::string(names[static_cast<int>(state.status)]) + " " + std::to_string(state.percent) + " \"" +
           state.reason + "\"";
}

bool is_running_past_zero(const EventLog &log, int job)
{
    const auto found = log.find(job);
    return found != log.end() && found->second.back().state.status == JobStatus::running &&
           found->second.back().state.percent > 0;
}

off_t size_of(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

}  // namespace

TEST(ConversionPool, ConvertsTwoAtOnceAndNoFileCarriesAnOutputsNameBeforeItIsComplete)
{
    TemporaryFolder sources, outputs;
    const std::string clip = tone_clip(30.0);
    std::vector<std::string> files;
    for (const char *name : {"a.flac", "b.flac", "c.flac", "d.flac"})
        files.push_back(copy_as(clip, sources, name));

    ConversionPool pool(worker_program(), 2);
    std::vector<int> jobs;
    size_t next = 0;
    bool two_at_once = false;
    // Files seen under an output's name that were neither its claim nor the
    // complete output, and files that belong to no job.
    std::vector<std::string> early_outputs, strangers;
    const EventLog log = run_until_over(pool, {0, 1, 2, 3}, 120s, [&](const EventLog &log) {
        // Watch the folder: under an output's name lies the empty claim
        // until the output is complete; any other file is a hidden part file.
        // The job's done comes just after the rename, so a file with bytes
        // under a running job's name must already be the whole output.
        for (const std::string &name : names_in(outputs.path())) {
            const std::string path = outputs.file(name);
            const auto owner = std::find_if(log.begin(), log.end(),
                                            [&](const auto &job) { return job.second.back().output == path; });
            if (owner == log.end()) {
                if (!name.starts_with("."))
                    strangers.push_back(name);
            } else if (owner->second.back().state.status != JobStatus::done && size_of(path) > 0) {
                const ProbedFile output = probe_media(path);
                if (output.streams.size() != 1 || std::abs(output.streams[0].duration() - 30.0) > 0.1)
                    early_outputs.push_back(name);
            }
        }
        two_at_once |= std::count_if(jobs.begin(), jobs.end(), [&](int job) { return is_running_past_zero(log, job); }) == 2;
        // Started last, so that the log knows the claims it makes when the
        // folder is looked at next.
        while (next < files.size() && pool.has_room())
            jobs.push_back(pool.start(mp3_job(files[next++], outputs.path())));
    });

    EXPECT_TRUE(two_at_once) << "no moment with two files converting";
    EXPECT_TRUE(early_outputs.empty()) << testing::PrintToString(early_outputs);
    EXPECT_TRUE(strangers.empty()) << testing::PrintToString(strangers);
    for (int job = 0; job < 4; ++job) {
        EXPECT_EQ(final_state(log, job).status, JobStatus::done) << describe(final_state(log, job));
        const ProbedFile converted = probe_media(log.at(job).back().output);
        ASSERT_EQ(converted.streams.size(), 1u) << converted;
        EXPECT_EQ(converted.streams[0].codec, AV_CODEC_ID_MP3) << converted;
        EXPECT_NEAR(converted.streams[0].duration(), 30.0, 0.1) << converted;
        EXPECT_EQ(log.at(job).front().state.status, JobStatus::running) << "the first event starts it";
        EXPECT_EQ(log.at(job).back().source_duration, 30'000'000);
    }
    EXPECT_EQ(names_in(outputs.path()), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(pool.worker_ids().size(), 2u) << "the workers stay for the next batch";
}

// One worker at a time, so that each file's worker is known: the first two
// share one, the crash takes it, and a new one converts the last.
TEST(ConversionPool, AWorkerThatCrashesFailsItsFileAloneAndIsReplaced)
{
    TemporaryFolder sources, outputs;
    std::vector<std::string> files;
    for (const char *name : {"first.wav", "second.wav", "crash.wav", "last.wav"})
        files.push_back(copy_as(clip_wav_pcm(), sources, name));

    ConversionPool pool(std::string(QUORVANE_BIN_DIR) + "/quorvane_crashing_worker", 1);
    std::vector<pid_t> workers;
    for (const std::string &file : files) {
        const int job = pool.start(mp3_job(file, outputs.path()));
        workers.push_back(pool.worker_ids().at(0));
        const EventLog log = run_until_over(pool, {job}, 60s);
        const JobState end = final_state(log, job);
        if (file.ends_with("crash.wav")) {
            EXPECT_EQ(end.status, JobStatus::failed) << describe(end);
            EXPECT_EQ(end.reason, "the conversion process ended unexpectedly (signal 11, Segmentation fault)");
        } else {
            EXPECT_EQ(end.status, JobStatus::done) << file << ": " << describe(end);
        }
    }
    EXPECT_EQ(workers[0], workers[1]) << "a worker serves file after file";
    EXPECT_EQ(workers[1], workers[2]);
    EXPECT_NE(workers[2], workers[3]) << "the crashed worker was not replaced";
    EXPECT_EQ(names_in(outputs.path()), (std::vector<std::string>{"first.mp3", "last.mp3", "second.mp3"}))
        << "the crashed file left its part file or its claim";
}

TEST(ConversionPool, StopEndsTwoRunningFilesWithinASecondLeavingNothing)
{
    TemporaryFolder sources, outputs;
    const std::string clip = tone_clip(300.0);
    ConversionPool pool(worker_program(), 2);
    std::atomic<bool> stop = false;
    const std::vector<int> jobs = {pool.start(mp3_job(copy_as(clip, sources, "one.flac"), outputs.path(), &stop)),
                                   pool.start(mp3_job(copy_as(clip, sources, "two.flac"), outputs.path(), &stop))};
    Clock::time_point asked;
    const EventLog log = run_until_over(pool, jobs, 60s, [&](const EventLog &log) {
        if (!stop && is_running_past_zero(log, jobs[0]) && is_running_past_zero(log, jobs[1])) {
            EXPECT_EQ(names_in(outputs.path()).size(), 4u) << "two claims and two part files";
            asked = Clock::now();
            stop = true;
            pool.wake();
        }
    });
    const auto took = Clock::now() - asked;
    ASSERT_TRUE(stop) << "the two files never ran at once";
    for (int job : jobs)
        EXPECT_EQ(final_state(log, job).status, JobStatus::stopped) << describe(final_state(log, job));
    EXPECT_LT(took, 1s);
    EXPECT_TRUE(names_in(outputs.path()).empty()) << testing::PrintToString(names_in(outputs.path()));

    // The workers stayed: a file after the stop converts in full.
    const std::vector<pid_t> workers = pool.worker_ids();
    EXPECT_EQ(workers.size(), 2u);
    const int after = pool.start(mp3_job(copy_as(clip_flac(), sources, "after.flac"), outputs.path()));
    EXPECT_EQ(final_state(run_until_over(pool, {after}, 60s), after).status, JobStatus::done);
    EXPECT_EQ(pool.worker_ids(), workers);
}

// Programs that are no worker of this version, and a name the folder
// refuses: the job fails with the reason and leaves nothing.
TEST(ConversionPool, AJobThatCannotBeConvertedFailsWithTheReason)
{
    TemporaryFolder scripts, outputs;
    const std::string source = copy_as(clip_wav_pcm(), scripts, "tone.wav");
    const auto script = [&](const std::string &name, const std::string &body) {
        const std::string path = scripts.write(name, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    const struct {
        const char *name;
        std::string program;
        std::string folder;
        std::string reason;
    } cases[] = {
        {"no such program", scripts.file("missing-worker"), outputs.path(),
         "cannot start the conversion process " + scripts.file("missing-worker") + ": No such file or directory"},
        {"a worker of another version", script("old", "echo 'quorvane-worker 0'; cat >/dev/null\n"), outputs.path(),
         "the conversion process " + scripts.file("old") + " is of another version: it says \"quorvane-worker 0\""},
        {"a report out of place", script("chatty", "echo 'quorvane-worker 1'; echo 'percent many'; cat >/dev/null\n"),
         outputs.path(), "the conversion process sent a report it should not: \"percent many\""},
        {"a worker that exits", script("quitter", "echo 'quorvane-worker 1'; read line; exit 3\n"), outputs.path(),
         "the conversion process ended unexpectedly (exit status 3)"},
        {"a missing folder", worker_program(), outputs.file("missing"),
         "cannot create " + outputs.file("missing") + "/tone.mp3: No such file or directory"},
    };
    for (const auto &c : cases) {
        ConversionPool pool(c.program, 1);
        const int job = pool.start(mp3_job(source, c.folder));
        const JobState end = final_state(run_until_over(pool, {job}, 30s), job);
        EXPECT_EQ(end.status, JobStatus::failed) << c.name;
        EXPECT_EQ(end.reason, c.reason) << c.name;
        EXPECT_TRUE(names_in(outputs.path()).empty()) << c.name;
    }
}
