/*
 * Tests drive a BatchRunner through a RecordingHost that plays the window: the worker's calls land
 * in one event list under a single mutex, and the test thread waits on a condition variable for
 * the first percent or for batch_finished. Each test hands start_batch the host's settings and a
 * ConvertRequest, then checks the event order, the files left on disk, the completion's folder and
 * failures, and the runner's state. events() empties the list, so a second batch on the same host
 * is read apart from the first.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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
#include "jobs/conversions_at_once.h"
#include "jobs/output_path.h"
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
    // Returns false for a row already removed, logging "skip" so the runner passes over it. The
    // pending removal is applied after the check, so it only touches later rows: with {11, 12},
    // "begin 11" is logged, then 12 is marked removed, and the later begin_row(12) gives "skip
    // 12".
    bool begin_row(int row_id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool present = !removed_.count(row_id);
        events_.push_back((present ? "begin " : "skip ") + std::to_string(row_id));
        if (row_id == remove_when_beginning.first)
            removed_.insert(remove_when_beginning.second);
        return present;
    }
    // Always returns a copy of the public settings field, never an empty optional, so the worker
    // reads the window's record as start_batch left it.
    std::optional<ConversionSettings> current_settings() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return settings;
    }
    // Percents are counted, not logged, so exact event lists do not depend on how many progress
    // updates a conversion sends; the first one wakes wait_for_first_percent.
    void show_percent(int, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++percents_;
        changed_.notify_all();
    }
    // A failure with an empty reason adds an extra event, so any such failure breaks the tests'
    // exact event comparisons.
    void end_row(int row_id, const JobState &state) override
    {
        record("end " + std::to_string(row_id) + " " + job_state_text(state));
        if (state.status == JobStatus::failed && state.reason.empty())
            record("no reason for " + std::to_string(row_id));
    }
    void show_message(const std::string &text) override { record("message " + text); }
    // The counts go into the event list; the folder and failures are kept for the
    // completion_folder and completion_failures checks.
    void show_completion(int converted, const std::string &output_folder,
                         const std::vector<FailedFile> &failures) override
    {
        record("completion " + std::to_string(converted) + " converted, " + std::to_string(failures.size()) +
               " failed");
        std::lock_guard<std::mutex> lock(mutex_);
        completion_folder_ = output_folder;
        completion_failures_ = failures;
    }
    // Sets the flag under the lock before notifying, so a waiter cannot miss a finish that comes
    // before it starts waiting.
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
    // False when no percent arrives within the timeout.
    bool wait_for_first_percent(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return percents_ > 0; });
    }
    // Clears the flag after reading it, so the same host can wait for a second batch, as the
    // two-pass test does.
    bool wait_until_finished(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool finished = changed_.wait_for(lock, timeout, [this] { return finished_; });
        finished_ = false;
        return finished;
    }
    // std::exchange hands back the events so far and leaves the list empty.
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
    std::vector<FailedFile> completion_failures()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return completion_failures_;
    }

    // Passed by reference to start_batch, which settles it in place, and read by the worker
    // through current_settings.
    ConversionSettings settings{};  // the window's record
    // When the first row begins, the second is removed from the list.
    std::pair<int, int> remove_when_beginning{-1, -1};

private:
    void record(const std::string &event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }

    // Guards every private field: calls come from the worker thread, and from several at once when
    // more than one file converts at a time.
    std::mutex mutex_;
    std::condition_variable changed_;
    Events events_;
    std::set<int> removed_;
    std::string completion_folder_;
    std::vector<FailedFile> completion_failures_;
    bool finished_ = false;
    int percents_ = 0;
};

// To MP3, at_once files at once (one by default, which keeps the calls in order).
ConvertRequest mp3_request(const std::string &folder, std::vector<BatchRow> rows, int at_once = 1)
{
    // Every option field other than conversions_at_once keeps its default, including the
    // taken-name choice the tests rely on.
    return {"Audio", 0, folder, std::move(rows), {.conversions_at_once = at_once}};
}

// Whether events holds first before second.
bool comes_before(const Events &events, const std::string &first, const std::string &second)
{
    // Looks for second only at or after the first occurrence of first; false when first never
    // occurs.
    const auto one = std::find(events.begin(), events.end(), first);
    return one != events.end() && std::find(one, events.end(), second) != events.end();
}

std::string long_wav(double seconds = 30.0)
{
    // One PCM 16-bit audio stream, long enough that conversions running at once overlap and a stop
    // arrives mid-file.
    return make_clip({.file_name = "long-tone.wav",
                      .duration = seconds,
                      .streams = {AudioRecipe{.encoder = "pcm_s16le"}}});
}

ConversionSettings first_preset(const char *category, const char *format_key, const char *container)
{
    ProfileCatalogue catalogue;
    // With no presets the settings stay zeroed, which the test's ASSERT_STRNE on the audio codec
    // catches.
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
    // Settling clears the dialog's valid flag, so its settings serve a single Convert.
    EXPECT_EQ(actual.valid, 0);
}

}  // namespace

TEST(SettleSettings, AppliesTheFirstPresetAtEveryConvertUnlessTheDialogFixedThem)
{
    const ConversionSettings preset = first_preset("Audio", "mp3", "mp3");
    ASSERT_STRNE(preset.audio_codec, "") << "the MP3 profiles hold no preset";

    RecordingHost host;
    BatchRunner runner(host);
    TemporaryFolder output;
    const ConvertRequest empty_list = mp3_request(output.path(), {});

    // Convert with an empty list still settles the settings first.
    set_text(host.settings.audio_codec, "vorbis");
    host.settings.sample_rate = 8000;
    // The list is empty, so nothing starts, yet host.settings has already been replaced by the
    // preset.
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
    // valid = 1 marks settings fixed by the dialog; the blanked format key shows that settling
    // still fills it in.
    host.settings.valid = 1;
    host.settings.format_key[0] = '\0';
    runner.start_batch(host.settings, empty_list);
    EXPECT_STREQ(host.settings.audio_codec, "vorbis");
    EXPECT_EQ(host.settings.valid, 0);
    EXPECT_STREQ(host.settings.format_key, "mp3") << "named in either case";
    // valid is 0 again after the previous call, so this Convert falls back to the preset.
    runner.start_batch(host.settings, empty_list);
    expect_same_settings(host.settings, preset);
}

TEST(Batch, ConvertsEveryRowInOrderAndReportsTheFailedOnes)
{
    // A FIFO fails at once: opening it to count its packets would wait for
    // a writer that never comes.
    TemporaryFolder fifo_folder;
    const std::string fifo = fifo_folder.path() + "/stream.wav";
    // The FIFO is the fifth row; its failure reason is checked below.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> sources = {clip_wav_pcm(), clip_flac(), clip_mp4_h264_aac(),
                                              write_garbage_file("unreadable.wav"), fifo};
    std::vector<BatchRow> rows;
    for (size_t i = 0; i < sources.size(); ++i)
        rows.push_back({static_cast<int>(i), sources[i]});
    TemporaryFolder output;
    RecordingHost host;
    BatchRunner runner(host);

    // The second pass writes into the same folder, where the first pass's names are taken, so
    // every output gains "_0".
    for (const char *suffix : {"", "_0"}) {
        SCOPED_TRACE(std::string("outputs named with \"") + suffix + "\"");
        ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output.path(), rows)).started);
        ASSERT_TRUE(host.wait_until_finished(120s));
        // The completion's first number counts every row that began, failures included: 3 Done
        // plus 2 Failed gives 5.
        EXPECT_EQ(host.events(),
                  (Events{"begin 0", "end 0 Done", "begin 1", "end 1 Done", "begin 2", "end 2 Done",
                          "begin 3", "end 3 Failed", "begin 4", "end 4 Failed",
                          "completion 5 converted, 2 failed", "finished"}));
        EXPECT_EQ(host.completion_folder(), output.path());
        const std::vector<FailedFile> failures = host.completion_failures();
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].source_path, sources[3]);
        EXPECT_EQ(failures[1].source_path, sources[4]);
        EXPECT_NE(failures[1].reason.find("not a regular file"), std::string::npos) << failures[1].reason;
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
    // A missing path and an existing file both start the batch, which then shows the message and
    // finishes without beginning any row.
    for (const std::string &output : {folder.path() + "/missing", source}) {
        RecordingHost host;
        BatchRunner runner(host);
        ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output, {{0, source}})).started);
        ASSERT_TRUE(host.wait_until_finished(10s));
        EXPECT_EQ(host.events(), (Events{"message Please specify a valid output folder!", "finished"}))
            << output;
    }
}

TEST(Batch, SkipsARowRemovedDuringTheBatchAndKeepsEveryStatusOnItsOwnRow)
{
    TemporaryFolder folder;
    std::vector<BatchRow> rows;
    for (int id : {10, 11, 12})
        rows.push_back({id, folder.file("clip" + std::to_string(id) + ".wav")});
    for (int i = 0; i < 3; ++i)
        std::filesystem::copy_file(clip_wav_pcm(), rows[i].source_path);
    // Row 13 holds four bytes of text, so it fails.
    rows.push_back({13, folder.write("clip13.wav", "data")});
    const std::string output = folder.path() + "/out";
    std::filesystem::create_directory(output);

    RecordingHost host;
    // Row 12 is removed from the list when row 11 begins.
    host.remove_when_beginning = {11, 12};
    BatchRunner runner(host);
    ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output, rows)).started);
    ASSERT_TRUE(host.wait_until_finished(60s));

    // Row 12 was skipped before beginning, so it is not counted: 10, 11 and the failed 13 make 3.
    EXPECT_EQ(host.events(), (Events{"begin 10", "end 10 Done", "begin 11", "end 11 Done", "skip 12",
                                     "begin 13", "end 13 Failed",
                                     "completion 3 converted, 1 failed", "finished"}));
    for (int id : {10, 11})
        EXPECT_TRUE(std::filesystem::exists(output + "/clip" + std::to_string(id) + ".mp3")) << id;
    EXPECT_FALSE(std::filesystem::exists(output + "/clip12.mp3")) << "a removed row was converted";
}

// Each row's output goes to its mirrored place under the output folder, or
// beside its source, with the taken-name choice; a skipped row reads
// "Skipped", and beside the sources the folder field need name no folder.
TEST(Batch, HandsEachRowItsOutputPlaceAndShowsSkippedRows)
{
    const std::string clip = clip_wav_pcm();
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside each source, skipping taken names" : "mirrored, adding a number");
        TemporaryFolder folder;
        const std::string album = folder.file("music/Album/CD1");
        std::filesystem::create_directories(album);
        std::filesystem::copy_file(clip, album + "/01.wav");
        std::filesystem::copy_file(clip, folder.file("talk.wav"));
        // The third field is the source's folder below the chosen root, which the mirrored output
        // recreates under the output folder.
        const std::vector<BatchRow> rows = {{0, album + "/01.wav", "Album/CD1"}, {1, folder.file("talk.wav")}};
        // The first row's output name is taken beside its source.
        folder.write("music/Album/CD1/01.mp3", "taken");

        RecordingHost host;
        BatchRunner runner(host);
        // Beside the sources the output folder is never used, so "nowhere" must still not exist
        // afterwards.
        const std::string output = beside ? folder.file("nowhere") : folder.file("out");
        if (!beside)
            std::filesystem::create_directory(output);
        ConvertRequest request = mp3_request(output, rows);
        request.choices = {beside, beside ? TakenName::skip : TakenName::add_number};
        ASSERT_TRUE(runner.start_batch(host.settings, request).started);
        ASSERT_TRUE(host.wait_until_finished(60s));

        // A skipped file takes no worker, so the next row may begin before its end is read.
        const Events events = host.events();
        const std::string first_end = beside ? "end 0 Skipped" : "end 0 Done";
        const std::string completion = "completion 2 converted, 0 failed";
        // Six events: begin and end for each of the two rows, the completion and finished.
        EXPECT_EQ(events.size(), 6u) << testing::PrintToString(events);
        EXPECT_TRUE(comes_before(events, "begin 0", first_end)) << testing::PrintToString(events);
        EXPECT_TRUE(comes_before(events, first_end, completion)) << testing::PrintToString(events);
        EXPECT_TRUE(comes_before(events, "begin 1", "end 1 Done")) << testing::PrintToString(events);
        EXPECT_TRUE(comes_before(events, "end 1 Done", completion)) << testing::PrintToString(events);
        EXPECT_EQ(events.back(), "finished");
        if (beside) {
            // With outputs beside the sources, the completion names the album folder, where row
            // 0's source lies.
            EXPECT_EQ(host.completion_folder(), album);
            // Five bytes is the length of "taken", so the skipped row left the existing file
            // untouched.
            EXPECT_EQ(std::filesystem::file_size(album + "/01.mp3"), 5u) << "a skipped file replaced the taken name";
            EXPECT_TRUE(std::filesystem::exists(folder.file("talk.mp3")));
            EXPECT_FALSE(std::filesystem::exists(output));
        } else {
            EXPECT_EQ(host.completion_folder(), output);
            EXPECT_TRUE(std::filesystem::exists(output + "/Album/CD1/01.mp3"));
            EXPECT_TRUE(std::filesystem::exists(output + "/talk.mp3"));
        }
    }
}

// Two at once: the second row begins before the first ends, every file
// converts, and the completion dialog follows the last end.
TEST(Batch, ConvertsSeveralFilesAtOnce)
{
    const std::string source = long_wav();
    TemporaryFolder output;
    std::vector<BatchRow> rows;
    for (int id = 0; id < 3; ++id)
        rows.push_back({id, source});
    RecordingHost host;
    BatchRunner runner(host);
    ASSERT_TRUE(runner.start_batch(host.settings, mp3_request(output.path(), rows, 2)).started);
    // The requested two is capped at the cores available.
    EXPECT_EQ(runner.conversions_at_once(), std::min(2, available_cores()));
    ASSERT_TRUE(host.wait_until_finished(120s));

    const Events events = host.events();
    // On a single core the rows run one after another, so overlap is only expected with two or
    // more.
    if (available_cores() >= 2) {
        EXPECT_TRUE(comes_before(events, "begin 1", "end 0 Done")) << testing::PrintToString(events);
    }
    for (const char *end : {"end 0 Done", "end 1 Done", "end 2 Done"})
        EXPECT_TRUE(comes_before(events, end, "completion 3 converted, 0 failed"))
            << end << " in " << testing::PrintToString(events);
    const std::string stem = output_base_name(source);
    // Three rows share one source, so their outputs are the stem, then _0 and _1 as each name is
    // found taken.
    for (const char *suffix : {"", "_0", "_1"})
        EXPECT_TRUE(std::filesystem::exists(output.file(stem + suffix + ".mp3"))) << stem << suffix;
}

// Stop (the window's Stop button) and stop (its closing) both end the
// running files within a second as stopped, start no other, show no
// completion dialog and leave nothing in the folder.
TEST(Batch, StopEndsTheRunningFilesSoonAndLeavesNothing)
{
    // Long enough that both files still run when the stop comes, on a fast machine too.
    const std::string source = long_wav(120.0);
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "Stop");
        TemporaryFolder output;
        RecordingHost host;
        BatchRunner runner(host);
        // Three rows, two at once: the third should never begin once the stop comes.
        const ConvertRequest request = mp3_request(output.path(), {{0, source}, {1, source}, {2, source}}, 2);
        ASSERT_TRUE(runner.start_batch(host.settings, request).started);
        ASSERT_TRUE(host.wait_for_first_percent(60s)) << "the conversion never began";

        ConversionSettings from_dialog{};
        from_dialog.valid = 1;
        // A Convert while a batch runs is refused with no message and leaves the dialog's settings
        // unsettled.
        const ConvertOutcome second = runner.start_batch(from_dialog, request);
        EXPECT_FALSE(second.started);
        EXPECT_EQ(second.message, nullptr);
        EXPECT_EQ(from_dialog.valid, 1) << "a refused Convert settled the settings";

        const auto stop_began = std::chrono::steady_clock::now();
        if (closing) {
            // stop() returns only once the batch is over, as the running() check and the finished
            // event right after it show.
            runner.stop();
        } else {
            runner.request_stop();
            ASSERT_TRUE(host.wait_until_finished(10s));
        }
        // A 500 ms margin above the promised second.
        EXPECT_LT(std::chrono::steady_clock::now() - stop_began, 1500ms);
        EXPECT_FALSE(runner.running());

        Events events = host.events();
        // Sorted because the two workers' events interleave in no fixed order.
        std::sort(events.begin(), events.end());
        const int at_once = runner.conversions_at_once();
        // On one core only row 0 runs when the stop comes.
        Events expected = at_once == 2 ? Events{"begin 0", "begin 1", "end 0 Stopped", "end 1 Stopped", "finished"}
                                       : Events{"begin 0", "end 0 Stopped", "finished"};
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(std::filesystem::is_empty(output.path())) << "a part file or the claim stayed";
    }
}

// An output takes its source's modification time unless the batch's
// options say otherwise.
TEST(Batch, KeepsTheSourcesDateWhenAsked)
{
    TemporaryFolder folder;
    const std::string source = folder.file("old.wav");
    std::filesystem::copy_file(clip_wav_pcm(), source);
    // Access time then modification time; the modification time carries nanoseconds so their
    // copying is checked too.
    const struct timespec old_times[2] = {{978307200, 0}, {978307200, 123456789}};  // 2001-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), old_times, 0), 0);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        TemporaryFolder output;
        RecordingHost host;
        BatchRunner runner(host);
        ConvertRequest request = mp3_request(output.path(), {{0, source}});
        request.options.keep_date = keep;
        ASSERT_TRUE(runner.start_batch(host.settings, request).started);
        ASSERT_TRUE(host.wait_until_finished(60s));
        struct stat converted;
        ASSERT_EQ(stat(output.file("old.mp3").c_str(), &converted), 0);
        // Compares only the seconds of the output's modification time with the source's.
        EXPECT_EQ(converted.st_mtim.tv_sec == old_times[1].tv_sec, keep) << converted.st_mtim.tv_sec;
        if (keep) {
            EXPECT_EQ(converted.st_mtim.tv_nsec, old_times[1].tv_nsec);
        }
    }
}

TEST(BatchConversionsAtOnce, TakesTheOptionsNumberUpToTheCoresOrTheAutomaticRule)
{
    ConversionSettings audio{};
    set_text(audio.audio_codec, "libmp3lame");
    // Each case gives the option's number, the core count and the expected count: 8 on 4 cores is
    // capped at 4, and 0 cores still gives 1.
    struct Case {
        int chosen, cores, expected;
    } cases[] = {
        {automatic_conversions, 4, automatic_conversions_at_once(audio, 4)},
        {1, 4, 1},
        {3, 4, 3},
        {8, 4, 4},
        {2, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(batch_conversions_at_once({.conversions_at_once = c.chosen}, audio, c.cores), c.expected)
            << c.chosen << " on " << c.cores << " cores";
}
