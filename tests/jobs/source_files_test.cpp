/*
 * Tests what the job layer learns about source files. duration_text formats a length given in
 * microseconds, and add_file_filter builds the filter text of the dialog that adds files.
 * is_local_regular_file and probe_source tell regular files from FIFOs, folders, links and missing
 * paths, and probe_source also reads durations through FFmpeg. Calls that might open a FIFO go
 * through without_blocking_on, so a wrong answer fails the test rather than stalling the suite.
 * filter_pairs and occurrences pick the filter text apart for the checks.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "jobs/source_files.h"
#include "temporary_folder.h"
#include "test_media.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// Runs call on another thread and fails instead of hanging when it is still
// waiting after a few seconds; opening the FIFO for writing then releases a
// reader that should never have opened it.
template <typename Result>
Result without_blocking_on(const std::string &fifo, std::function<Result()> call)
{
    // std::launch::async forces a separate thread, so wait_for can time out while call is still
    // running.
    std::future<Result> result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO " << fifo;
        // O_NONBLOCK keeps this open from waiting itself. It succeeds only while a reader holds
        // the FIFO open, and that lets the blocked reader's open return.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    // get waits for call to return and passes its result on, even after a failure has been
    // recorded.
    return result.get();
}

// Splits the dialog's filter text into its descriptions and patterns.
std::vector<std::pair<std::string, std::string>> filter_pairs(const std::string &filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Each '|' closes one part, and text after the last bar is dropped. For example, "a|b|c|d||"
    // gives the parts a, b, c, d and an empty one.
    for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // Parts are paired two at a time, and an odd one left at the end is dropped; in the example
    // above, the empty fifth part.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    // Searching again from at + 1 also counts overlapping matches, so "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(DurationText, WritesHoursMinutesAndWholeSeconds)
{
    // Durations are given in microseconds, FFmpeg's AV_TIME_BASE units.
    const int64_t second = 1000000;
    struct Case {
        int64_t microseconds;
        const char *expected;
    } cases[] = {
        {0, "00:00:00"},
        {3 * 60 * second + 5 * second + 900000, "00:03:05"},
        {90 * 60 * second, "01:30:00"},
        {100 * 3600 * second, "100:00:00"},
        {second - 1, "00:00:00"},
        {AV_NOPTS_VALUE, ""},
        {-5 * second, ""},
    };
    // Seconds are truncated, not rounded: 3 min 5.9 s gives 00:03:05 and one microsecond short of
    // a second gives 00:00:00. Hours grow past two digits, and AV_NOPTS_VALUE or a negative length
    // gives an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(duration_text(c.microseconds), c.expected) << c.microseconds;
}

TEST(AddFileFilter, ListsEverySupportedExtensionThenOneFilterPerFormat)
{
    const std::string filter = add_file_filter();
    ASSERT_GE(filter.size(), 2u);
    // The text ends in "||", which leaves an empty last part that filter_pairs drops.
    EXPECT_EQ(filter.substr(filter.size() - 2), "||");

    const auto pairs = filter_pairs(filter);
    // There is one all-files pair, then one pair per format in three groups. As the indices below
    // show, these are 1 to 17, 18 to 19 and 20 to 30.
    ASSERT_EQ(pairs.size(), 1u + 17u + 2u + 11u);

    const std::string &all = pairs[0].second;
    EXPECT_EQ(pairs[0].first, "All Supported Files ");
    EXPECT_EQ(all.rfind(" *.mp4;*.avi;*.flv;", 0), 0u) << all;
    EXPECT_NE(all.find(";*.ogv;*.ogm;*.rmvb;*.mts;"), std::string::npos) << all;
    EXPECT_NE(all.find(";*.amr;*.ape;*.mp3;*.wav;"), std::string::npos) << all;
    EXPECT_EQ(all.substr(all.size() - 7), ";*.flac");
    // The all-files list holds 72 patterns, more than the 30 per-format filters name, and each
    // "*." begins one pattern.
    EXPECT_EQ(occurrences(all, "*."), 17u + 44u + 11u);
    for (const char *twice : {"*.ogv;", "*.m4v;", "*.m4a;"})
        EXPECT_EQ(occurrences(all, twice), 2u) << twice;

    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(pairs[1], Pair("MPEG-4 Video Files (*.mp4) ", " *.mp4"));
    EXPECT_EQ(pairs[17], Pair("Ogg Media Files (*.ogv) ", " *.ogv"));
    EXPECT_EQ(pairs[18], Pair("Real Media (*.rmvb) ", " *.rmvb"));
    EXPECT_EQ(pairs[19], Pair("AVCHD Files (*.mts) ", " *.mts"));
    EXPECT_EQ(pairs[20], Pair("MP3 Files (*.mp3) ", " *.mp3"));
    EXPECT_EQ(pairs[30], Pair("FLAC Files (*.flac) ", " *.flac"));
}

TEST(LocalRegularFile, AcceptsRegularFilesAfterResolvingLinksAndOpensNothing)
{
    TemporaryFolder folder;
    const std::filesystem::path root = folder.path();
    const std::string file = folder.write("clip.wav", "data");
    const std::string fifo = (root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(root / "folder");
    std::filesystem::create_symlink(file, root / "link-to-file");
    std::filesystem::create_symlink(root / "missing", root / "dangling-link");
    std::filesystem::create_symlink(root / "folder", root / "link-to-folder");
    std::filesystem::create_symlink(fifo, root / "link-to-fifo");

    struct Case {
        std::string path;
        bool expected;
    } cases[] = {
        {file, true},
        {(root / "link-to-file").string(), true},
        {fifo, false},
        {(root / "link-to-fifo").string(), false},
        {(root / "folder").string(), false},
        {(root / "link-to-folder").string(), false},
        {(root / "dangling-link").string(), false},
        {(root / "missing").string(), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // Every case runs through without_blocking_on, because a check that opened the FIFO would
        // wait for a writer that never comes.
        const bool accepted =
            without_blocking_on<bool>(fifo, [&] { return is_local_regular_file(c.path); });
        // Links count by their final target: a link to a file passes, and links to a FIFO or a
        // folder fail, as do a dangling link, /dev/null and the empty path.
        EXPECT_EQ(accepted, c.expected) << c.path;
    }
}

TEST(ProbeSource, ReadsTheDurationOfMediaFiles)
{
    const std::string wav = make_clip({.file_name = "two-and-a-half.wav",
                                       .duration = 2.5,
                                       .streams = {AudioRecipe{.encoder = "pcm_s16le"}}});
    const std::string mp4 = make_clip({.file_name = "one-and-a-half.mp4",
                                       .duration = 1.5,
                                       .streams = {VideoRecipe{.encoder = "libx264"},
                                                   AudioRecipe{.encoder = "aac"}}});
    // Durations show whole seconds truncated: 2.5 s gives 00:00:02 and 1.5 s gives 00:00:01.
    for (const auto &[path, expected] : {std::pair{wav, "00:00:02"}, std::pair{mp4, "00:00:01"}}) {
        const SourceProbe probe = probe_source(path);
        EXPECT_EQ(probe.status, SourceStatus::readable) << path << ": " << probe.error;
        EXPECT_TRUE(is_supported_media(probe)) << path;
        EXPECT_EQ(probe.duration, expected) << path;
    }
}

TEST(ProbeSource, ShowsNoDurationWhenTheContainerKnowsNone)
{
    // A raw H.264 stream carries no time stamps and no bitrate to guess from.
    const std::string raw = make_clip({.file_name = "raw.h264",
                                       .format = "h264",
                                       .streams = {VideoRecipe{.encoder = "libx264"}}});
    const SourceProbe probe = probe_source(raw);
    EXPECT_EQ(probe.status, SourceStatus::readable) << probe.error;
    // A readable file whose length is unknown still shows an empty duration rather than 00:00:00.
    EXPECT_EQ(probe.duration, "");
}

TEST(ProbeSource, RefusesWhatFfmpegCannotReadAndWhatIsNoRegularFile)
{
    TemporaryFolder folder;
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string path;
        SourceStatus expected;
    } cases[] = {
        // Not ".txt": FFmpeg reads longer text files by that name as ANSI art.
        {write_garbage_file("notes.doc"), SourceStatus::cannot_open},
        {folder.path() + "/missing.mp4", SourceStatus::not_regular_file},
        {folder.path(), SourceStatus::not_regular_file},
        {fifo, SourceStatus::not_regular_file},
    };
    for (const Case &c : cases) {
        const SourceProbe probe =
            without_blocking_on<SourceProbe>(fifo, [&] { return probe_source(c.path); });
        // A missing path, a folder and a FIFO are refused as not_regular_file, while a file FFmpeg
        // cannot read gives cannot_open.
        EXPECT_EQ(probe.status, c.expected) << c.path << ": " << probe.error;
        EXPECT_FALSE(is_supported_media(probe)) << c.path;
        EXPECT_EQ(probe.duration, "") << c.path;
        // Every refusal carries error text and an empty duration.
        EXPECT_FALSE(probe.error.empty()) << c.path;
    }
}

