#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jobs/batch.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "temporary_folder.h"
#include "test_media.h"

namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// The window's side played by the test: every call is written down, in the
// order the worker makes them.
class RecordingHost : public BatchHost {
public:
    bool begin_row(int row_id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool present = !removed_.count(row_id);
        events_.push_back((present ? "begin " : "skip ") + std::to_string(row_id));
        return present;
    }
    std::optional<ConversionSettings> current_settings() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return settings;
    }
    void show_percent(int, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++percents_;
        changed_.notify_all();
    }
    void end_row(int row_id, RowStatus status) override
    {
        record("end " + std::to_string(row_id) + " " + row_status_text(status));
    }
    void show_message(const std::string &text) override { record("message " + text); }
    void show_completion(const std::string &text, const std::string &output_folder) override
    {
        record("completion " + text);
        std::lock_guard<std::mutex> lock(mutex_);
        completion_folder_ = output_folder;
    }
    void batch_finished() override
    {
        record("finished");
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    void remove_row(int row_id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        removed_.insert(row_id);
    }
    bool wait_for_first_percent(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return percents_ > 0; });
    }
    bool wait_until_finished(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool finished = changed_.wait_for(lock, timeout, [this] { return finished_; });
        finished_ = false;
        return finished;
    }
    Events events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(events_, {});
    }
    std::string completion_folder()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return completion_folder_;
    }

    ConversionSettings settings{};  // the window's record

private:
    void record(const std::string &event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Events events_;
    std::set<int> removed_;
    std::string completion_folder_;
    bool finished_ = false;
    int percents_ = 0;
};

ConvertRequest mp3_request(const std::string &folder, std::vector<BatchRow> rows)
{
    return {"Audio", 0, folder, std::move(rows)};
}

ConversionSettings first_preset(const char *category, const char *format_key, const char *container)
{
    ProfileCatalogue catalogue;
    catalogue.load(category, format_key, container);
    ConversionSettings settings{};
    if (!catalogue.presets.empty())
        apply_preset(catalogue.presets.front(), settings);
    return settings;
}

void expect_same_settings(const ConversionSettings &actual, const ConversionSettings &expected)
{
    EXPECT_STREQ(actual.audio_codec, expected.audio_codec);
    EXPECT_STREQ(actual.video_codec, expected.video_codec);
    EXPECT_EQ(actual.sample_rate, expected.sample_rate);
    EXPECT_EQ(actual.audio_bitrate, expected.audio_bitrate);
    EXPECT_EQ(actual.channel_layout, expected.channel_layout);
    EXPECT_EQ(actual.valid, 0);
}

// A conversion that lasts until its stop token is set, polled as the engine
// polls it.
class StoppableConversion {
public:
    // Whether it was stopped.
    bool convert(const std::string &source, const std::atomic<bool> &stop)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            started_.push_back(source);
            changed_.notify_all();
        }
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (stop)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void wait_until_started()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, 5s, [this] { return !started_.empty(); });
    }
    std::vector<std::string> started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
};

}  // namespace

TEST(CompletionText, ClaimsSuccessOnlyWhenNothingFailed)
{
    struct Case {
        int converted, failed;
        const char *expected;
    } cases[] = {
        {3, 0, "Congratulations! All your video/audio conversions are complete!"},
        {5, 2, "2 of 5 conversions failed."},
        {4, 4, "4 of 4 conversions failed."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completion_text(c.converted, c.failed), c.expected);
}

TEST(SettleSettings, AppliesTheFirstPresetAtEveryConvertUnlessTheDialogFixedThem)
{
    const ConversionSettings preset = first_preset("Audio", "mp3", "mp3");
    ASSERT_STRNE(preset.audio_codec, "") << "the MP3 profiles hold no preset";

    RecordingHost host;
    BatchRunner runner(host, [](auto &&...) { return JobState::ended(JobStatus::done); });
    TemporaryFolder output;
    const ConvertRequest empty_list = mp3_request(output.path(), {});

    // Convert with an empty list still settles the settings first.
    set_text(host.settings.audio_codec, "vorbis");
    host.settings.sample_rate = 8000;
    ConvertOutcome outcome = runner.start_batch(host.settings, empty_list);
    EXPECT_FALSE(outcome.started);
    EXPECT_STREQ(outcome.message, "Please add your audio/video file to the list box!");
    EXPECT_STREQ(outcome.caption, "Information");
    expect_same_settings(host.settings, preset);

    // A second Convert without the dialog applies the preset again.
    host.settings.sample_rate = 8000;
    runner.start_batch(host.settings, empty_list);
    expect_same_settings(host.settings, preset);

    // Settings from the dialog serve exactly one Convert.
    set_text(host.settings.audio_codec, "vorbis");
    host.settings.valid = 1;
    host.settings.format_key[0] = '\0';
    runner.start_batch(host.settings, empty_list);
    EXPECT_STREQ(host.settings.audio_codec, "vorbis");
    EXPECT_EQ(host.settings.valid, 0);
    EXPECT_STREQ(host.settings.format_key, "mp3") << "named in either case";
    runner.start_batch(host.settings, empty_list);
    expect_same_settings(host.settings, preset);
}

TEST(Batch, ConvertsEveryRowInOrderAndReportsTheFailedOnes)
{
    // A FIFO fails at once: opening it to count its packets would wait for
    // a writer that never comes.
    TemporaryFolder fifo_folder;
    const std::string fifo = fifo_folder.path() + "/stream.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> sources = {clip_wav_pcm(), clip_flac(), clip_mp4_h264_aac(),
                                              write_garbage_file("unreadable.wav"), fifo};
    std::vector<BatchRow> rows;
    for (size_t i = 0; i < sources.size(); ++i)
        rows.push_back({static_cast<int>(i), sources[i]});
    TemporaryFolder output;
    RecordingHost host;
    BatchRunner runner(host);

    for (const char *suffix : {"", "_0"}) {
        SCOPED_TRACE(std::string("outputs named with \"") + suffix + "\"");
        ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output.path(), rows)).started);
        ASSERT_TRUE(host.wait_until_finished(120s));
        EXPECT_EQ(host.events(),
                  (Events{"begin 0", "end 0 Done", "begin 1", "end 1 Done", "begin 2", "end 2 Done",
                          "begin 3", "end 3 Failed", "begin 4", "end 4 Failed",
                          "completion 2 of 5 conversions failed.", "finished"}));
        EXPECT_EQ(host.completion_folder(), output.path());
        for (size_t i = 0; i < 3; ++i) {
            const std::string stem = std::filesystem::path(sources[i]).stem().string();
            const ProbedFile converted = probe_media(output.path() + "/" + stem + suffix + ".mp3");
            ASSERT_TRUE(converted.opened()) << converted;
            ASSERT_EQ(converted.count(AVMEDIA_TYPE_AUDIO), 1) << converted;
            EXPECT_EQ(converted.first(AVMEDIA_TYPE_AUDIO)->codec, AV_CODEC_ID_MP3);
        }
    }
}

TEST(Batch, RefusesAnOutputFolderThatIsNoFolder)
{
    TemporaryFolder folder;
    const std::string source = folder.write("clip.wav", "data");
    for (const std::string &output : {folder.path() + "/missing", source}) {
        RecordingHost host;
        bool converted = false;
        BatchRunner runner(host, [&](auto &&...) { return converted = true, JobState::ended(JobStatus::done); });
        ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output, {{0, source}})).started);
        ASSERT_TRUE(host.wait_until_finished(10s));
        EXPECT_EQ(host.events(), (Events{"message Please specify a valid output folder!", "finished"}))
            << output;
        EXPECT_FALSE(converted);
    }
}

TEST(Batch, SkipsARowRemovedDuringTheBatchAndKeepsEveryStatusOnItsOwnRow)
{
    TemporaryFolder folder;
    std::vector<BatchRow> rows;
    for (int id : {10, 11, 12, 13})
        rows.push_back({id, folder.write("clip" + std::to_string(id) + ".wav", "data")});
    const std::string output = folder.path() + "/out";
    std::filesystem::create_directory(output);

    RecordingHost host;
    std::vector<std::string> conversions;  // sources, with the folder and extension of their outputs
    BatchRunner runner(host, [&](const ConversionJob &job, const auto &) {
        conversions.push_back(job.source + " -> " + job.output_folder + " " + job.container);
        if (conversions.size() == 2)
            host.remove_row(12);
        return conversions.size() == 3 ? JobState::failed("no reason") : JobState::ended(JobStatus::done);
    });
    ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output, rows)).started);
    ASSERT_TRUE(host.wait_until_finished(10s));

    EXPECT_EQ(host.events(), (Events{"begin 10", "end 10 Done", "begin 11", "end 11 Done", "skip 12",
                                     "begin 13", "end 13 Failed",
                                     "completion 1 of 3 conversions failed.", "finished"}));
    EXPECT_EQ(conversions, (std::vector<std::string>{rows[0].source_path + " -> " + output + " mp3",
                                                     rows[1].source_path + " -> " + output + " mp3",
                                                     rows[3].source_path + " -> " + output + " mp3"}));
}

// Each row's output goes to its mirrored place under the output folder, or
// beside its source, with the taken-name choice; a skipped row reads
// "Skipped", and beside the sources the folder field need name no folder.
TEST(Batch, HandsEachRowItsOutputPlaceAndShowsSkippedRows)
{
    TemporaryFolder folder;
    const std::vector<BatchRow> rows = {
        {0, folder.write("music/Album/CD1/01.wav", "data"), "Album/CD1"},
        {1, folder.write("talk.wav", "data")},
    };
    const struct {
        OutputChoices choices;
        std::string output;
        std::vector<std::string> jobs;  // "folder made? taken name" of each job
        std::string opened;             // what Open Output Folder opens
    } cases[] = {
        {{false, TakenName::add_number},
         folder.path(),
         {folder.path() + "/Album/CD1 made 0", folder.path() + " 0"},
         folder.path()},
        {{true, TakenName::skip},
         folder.file("nowhere"),
         {folder.file("music/Album/CD1") + " 1", folder.path() + " 1"},
         folder.file("music/Album/CD1")},
    };
    for (const auto &c : cases) {
        RecordingHost host;
        std::vector<std::string> jobs;
        BatchRunner runner(host, [&](const ConversionJob &job, const auto &) {
            jobs.push_back(job.output_folder + (job.create_folder ? " made " : " ") +
                           std::to_string(static_cast<int>(job.taken_name)));
            return jobs.size() == 1 ? JobState::ended(JobStatus::skipped) : JobState::ended(JobStatus::done);
        });
        ConvertRequest request = mp3_request(c.output, rows);
        request.choices = c.choices;
        ASSERT_TRUE(runner.start_batch(host.settings, request).started);
        ASSERT_TRUE(host.wait_until_finished(10s));
        EXPECT_EQ(jobs, c.jobs);
        EXPECT_EQ(host.events(), (Events{"begin 0", "end 0 Skipped", "begin 1", "end 1 Done",
                                         "completion Congratulations! All your video/audio conversions are complete!",
                                         "finished"}));
        EXPECT_EQ(host.completion_folder(), c.opened);
    }
}

TEST(Batch, RunsOneAtATimeAndStopEndsTheFileInProgressAndSkipsTheRest)
{
    TemporaryFolder folder;
    std::vector<BatchRow> rows;
    for (int id : {0, 1, 2})
        rows.push_back({id, folder.write("clip" + std::to_string(id) + ".wav", "data")});

    RecordingHost host;
    StoppableConversion conversion;
    BatchRunner runner(host, [&](const ConversionJob &job, const auto &) {
        return conversion.convert(job.source, *job.stop) ? JobState::ended(JobStatus::stopped)
                                                         : JobState::ended(JobStatus::done);
    });
    ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(folder.path(), rows)).started);

    conversion.wait_until_started();
    ConversionSettings from_dialog{};
    from_dialog.valid = 1;
    const ConvertOutcome second = runner.start_batch(from_dialog, mp3_request(folder.path(), rows));
    EXPECT_FALSE(second.started);
    EXPECT_EQ(second.message, nullptr);
    EXPECT_EQ(from_dialog.valid, 1) << "a refused Convert settled the settings";

    const auto stop_began = std::chrono::steady_clock::now();
    runner.stop();
    const auto stop_took = std::chrono::steady_clock::now() - stop_began;

    EXPECT_LT(stop_took, 2s);
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(conversion.started(), std::vector<std::string>{rows[0].source_path});
    EXPECT_EQ(host.events(), (Events{"begin 0", "end 0 Failed", "finished"}));
}

TEST(Batch, StopEndsARealConversionSoonAndLeavesNothing)
{
    const std::string source = make_clip({.file_name = "half-a-minute.wav",
                                          .duration = 30.0,
                                          .streams = {AudioRecipe{.encoder = "pcm_s16le"}}});
    TemporaryFolder output;
    RecordingHost host;
    BatchRunner runner(host);
    ConvertRequest request = mp3_request(output.path(), {{0, source}, {1, source}, {2, source}});
    ASSERT_TRUE(runner.start_batch(host.settings, request).started);

    ASSERT_TRUE(host.wait_for_first_percent(60s)) << "the conversion never began";
    const auto stop_began = std::chrono::steady_clock::now();
    runner.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stop_began, 2s);

    EXPECT_EQ(host.events(), (Events{"begin 0", "end 0 Failed", "finished"}));
    EXPECT_TRUE(std::filesystem::is_empty(output.path())) << "a part file or the claim stayed";
}
