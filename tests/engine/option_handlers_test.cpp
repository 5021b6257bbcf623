// The handlers of the options that do more than store a value: aliases,
// deprecated and removed forms, per-file and global handlers, and the
// mappings and targets that look at opened inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include "text_shape.h"
#include <string>
#include <vector>

#include "arguments.h"
#include "engine/ffmpeg.h"
#include "log_capture.h"
#include "temporary_folder.h"
#include "test_media.h"

namespace fs = std::filesystem;

namespace {

// How applying a group ended: its result, or the status of a fatal exit.
struct Outcome {
    // Meaningful only while exited is false.
    int result = 0;
    bool exited = false;
    // The status carried by the EngineExit, set only when exited is true.
    int status = 0;
};

// A split command line whose groups the test applies one by one; every
// FileOptions filled is released with the split at the end of the test.
class Command {
public:
    // The split runs in the body, after arguments_ exists. Its result is kept rather than
    // asserted, so a test may examine a failing split.
    explicit Command(std::initializer_list<const char *> words) : arguments_(words)
    {
        split_result = split_arguments(arguments_.argc(), arguments_.argv(), engine_options,
                                       file_group_kinds, 2, &split_);
    }
    // The FileOptions are released before the split, because each one's group pointer points into
    // split_'s lists.
    ~Command()
    {
        for (auto &options : files_)
            release_file_options(options.get());
        release_split(&split_);
    }
    // Copying is deleted because two copies would release the same FileOptions and split twice.
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    // The context is null because global handlers write process-wide variables rather than a
    // FileOptions.
    Outcome apply_global() { return apply(nullptr, &split_.global_group); }

    // Applies output file index into a fresh FileOptions, kept as output(index).
    Outcome apply_output(int index = 0) { return apply_file(OUTPUT_GROUP, index); }
    // Like apply_output, but for input group index. The result is reached through options() in the
    // order applied.
    Outcome apply_input(int index = 0) { return apply_file(INPUT_GROUP, index); }

    // applied counts apply calls in order, not file indexes. at() throws for an index never
    // applied.
    FileOptions &options(int applied = 0) { return *files_.at(applied); }
    OptionGroup &group(int applied = 0) { return *files_.at(applied)->group; }

    int split_result;

private:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
    // functions, and this one returns an Outcome.
    Outcome apply_file(int kind, int index)
    {
        EXPECT_EQ(split_result, 0);
        EXPECT_LT(index, split_.lists[kind].group_count);
        // Each FileOptions lives behind a unique_ptr, so its address stays fixed while files_
        // grows and the group pointer stays valid.
        files_.push_back(std::make_unique<FileOptions>());
        FileOptions *options = files_.back().get();
        init_file_options(options);
        options->group = &split_.lists[kind].groups[index];
        return apply(options, options->group);
    }
    // Turns a fatal EngineExit into an Outcome, so tests of fatal cases check exited and status
    // instead of writing try blocks.
    static Outcome apply(void *context, OptionGroup *group)
    {
        Outcome outcome;
        try {
            outcome.result = apply_option_group(context, group);
        } catch (const EngineExit &exit) {
            outcome.exited = true;
            outcome.status = exit.status;
        }
        return outcome;
    }

    Arguments arguments_;
    ArgumentSplit split_{};
    std::vector<std::unique_ptr<FileOptions>> files_;
};

// Returns "(absent)" for a missing key, so a test can tell an unset option from one set to an
// empty value.
std::string dictionary_value(AVDictionary *dictionary, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(dictionary, key, nullptr, 0);
    return entry ? entry->value : "(absent)";
}

// The caller must pass the type the list was filled with, because the value is a union and only
// that member was written.
std::string value_text(const SpecifierOption &option, SpecifierValueType type)
{
    switch (type) {
    case TEXT_VALUE:
        return option.value.text;
    case INT_VALUE:
        return std::to_string(option.value.int_value);
    case INT64_VALUE:
        return std::to_string(option.value.int64_value);
    case DOUBLE_VALUE:
        return std::to_string(option.value.double_value);
    }
    // Reached only for a type outside the four handled above.
    return "";
}

// "specifier=value" for every element, so that a failure shows the whole list.
std::string list_text(const SpecifierList &list, SpecifierValueType type)
{
    std::string text;
    for (int i = 0; i < list.count; i++) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
        // character pointer added to a temporary string.
        if (i)
            text += ' ';
        text += list.items[i].specifier;
        text += '=';
        text += value_text(list.items[i], type);
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Aliases and ambiguous forms

TEST(OptionAliases, ApplyTheTypedFormOfTheirOption)
{
    // list is a pointer to a FileOptions member, so one table covers codec names, frame limits,
    // filters, quality scales, tags and bitstream filters.
    struct Case {
        const char *key;
        const char *argument;
        SpecifierList FileOptions::*list;
        SpecifierValueType type;
        const char *expected;
    } cases[] = {
        {"-acodec", "aac", &FileOptions::codec_names, TEXT_VALUE, "a=aac"},
        {"-vcodec", "libx264", &FileOptions::codec_names, TEXT_VALUE, "v=libx264"},
        {"-scodec", "mov_text", &FileOptions::codec_names, TEXT_VALUE, "s=mov_text"},
        {"-dcodec", "copy", &FileOptions::codec_names, TEXT_VALUE, "d=copy"},
        {"-aframes", "5", &FileOptions::max_frames, INT64_VALUE, "a=5"},
        {"-vframes", "7", &FileOptions::max_frames, INT64_VALUE, "v=7"},
        {"-dframes", "9", &FileOptions::max_frames, INT64_VALUE, "d=9"},
        {"-af", "volume=2", &FileOptions::filters, TEXT_VALUE, "a=volume=2"},
        {"-vf", "hflip", &FileOptions::filters, TEXT_VALUE, "v=hflip"},
        {"-aq", "4", &FileOptions::quality_scales, DOUBLE_VALUE, "a=4.000000"},
        {"-qscale:a", "2", &FileOptions::quality_scales, DOUBLE_VALUE, "a=2.000000"},
        {"-qscale:v:1", "6", &FileOptions::quality_scales, DOUBLE_VALUE, "v:1=6.000000"},
        {"-atag", "mp4a", &FileOptions::codec_tags, TEXT_VALUE, "a=mp4a"},
        {"-stag", "tx3g", &FileOptions::codec_tags, TEXT_VALUE, "s=tx3g"},
        {"-vbsf", "h264_mp4toannexb", &FileOptions::bitstream_filters, TEXT_VALUE, "v=h264_mp4toannexb"},
    };
    // Each case gets its own Command, so no list carries items over from the case before.
    for (const Case &c : cases) {
        Command command({c.key, c.argument, "out.mkv"});
        ASSERT_EQ(command.apply_output().result, 0) << c.key;
        // Each alias becomes its typed option. "-acodec" stores specifier "a" in codec_names, and
        // "-qscale:v:1" keeps "v:1". Doubles print with six decimals, as in "a=4.000000".
        EXPECT_EQ(list_text(command.options().*c.list, c.type), c.expected) << c.key;
    }
}

// The bare "-b" and "-profile" are stored for video as b:v and profile:v, with a warning. The
// typed forms and "-ab" are stored under their own keys and log nothing.
TEST(OptionAliases, AmbiguousFormsWarnAndChooseVideo)
{
    struct Case {
        std::initializer_list<const char *> words;
        const char *key;
        const char *value;
        const char *warning;
    } cases[] = {
        {{"-b", "1M", "out.mkv"}, "b:v", "1M", "Please use -b:a or -b:v, -b is ambiguous\n"},
        {{"-ab", "96k", "out.mkv"}, "b:a", "96k", ""},
        {{"-b:a:0", "64k", "out.mkv"}, "b:a:0", "64k", ""},
        {{"-profile", "high", "out.mkv"}, "profile:v", "high",
         "Please use -profile:a or -profile:v, -profile is ambiguous\n"},
        {{"-profile:a", "aac_low", "out.mkv"}, "profile:a", "aac_low", ""},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        Command command(c.words);
        ASSERT_EQ(command.apply_output().result, 0) << c.key;
        EXPECT_EQ(dictionary_value(command.group().codec_options, c.key), c.value);
        EXPECT_EQ(log.str(), c.warning) << c.key;
    }
}

TEST(RemovedOptions, SameqAndSameQuantFailNamingThemselves)
{
    // Both removed names fail through the global group with AVERROR(EINVAL). Their handler
    // receives the value '1', as the second log line shows.
    for (const char *key : {"sameq", "same_quant"}) {
        LogCapture log(AV_LOG_ERROR);
        Command command({(std::string("-") + key).c_str(), "out.mkv"});
        EXPECT_EQ(command.apply_global().result, AVERROR(EINVAL));
        const std::string k = key;
        EXPECT_EQ(log.str(),
                  "Option '" + k + "' was removed. If you are looking for an option to preserve the quality "
                  "(which is not what -" + k + " was for), use -qscale 0 or an equivalent quality "
                  "factor option.\nFailed to set value '1' for option '" + k + "': Invalid argument\n");
    }
}

// Every preset option ends the run with status 1. The name libx264-lossless_fast gets an advice
// line instead of the not-found message.
TEST(Presets, AlwaysEndTheRun)
{
    struct Case {
        const char *key;
        const char *argument;
        const char *message;
    } cases[] = {
        {"-vpre", "slow", "File for preset 'slow' not found\n"},
        {"-apre", "default", "File for preset 'default' not found\n"},
        {"-spre", "x", "File for preset 'x' not found\n"},
        {"-fpre", "my.ffpreset", "File for preset 'my.ffpreset' not found\n"},
        {"-vpre", "libx264-lossless_fast", "Please use -preset <speed> -qp 0\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_FATAL);
        Command command({c.key, c.argument, "out.mkv"});
        const Outcome outcome = command.apply_output();
        EXPECT_TRUE(outcome.exited) << c.key << " " << c.argument;
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(log.str(), c.message);
    }
}

// ---------------------------------------------------------------------------
// Per-file handlers

TEST(Timecode, SetsTheGlobalTagAndTheEncodersGopTimecode)
{
    // The timecode goes to two places: global metadata under specifier "g" as
    // "timecode=01:02:03:04", and the file's codec options as gop_timecode.
    Command command({"-timecode", "01:02:03:04", "out.mkv"});
    ASSERT_EQ(command.apply_output().result, 0);
    EXPECT_EQ(list_text(command.options().metadata, TEXT_VALUE), "g=timecode=01:02:03:04");
    EXPECT_EQ(dictionary_value(command.group().codec_options, "gop_timecode"), "01:02:03:04");
}

// The layout is stored as a decimal mask under the same key and specifier, and the channel count
// is the number of set bits. For example, FL+FR+LFE is 1+2+8 = 11, binary 1011, giving 3 channels
// under "a:1". A bare "3" is read as mask 3, giving 2 channels.
TEST(ChannelLayout, RoutesTheMaskAndSetsTheChannelCount)
{
    struct Case {
        const char *key;
        const char *argument;
        const char *routed_key;
        const char *mask;
        const char *channel_counts;
    } cases[] = {
        {"-channel_layout", "stereo", "channel_layout", "3", "=2"},
        {"-channel_layout:a", "5.1(side)", "channel_layout:a", "1551", "a=6"},
        {"-channel_layout", "0x4", "channel_layout", "4", "=1"},
        {"-channel_layout:a:1", "FL+FR+LFE", "channel_layout:a:1", "11", "a:1=3"},
        {"-channel_layout", "3", "channel_layout", "3", "=2"},
    };
    for (const Case &c : cases) {
        Command command({c.key, c.argument, "out.mkv"});
        ASSERT_EQ(command.apply_output().result, 0) << c.argument;
        EXPECT_EQ(dictionary_value(command.group().codec_options, c.routed_key), c.mask) << c.argument;
        EXPECT_EQ(list_text(command.options().channel_counts, INT_VALUE), c.channel_counts);
    }
}

// Each argument must fail without leaving anything behind: no channel count and no codec
// dictionary for the group.
TEST(ChannelLayout, RefusesLayoutsWithoutAMask)
{
    for (const char *argument : {"0", "0x0", "2C", "2 channels", "FL|FR", "surround-ish"}) {
        LogCapture log(AV_LOG_ERROR);
        Command command({"-channel_layout", argument, "out.mkv"});
        EXPECT_EQ(command.apply_output().result, AVERROR(EINVAL)) << argument;
        EXPECT_EQ(log.str(), "Unknown channel layout: " + std::string(argument) +
                                 "\nFailed to set value '" + argument +
                                 "' for option 'channel_layout': Invalid argument\n");
        EXPECT_EQ(command.options().channel_counts.count, 0);
        EXPECT_EQ(command.group().codec_options, nullptr);
    }
}

TEST(ChannelLayout, LeavesTheProcessWideSetsAsTheyWere)
{
    // The input group receives channel_layout 4 for mono. crf, placed by hand in the process-wide
    // codec_options, is neither copied into the group nor joined by the handler's own entry, and
    // format_options stays null.
    Command command({"-channel_layout", "mono", "-i", "in.wav", "out.mkv"});
    // What the split left for the libraries, as trailing options would.
    av_dict_set(&codec_options, "crf", "20", 0);
    // Both file kinds take the option.
    ASSERT_EQ(command.apply_input().result, 0);
    EXPECT_EQ(dictionary_value(command.group().codec_options, "channel_layout"), "4");
    EXPECT_EQ(dictionary_value(command.group().codec_options, "crf"), "(absent)");
    EXPECT_EQ(av_dict_count(codec_options), 1);
    EXPECT_EQ(dictionary_value(codec_options, "crf"), "20");
    EXPECT_EQ(format_options, nullptr);
}

// Each form becomes UTC creation_time metadata with the empty specifier. Fractions are dropped, so
// 23:59:59.75 becomes 23:59:59. The compact form 19700101T000000Z is accepted too.
TEST(RecordingTimestamp, SetsCreationTimeInUtcAndWarns)
{
    struct Case {
        const char *argument;
        const char *metadata;
    } cases[] = {
        {"2020-02-03T04:05:06Z", "=creation_time=2020-02-03T04:05:06+0000"},
        {"1999-12-31 23:59:59.75Z", "=creation_time=1999-12-31T23:59:59+0000"},
        {"19700101T000000Z", "=creation_time=1970-01-01T00:00:00+0000"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        Command command({"-timestamp", c.argument, "out.mkv"});
        ASSERT_EQ(command.apply_output().result, 0) << c.argument;
        EXPECT_EQ(list_text(command.options().metadata, TEXT_VALUE), c.metadata);
        EXPECT_EQ(log.str(), "timestamp is deprecated, set the 'creation_time' metadata tag instead.\n");
    }
}

// before and after bound the call. Because the stamp carries no fraction and timegm reads it as
// UTC, it must fall within those whole seconds.
TEST(RecordingTimestamp, NowIsTheCurrentTime)
{
    LogCapture log(AV_LOG_WARNING);
    const time_t before = time(nullptr);
    Command command({"-timestamp", "now", "out.mkv"});
    ASSERT_EQ(command.apply_output().result, 0);
    const time_t after = time(nullptr);
    ASSERT_EQ(command.options().metadata.count, 1);
    const std::string text = command.options().metadata.items[0].value.text;
    tm parts{};
    ASSERT_NE(strptime(text.c_str(), "creation_time=%Y-%m-%dT%H:%M:%S+0000", &parts), nullptr) << text;
    const time_t stamped = timegm(&parts);
    EXPECT_GE(stamped, before) << text;
    EXPECT_LE(stamped, after) << text;
}

TEST(RecordingTimestamp, AnUnreadableDateEndsTheRun)
{
    LogCapture log(AV_LOG_FATAL);
    Command command({"-timestamp", "soon", "out.mkv"});
    const Outcome outcome = command.apply_output();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(log.str(), "Invalid date specification for timestamp: soon\n");
}

TEST(StreamId, StoresEachIdAtItsOutputIndex)
{
    // Each argument is index:value. The table grows to the highest index plus one, 1023 + 1 = 1024
    // entries. Unset indexes 1 and 2 stay 0, and 2147483647 is INT_MAX.
    Command command({"-streamid", "0:256", "-streamid", "3:7", "-streamid", "1023:2147483647", "out.ts"});
    ASSERT_EQ(command.apply_output().result, 0);
    const FileOptions &options = command.options();
    ASSERT_EQ(options.stream_id_count, 1024);
    EXPECT_EQ(options.stream_ids[0], 256);
    EXPECT_EQ(options.stream_ids[1], 0);
    EXPECT_EQ(options.stream_ids[2], 0);
    EXPECT_EQ(options.stream_ids[3], 7);
    EXPECT_EQ(options.stream_ids[1023], INT_MAX);
}

// Both parts are checked. The value must be a whole number in 0–INT_MAX, and the index a whole
// number in 0–1023. Each failure ends the run.
TEST(StreamId, BadIdsEndTheRun)
{
    struct Case {
        const char *argument;
        const char *message;
    } cases[] = {
        {"0:-1", "The value for streamid was -1 which is not within 0.000000 - 2147483647.000000\n"},
        {"0:x", "Expected number for streamid but found: x\n"},
        {"-1:5", "The value for streamid was -1 which is not within 0.000000 - 1023.000000\n"},
        {"0:1.5", "Expected int for streamid but found 1.5\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_FATAL);
        Command command({"-streamid", c.argument, "out.ts"});
        EXPECT_TRUE(command.apply_output().exited) << c.argument;
        EXPECT_EQ(log.str(), c.message);
    }
}

// Attachments are appended in argument order, not deduplicated or sorted.
TEST(Attach, KeepsEveryArgumentInOrder)
{
    Command command({"-attach", "cover.jpg", "-attach", "font.ttf", "out.mkv"});
    ASSERT_EQ(command.apply_output().result, 0);
    ASSERT_EQ(command.options().attachment_count, 2);
    EXPECT_STREQ(command.options().attachments[0], "cover.jpg");
    EXPECT_STREQ(command.options().attachments[1], "font.ttf");
}

// ---------------------------------------------------------------------------
// Global handlers

TEST(StatisticsAndSdpFiles, KeepTheLastNameGiven)
{
    // "-vstats" after "-vstats_file" replaces the name with a generated vstats_<digits>.log, and
    // the second -sdp_file replaces the first. The names are heap strings, so the test frees both
    // at its end.
    Command command({"-vstats_file", "first.log", "-vstats", "-sdp_file", "a.sdp", "-sdp_file", "b.sdp",
                     "out.mkv"});
    ASSERT_EQ(command.apply_global().result, 0);
    ASSERT_NE(statistics_file_name, nullptr);
    EXPECT_TRUE(has_shape(statistics_file_name, "vstats_######.log"))
        << statistics_file_name;
    EXPECT_STREQ(sdp_file_name, "b.sdp");

    // Returns 1 here, where the argument-less "nostats" in the framework tests returned 0.
    ASSERT_EQ(set_option_by_name(nullptr, "vstats_file", "second.log", engine_options), 1);
    EXPECT_STREQ(statistics_file_name, "second.log");
    av_freep(&statistics_file_name);
    av_freep(&sdp_file_name);
}

// Words apply at any time and in any letter case. Numbers from -1 to 2 apply only while the method
// is still -1. So "drop" then "5" stays 255, without "5" being range-checked, and "-1" then "2"
// ends at 2. video_sync_method is reset to -1 before each case and at the end.
TEST(VideoSync, WordsAlwaysApplyNumbersOnlyWhileAutomatic)
{
    struct Case {
        std::vector<const char *> arguments;
        int method;
    } cases[] = {
        {{"cfr"}, 1},         {{"VFR"}, 2},          {{"passthrough"}, 0}, {{"Drop"}, 255},
        {{"2"}, 2},           {{"-1"}, -1},          {{"drop", "5"}, 255}, {{"1", "0"}, 1},
        {{"-1", "2"}, 2},     {{"0", "cfr"}, 1},
    };
    for (const Case &c : cases) {
        video_sync_method = -1;
        for (const char *argument : c.arguments)
            ASSERT_EQ(set_option_by_name(nullptr, "vsync", argument, engine_options), 1) << argument;
        EXPECT_EQ(video_sync_method, c.method) << c.arguments.back();
    }
    video_sync_method = -1;
}

// The method starts at -1, so each number is parsed and checked. 5 is outside -1–2, 1.5 is not
// whole, and "often" is not a number.
TEST(VideoSync, BadNumbersEndTheRun)
{
    struct Case {
        const char *argument;
        const char *message;
    } cases[] = {
        {"5", "The value for vsync was 5 which is not within -1.000000 - 2.000000\n"},
        {"1.5", "Expected int for vsync but found 1.5\n"},
        {"often", "Expected number for vsync but found: often\n"},
    };
    for (const Case &c : cases) {
        video_sync_method = -1;
        LogCapture log(AV_LOG_FATAL);
        EXPECT_THROW(set_option_by_name(nullptr, "vsync", c.argument, engine_options), EngineExit);
        EXPECT_EQ(log.str(), c.message);
    }
    video_sync_method = -1;
}

// The argument is read as flag words with signs. "empty_output-empty_output" adds and then removes
// the flag, leaving 0, and "1" gives the value 1. The unknown word "empty_input" fails through
// set_option_by_name with a negative result.
TEST(AbortOn, EvaluatesFlagWords)
{
    struct Case {
        const char *argument;
        int flags;
    } cases[] = {
        {"empty_output", 1}, {"+empty_output", 1}, {"0", 0}, {"empty_output-empty_output", 0}, {"1", 1},
    };
    for (const Case &c : cases) {
        abort_on_flags = 0;
        EXPECT_GE(opt_abort_on(nullptr, "abort_on", c.argument), 0) << c.argument;
        EXPECT_EQ(abort_on_flags, c.flags) << c.argument;
    }

    LogCapture log(AV_LOG_ERROR);
    EXPECT_LT(set_option_by_name(nullptr, "abort_on", "empty_input", engine_options), 0);
    EXPECT_TRUE(log.contains("Failed to set value 'empty_input' for option 'abort_on'")) << log.str();
    abort_on_flags = 0;
}

namespace {

// Counts the entries in /proc/self/fd. The iterator's own descriptor is counted too, but it is
// open during both counts of a test, so it cancels out.
int open_descriptor_count()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        count++;
    return count;
}

}  // namespace

TEST(ProgressOption, OpensTheUrlForWriting)
{
    TemporaryFolder folder;
    const std::string path = folder.file("progress.txt");
    // Opens the path for writing at once. The test writes 8 bytes through progress_sink, closes
    // it, and reads "frame=1" back from the file.
    ASSERT_EQ(set_option_by_name(nullptr, "progress", path.c_str(), engine_options), 1);
    ASSERT_NE(progress_sink, nullptr);
    avio_write(progress_sink, reinterpret_cast<const unsigned char *>("frame=1\n"), 8);
    avio_closep(&progress_sink);
    std::ifstream written(path);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "frame=1");
}

TEST(ProgressOption, ASecondUrlClosesTheFirst)
{
    TemporaryFolder folder;
    // Called directly, opt_progress returns 0, where set_option_by_name returned 1 for the same
    // option.
    ASSERT_EQ(opt_progress(nullptr, "progress", folder.file("one.txt").c_str()), 0);
    const int descriptors = open_descriptor_count();
    ASSERT_EQ(opt_progress(nullptr, "progress", folder.file("two.txt").c_str()), 0);
    // Same descriptor count after opening two.txt, so the first url was closed when the second
    // replaced it.
    EXPECT_EQ(open_descriptor_count(), descriptors);
    avio_closep(&progress_sink);
}

TEST(ProgressOption, DashMeansStandardOutput)
{
    // Whatever the pipe protocol does with descriptor 1 on closing, the test
    // runner keeps its own.
    fflush(stdout);
    // Descriptor 1 is duplicated, so stdout can be restored with dup2 after the sink is closed.
    // fflush first sends out anything already buffered.
    const int saved = dup(1);
    ASSERT_GE(saved, 0);
    EXPECT_EQ(opt_progress(nullptr, "progress", "-"), 0);
    ASSERT_NE(progress_sink, nullptr);
    // "-" gives a sink on standard output that reports itself as not seekable.
    EXPECT_EQ(progress_sink->seekable, 0);
    avio_closep(&progress_sink);
    dup2(saved, 1);
    close(saved);
}

TEST(ProgressOption, AnUnopenableUrlIsAnError)
{
    LogCapture log(AV_LOG_ERROR);
    // The error code comes from the failed open, here AVERROR(ENOENT), and progress_sink stays
    // null.
    EXPECT_EQ(opt_progress(nullptr, "progress", "/nonexistent-quorvane/progress.txt"), AVERROR(ENOENT));
    EXPECT_EQ(progress_sink, nullptr);
    EXPECT_EQ(log.str(),
              "Failed to open progress URL \"/nonexistent-quorvane/progress.txt\": "
              "No such file or directory\n");
}

namespace {

// Frees the graph records the handlers append, as the engine's clean-up
// would, and puts back the process-wide switch they set.
class ComplexGraphs : public ::testing::Test {
protected:
    void SetUp() override { saved_input_stream_possible_ = input_stream_possible; }
    // The graph records live in process-wide arrays. Each description and record is freed and the
    // array nulled, so the next test starts from zero graphs.
    void TearDown() override
    {
        input_stream_possible = saved_input_stream_possible_;
        for (int i = 0; i < filter_graph_count; i++) {
            av_freep(&filter_graphs[i]->description);
            av_free(filter_graphs[i]);
        }
        av_freep(&filter_graphs);
        filter_graph_count = 0;
    }
    int saved_input_stream_possible_ = 0;
};

}  // namespace

TEST_F(ComplexGraphs, EachOptionAppendsAGraphWithItsPositionAndText)
{
    // Cleared first, so the test can see the handlers set it to 1.
    input_stream_possible = 0;
    // -filter_complex and -lavfi each append one graph, indexed by its position (0, then 1) and
    // holding its text unchanged.
    Command command({"-filter_complex", "[0:v]hflip[out]", "-lavfi", "anullsrc[a]", "out.mkv"});
    ASSERT_EQ(command.apply_global().result, 0);
    ASSERT_EQ(filter_graph_count, 2);
    EXPECT_EQ(input_stream_possible, 1);
    EXPECT_EQ(filter_graphs[0]->index, 0);
    EXPECT_STREQ(filter_graphs[0]->description, "[0:v]hflip[out]");
    EXPECT_EQ(filter_graphs[1]->index, 1);
    EXPECT_STREQ(filter_graphs[1]->description, "anullsrc[a]");
}

TEST_F(ComplexGraphs, ScriptIsReadWhole)
{
    TemporaryFolder folder;
    // Longer than one read, with a line break inside.
    std::string script = "[0:v]split[a][b];\n";
    // Grows the script past 3000 bytes, so it cannot arrive in one short read, with the newline
    // near its start.
    while (script.size() < 3000)
        script += "[a]null[a];";
    script += "[a][b]hstack[out]";
    const std::string path = folder.file("graph.txt");
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before the handler reads it.
    std::ofstream(path) << script;
    const std::string empty = folder.file("empty.txt");
    std::ofstream(empty).flush();

    // The empty file still makes a graph: index 1 with an empty description.
    ASSERT_EQ(set_option_by_name(nullptr, "filter_complex_script", path.c_str(), engine_options), 1);
    ASSERT_EQ(set_option_by_name(nullptr, "filter_complex_script", empty.c_str(), engine_options), 1);
    ASSERT_EQ(filter_graph_count, 2);
    EXPECT_EQ(filter_graphs[0]->description, script);
    EXPECT_STREQ(filter_graphs[1]->description, "");
    EXPECT_EQ(filter_graphs[1]->index, 1);
}

TEST_F(ComplexGraphs, AMissingScriptIsAnError)
{
    LogCapture log(AV_LOG_ERROR);
    // The file cannot be opened, so the handler returns AVERROR(EINVAL) and appends no graph.
    EXPECT_EQ(opt_filter_complex_script(nullptr, "filter_complex_script", "/nonexistent-quorvane/g.txt"),
              AVERROR(EINVAL));
    EXPECT_EQ(filter_graph_count, 0);
    EXPECT_EQ(log.str(), "Error opening file /nonexistent-quorvane/g.txt.\n");
}

TEST(DeprecatedDeviceOptions, WarnAndPassTheValueToTheLibraries)
{
    struct Case {
        const char *key;
        const char *library_key;
        const char *warning;
    } cases[] = {
        {"vc", "channel", "This option is deprecated, use -channel.\n"},
        {"tvstd", "standard", "This option is deprecated, use -standard.\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        const int ret = set_option_by_name(nullptr, c.key, "1", engine_options);
        // rfind(..., 0) == 0 checks that the log starts with the warning, whatever follows it.
        EXPECT_EQ(log.str().rfind(c.warning, 0), 0u) << log.str();
        // The libraries of this build may or may not know the option; an
        // unknown one is the framework's failure, a known one is routed.
        if (ret < 0) {
            EXPECT_EQ(ret, AVERROR_OPTION_NOT_FOUND);
            EXPECT_TRUE(log.contains("Failed to set value '1' for option '" + std::string(c.key) + "'"));
        } else {
            EXPECT_TRUE(av_dict_get(codec_options, c.library_key, nullptr, 0) ||
                        av_dict_get(format_options, c.library_key, nullptr, 0));
        }
    }
    // The routed values may sit in the process-wide dictionaries, so both are freed for later
    // tests.
    av_dict_free(&codec_options);
    av_dict_free(&format_options);
}

// ---------------------------------------------------------------------------
// Targets without inputs

TEST(Target, PrefixedTypesApplyAndRouteTheirTable)
{
    // One row per target, with what it must store in FileOptions and which keys it must route into
    // the file's codec and format dictionaries.
    struct Case {
        const char *target;
        const char *format;
        const char *size;
        const char *rate;
        const char *pixel_format;  // "" when the target sets none
        const char *codecs;        // "" when the target sets none
        int sample_rate;
        const char *channels;      // "" when the target sets none
        float mux_preload;
        std::vector<std::pair<const char *, const char *>> codec_set;
        std::vector<std::pair<const char *, const char *>> format_set;
    } cases[] = {
        {"pal-vcd", "vcd", "352x288", "25", "", "v=mpeg1video a=mp2", 44100, "=2", 0.44f,
         {{"g", "15"}, {"b:v", "1150000"}, {"maxrate:v", "1150000"}, {"minrate:v", "1150000"},
          {"bufsize:v", "327680"}, {"b:a", "224000"}},
         {{"packetsize", "2324"}, {"muxrate", "1411200"}}},
        {"ntsc-vcd", "vcd", "352x240", "30000/1001", "", "v=mpeg1video a=mp2", 44100, "=2", 0.44f,
         {{"g", "18"}}, {}},
        {"film-svcd", "svcd", "480x480", "24000/1001", "yuv420p", "v=mpeg2video a=mp2", 44100, "", 0,
         {{"g", "18"}, {"b:v", "2040000"}, {"maxrate:v", "2516000"}, {"minrate:v", "0"},
          {"bufsize:v", "1835008"}, {"scan_offset", "1"}, {"b:a", "224000"}},
         {{"packetsize", "2324"}, {"muxrate", "(absent)"}}},
        {"pal-svcd", "svcd", "480x576", "25", "yuv420p", "v=mpeg2video a=mp2", 44100, "", 0,
         {{"g", "15"}}, {}},
        {"pal-dvd", "dvd", "720x576", "25", "yuv420p", "v=mpeg2video a=ac3", 48000, "", 0,
         {{"g", "15"}, {"b:v", "6000000"}, {"maxrate:v", "9000000"}, {"minrate:v", "0"},
          {"bufsize:v", "1835008"}, {"b:a", "448000"}},
         {{"packetsize", "2048"}, {"muxrate", "10080000"}}},
        {"ntsc-dvd", "dvd", "720x480", "30000/1001", "yuv420p", "v=mpeg2video a=ac3", 48000, "", 0,
         {{"g", "18"}}, {}},
        {"pal-dv", "dv", "720x576", "25", "yuv420p", "", 48000, "=2", 0, {{"g", "(absent)"}}, {}},
        {"ntsc-dv", "dv", "720x480", "30000/1001", "yuv411p", "", 48000, "=2", 0, {}, {}},
        {"pal-dv50", "dv", "720x576", "25", "yuv422p", "", 48000, "=2", 0, {}, {}},
        {"film-dvcpro", "dv", "720x480", "24000/1001", "yuv411p", "", 48000, "=2", 0, {}, {}},
    };
    // The pal-, ntsc- or film- prefix sets the norm, so no input is needed. For example, pal-vcd
    // gives format vcd, 352x288 at 25, mpeg1video with mp2, 44100 Hz, 2 channels and a preload of
    // 0.44. The dv rows name no codecs and set no "g".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Command command({"-target", c.target, "out.mpg"});
        ASSERT_EQ(command.apply_output().result, 0);
        const FileOptions &options = command.options();
        ASSERT_NE(options.format_name, nullptr);
        EXPECT_STREQ(options.format_name, c.format);
        EXPECT_EQ(list_text(options.frame_sizes, TEXT_VALUE), std::string("=") + c.size);
        EXPECT_EQ(list_text(options.frame_rates, TEXT_VALUE), std::string("=") + c.rate);
        // An empty pixel_format in a row means the list must stay empty, so list_text must give
        // "".
        EXPECT_EQ(list_text(options.pixel_formats, TEXT_VALUE),
                  *c.pixel_format ? std::string("=") + c.pixel_format : "");
        EXPECT_EQ(list_text(options.codec_names, TEXT_VALUE), c.codecs);
        EXPECT_EQ(list_text(options.sample_rates, INT_VALUE), "=" + std::to_string(c.sample_rate));
        EXPECT_EQ(list_text(options.channel_counts, INT_VALUE), c.channels);
        EXPECT_FLOAT_EQ(options.mux_preload, c.mux_preload);
        for (const auto &[key, value] : c.codec_set)
            EXPECT_EQ(dictionary_value(command.group().codec_options, key), value) << key;
        for (const auto &[key, value] : c.format_set)
            EXPECT_EQ(dictionary_value(command.group().format_options, key), value) << key;
        // The routed values must reach only this file's group, never the process-wide
        // dictionaries.
        EXPECT_EQ(codec_options, nullptr);
        EXPECT_EQ(format_options, nullptr);
    }
}

TEST(Target, OptionsTypedForTheFileWin)
{
    // Options the user typed for the file win over the target's table, whether given before it
    // (-maxrate:v, -b:v) or after it (-g). Keys the user left alone, such as bufsize:v, still come
    // from the table.
    Command command({"-maxrate:v", "5000000", "-b:v", "3M", "-target", "pal-dvd", "-g", "12", "out.mpg"});
    ASSERT_EQ(command.apply_output().result, 0);
    AVDictionary *codec_set = command.group().codec_options;
    EXPECT_EQ(dictionary_value(codec_set, "b:v"), "3M");
    EXPECT_EQ(dictionary_value(codec_set, "maxrate:v"), "5000000");
    EXPECT_EQ(dictionary_value(codec_set, "g"), "12");
    EXPECT_EQ(dictionary_value(codec_set, "bufsize:v"), "1835008");
}

// Regression: the target's routed options stayed in the process-wide sets, so
// the next output file inherited the muxrate of a VCD, or any trailing
// library option given after the last file.
TEST(Target, NothingOfOneFilesTargetReachesTheNext)
{
    LogCapture log(AV_LOG_WARNING);
    // pal-svcd sets no muxrate, so file two must have none. scan_offset belongs to svcd only, so
    // file one must lack it. The trailing -crf stays in the process-wide codec_options and reaches
    // neither file.
    Command command({"-target", "pal-vcd", "one.mpg", "-target", "pal-svcd", "two.mpg", "-crf", "20"});
    ASSERT_EQ(command.apply_output(0).result, 0);
    ASSERT_EQ(command.apply_output(1).result, 0);
    EXPECT_EQ(dictionary_value(command.group(1).format_options, "muxrate"), "(absent)");
    EXPECT_EQ(dictionary_value(command.group(0).codec_options, "scan_offset"), "(absent)");
    EXPECT_EQ(dictionary_value(command.group(1).codec_options, "crf"), "(absent)");
    EXPECT_EQ(dictionary_value(codec_options, "crf"), "20");
    EXPECT_EQ(dictionary_value(codec_options, "g"), "(absent)");
}

TEST(Target, UnknownTypeIsAnError)
{
    LogCapture log(AV_LOG_ERROR);
    // The error names the part after the prefix, "laserdisc". No format name is stored before the
    // failure.
    Command command({"-target", "pal-laserdisc", "out.mpg"});
    EXPECT_EQ(command.apply_output().result, AVERROR(EINVAL));
    EXPECT_EQ(log.str(), "Unknown target: laserdisc\n"
                         "Failed to set value 'pal-laserdisc' for option 'target': Invalid argument\n");
    EXPECT_EQ(command.options().format_name, nullptr);
}

// Without a prefix, the norm must come from an opened input's video. There is none here, so the
// run ends with the three-line advice.
TEST(Target, WithoutPrefixOrInputsTheNormIsUnknown)
{
    LogCapture log(AV_LOG_FATAL);
    Command command({"-target", "dvd", "out.mpg"});
    const Outcome outcome = command.apply_output();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(log.str(), "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                         "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                         "or set a framerate with \"-r xxx\".\n");
}

// ---------------------------------------------------------------------------
// Handlers that look at opened inputs

namespace {

// Opens clips into the engine's input lists as the input stage would record
// them, and empties the lists again at the end of the test.
class OpenedInputs : public ::testing::Test {
protected:
    // Closes every opened context and frees every record, then nulls the arrays and zeroes both
    // counts. The tests also call it mid-test to empty the lists.
    void TearDown() override
    {
        for (int i = 0; i < input_file_count; i++) {
            avformat_close_input(&input_files[i]->context);
            av_free(input_files[i]);
        }
        av_freep(&input_files);
        for (int i = 0; i < input_stream_count; i++)
            av_free(input_streams[i]);
        av_freep(&input_streams);
        input_file_count = input_stream_count = 0;
    }

    // ASSERT failures here return from open only, not from the test, so later steps still run
    // after a failed open.
    void open(const std::string &path)
    {
        AVFormatContext *context = nullptr;
        ASSERT_GE(avformat_open_input(&context, path.c_str(), nullptr, nullptr), 0) << path;
        ASSERT_GE(avformat_find_stream_info(context, nullptr), 0) << path;
        auto *file = static_cast<InputFile *>(av_mallocz(sizeof(InputFile)));
        file->context = context;
        // stream_base is the number of streams recorded before this file. After the two-stream
        // mp4, a second file's first stream has the global index 2.
        file->stream_base = input_stream_count;
        file->stream_count = static_cast<int>(context->nb_streams);
        // grow_array extends the table by one zeroed slot and raises the count, so the new file
        // goes in slot count - 1.
        input_files = grow_array(input_files, &input_file_count, input_file_count + 1);
        input_files[input_file_count - 1] = file;
        for (unsigned i = 0; i < context->nb_streams; i++) {
            auto *stream = static_cast<InputStream *>(av_mallocz(sizeof(InputStream)));
            stream->file_index = input_file_count - 1;
            stream->stream = context->streams[i];
            input_streams = grow_array(input_streams, &input_stream_count, input_stream_count + 1);
            input_streams[input_stream_count - 1] = stream;
        }
    }

    // What the input stage records for a stream the user disabled (-vn, -discard).
    static void discard_by_user(int file, int stream)
    {
        // The stream is found by its global index, the file's stream_base plus the local stream
        // number.
        input_streams[input_files[file]->stream_base + stream]->user_set_discard = AVDISCARD_ALL;
    }

    // Writes each mapping as file:stream,syncfile:syncstream. A graph output is written as its
    // label in brackets, and a disabled mapping gets the suffix "(off)".
    static std::string mappings(const FileOptions &options)
    {
        std::string text;
        for (int i = 0; i < options.stream_map_count; i++) {
            const StreamMapping &m = options.stream_maps[i];
            if (i)
                text += " ";
            if (m.link_label)
                text.append("[").append(m.link_label).append("]");
            else
                text += std::to_string(m.file_index) + ":" + std::to_string(m.stream_index) + "," +
                        std::to_string(m.sync_file_index) + ":" + std::to_string(m.sync_stream_index);
            if (m.disabled)
                text += "(off)";
        }
        return text;
    }

    // Writes each channel mapping as file.stream.channel:outfile.outstream, with -1 in fields left
    // unset.
    static std::string channel_mappings(const FileOptions &options)
    {
        std::string text;
        for (int i = 0; i < options.channel_map_count; i++) {
            const ChannelMapping &m = options.channel_maps[i];
            if (i)
                text += ' ';
            text += std::to_string(m.file_index) + "." + std::to_string(m.stream_index) + "." +
                    std::to_string(m.channel_index) + ":" + std::to_string(m.output_file_index) + "." +
                    std::to_string(m.output_stream_index);
        }
        return text;
    }
};

// A 160x120 mpeg4 clip with the given frame rate, for the target-norm tests.
ClipRecipe video_clip(const char *name, int rate_num, int rate_den)
{
    return ClipRecipe{.file_name = name,
                      .streams = {VideoRecipe{.encoder = "mpeg4",
                                              .width = 160,
                                              .height = 120,
                                              .frame_rate_num = rate_num,
                                              .frame_rate_den = rate_den}}};
}

}  // namespace

TEST_F(OpenedInputs, MapSelectsStreamsWithTheirSyncStreams)
{
    open(clip_mp4_h264_aac());  // 0:0 video, 0:1 audio
    open(clip_wav_pcm());       // 1:0 audio
    struct Case {
        std::initializer_list<const char *> words;
        const char *mappings;
    } cases[] = {
        {{"-map", "0", "out.mkv"}, "0:0,0:0 0:1,0:1"},
        {{"-map", "0:a", "-map", "1", "out.mkv"}, "0:1,0:1 1:0,1:0"},
        {{"-map", "1:a:0", "-map", "0:v", "out.mkv"}, "1:0,1:0 0:0,0:0"},
        {{"-map", "0x1", "out.mkv"}, "1:0,1:0"},
        {{"-map", "0:v,1:a", "out.mkv"}, "0:0,1:0"},
        {{"-map", "0,1", "out.mkv"}, "0:0,1:0 0:1,1:0"},
        {{"-map", "1,0:a", "out.mkv"}, "1:0,0:1"},
        {{"-map", "0", "-map", "-0:a", "out.mkv"}, "0:0,0:0 0:1,0:1(off)"},
        {{"-map", "0", "-map", "1", "-map", "-1", "out.mkv"}, "0:0,0:0 0:1,0:1 1:0,1:0(off)"},
        {{"-map", "0", "-map", "-0:s", "out.mkv"}, "0:0,0:0 0:1,0:1"},
        {{"-map", "[out]", "out.mkv"}, "[out]"},
        {{"-map", "[mix]?", "-map", "1", "out.mkv"}, "[mix] 1:0,1:0"},
    };
    // Each case maps afresh against the same two opened inputs.
    for (const Case &c : cases) {
        Command command(c.words);
        const Outcome outcome = command.apply_output();
        // words.begin() + 1 is the first -map argument, shown when a case fails.
        ASSERT_FALSE(outcome.exited) << *(c.words.begin() + 1);
        ASSERT_EQ(outcome.result, 0);
        // Without a sync part, each stream syncs to itself. "0:v,1:a" syncs 0:0 to 1:0. "-0:a"
        // marks the earlier 0:1 mapping "(off)" rather than removing it. "-0:s" matches nothing
        // and changes nothing. "[mix]?" is kept as the label mix.
        EXPECT_EQ(mappings(command.options()), c.mappings) << *(c.words.begin() + 1);
    }
}

// Regression: a graph-output mapping has file and stream 0, so a negative map
// of stream 0:0 disabled it.
TEST_F(OpenedInputs, NegativeMapLeavesGraphOutputsAlone)
{
    open(clip_mp4_h264_aac());
    // The graph mapping [out] has file and stream 0, like input 0:0, but a negative map must only
    // disable mappings of input streams.
    Command command({"-map", "[out]", "-map", "0:a", "-map", "-0:v", "out.mkv"});
    ASSERT_EQ(command.apply_output().result, 0);
    // [out] has no "(off)" suffix, so the negative map did not disable it.
    EXPECT_EQ(mappings(command.options()), "[out] 0:1,0:1");
}

TEST_F(OpenedInputs, MapWithQuestionMarkMayMatchNothing)
{
    open(clip_wav_pcm());
    // The wav's only stream is disabled by the user, so "0?" can match only a disabled stream.
    discard_by_user(0, 0);
    for (const char *map : {"0:v?", "0?", "-0:a?"}) {
        LogCapture log(AV_LOG_VERBOSE);
        Command command({"-map", map, "out.mkv"});
        const Outcome outcome = command.apply_output();
        EXPECT_FALSE(outcome.exited) << map;
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(command.options().stream_map_count, 0) << map;
        // The message shows the map without its leading '-', so "-0:a?" is reported as "0:a?".
        const char *shown = map[0] == '-' ? map + 1 : map;
        EXPECT_TRUE(log.contains("Stream map '" + std::string(shown) + "' matches no streams; ignoring.\n"))
            << log.str();
    }
}

TEST_F(OpenedInputs, MapFailuresEndTheRun)
{
    open(clip_mp4_h264_aac());
    open(clip_wav_pcm());
    // Disables the wav's only stream, so maps of file 1 hit a disabled stream.
    discard_by_user(1, 0);
    // Only failures about matching streams add this hint. Index failures do not.
    const std::string hint = "To ignore this, add a trailing '?' to the map.\n";
    struct Case {
        const char *map;
        std::string message;
    } cases[] = {
        {"2:v", "Invalid input file index: 2.\n"},
        {"-3", "Invalid input file index: 3.\n"},
        {"0:s", "Stream map '0:s' matches no streams.\n" + hint},
        {"-0:s", "Stream map '0:s' matches no streams.\n" + hint},
        {"1", "Stream map '1' matches disabled streams.\n" + hint},
        {"0:v,2", "Invalid sync file index: 2.\n"},
        {"0:v,0:s", "Sync stream specification in map 0:v,0:s does not match any streams.\n"},
        {"0:v,1:a", "Sync stream specification in map 0:v,1:a matches a disabled input stream.\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_FATAL);
        Command command({"-map", c.map, "out.mkv"});
        const Outcome outcome = command.apply_output();
        EXPECT_TRUE(outcome.exited) << c.map;
        EXPECT_EQ(outcome.status, 1);
        // Two files are open, so 2 is out of range. "-3" is reported without its sign. "0:s" fails
        // whether negated or not. A map of file 1 fails because its only stream is disabled, and
        // the sync checks fail for a bad file, for no match, and for a disabled stream.
        EXPECT_EQ(log.str(), c.message);
    }
}

TEST_F(OpenedInputs, MapWithAnEmptyLabelEndsTheRun)
{
    LogCapture log(AV_LOG_ERROR);
    Command command({"-map", "[]", "out.mkv"});
    // An empty label "[]" ends the run with status 1, logging "Invalid output link label".
    const Outcome outcome = command.apply_output();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(log.str(), "Invalid output link label: [].\n");
}

TEST_F(OpenedInputs, MapChannelReadsItsForms)
{
    open(clip_mp4_h264_aac());  // 0:1 is stereo
    struct Case {
        const char *argument;
        const char *mapping;
        const char *verbose;  // "" when nothing is logged
    } cases[] = {
        {"-1", "-1.-1.-1:-1.-1", ""},
        {"-1:0.1", "-1.-1.-1:0.1", ""},
        {"0.1.0", "0.1.0:-1.-1", ""},
        {"0.1.1:0.2", "0.1.1:0.2", ""},
        {"0.1.2?", "0.1.2:-1.-1", "mapchan: invalid audio channel #0.1.2\n"},
        {"0.1.-3:0.0?", "0.1.-3:0.0", "mapchan: invalid audio channel #0.1.-3\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_VERBOSE);
        Command command({"-map_channel", c.argument, "out.mkv"});
        const Outcome outcome = command.apply_output();
        ASSERT_FALSE(outcome.exited) << c.argument;
        EXPECT_EQ(outcome.result, 0);
        // "-1" mutes and leaves every field at -1. "-1:0.1" mutes into output 0.1. Channel 2 does
        // not exist on a stereo stream, so "0.1.2?" is recorded anyway with a verbose note, as is
        // the negative channel -3.
        EXPECT_EQ(channel_mappings(command.options()), c.mapping) << c.argument;
        if (*c.verbose) {
            EXPECT_TRUE(log.contains(c.verbose)) << log.str();
        } else {
            EXPECT_FALSE(log.contains("mapchan")) << log.str();
        }
    }
}

TEST_F(OpenedInputs, MapChannelFailuresEndTheRun)
{
    open(clip_mp4_h264_aac());
    open(clip_wav_pcm());
    discard_by_user(1, 0);
    // The four syntax cases are a missing channel, a word, a one-part output, and a mute with a
    // one-part output.
    const char *syntax = "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n";
    const char *hint = "To ignore this, add a trailing '?' to the map_channel.\n";
    struct Case {
        const char *argument;
        std::string message;
    } cases[] = {
        {"0.1", syntax},
        {"left", syntax},
        {"0.1.0:1", syntax},
        {"-1:0", syntax},
        {"2.0.0", "mapchan: invalid input file index: 2\n"},
        {"-2.0.0", "mapchan: invalid input file index: -2\n"},
        {"0.2.0", "mapchan: invalid input file stream index #0.2\n"},
        {"0.0.0", "mapchan: stream #0.0 is not an audio stream.\n"},
        {"0.1.2", "mapchan: invalid audio channel #0.1.2\n" + std::string(hint)},
        {"1.0.0", "mapchan: invalid audio channel #1.0.0\n" + std::string(hint)},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_FATAL);
        Command command({"-map_channel", c.argument, "out.mkv"});
        const Outcome outcome = command.apply_output();
        EXPECT_TRUE(outcome.exited) << c.argument;
        EXPECT_EQ(outcome.status, 1);
        // With two files open, index 2 and -2 are rejected. Stream 2 is past the mp4's two
        // streams. Stream 0 is video. Channel 2 is past the stereo pair, and the disabled wav
        // stream is reported as an invalid channel. Only the last two add the '?' hint.
        EXPECT_EQ(log.str(), c.message);
    }
}

TEST_F(OpenedInputs, TargetTakesTheNormFromTheFirstVideoWithAKnownRate)
{
    struct Case {
        const char *name;
        int rate_num;
        int rate_den;
        const char *assumed;
        const char *size;
        const char *gop;
    } cases[] = {
        {"pal.avi", 25, 1, "PAL", "720x576", "15"},
        {"ntsc.avi", 30000, 1001, "NTSC", "720x480", "18"},
        {"film.avi", 24000, 1001, "NTSC", "720x480", "18"},
    };
    // TearDown empties the lists, so each case opens its own pair of clips: the wav, then a video
    // clip.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        open(clip_wav_pcm());  // no video: passed over
        open(make_clip(video_clip(c.name, c.rate_num, c.rate_den)));
        LogCapture log(AV_LOG_INFO);
        Command command({"-target", "dvd", "out.mpg"});
        const Outcome outcome = command.apply_output();
        ASSERT_FALSE(outcome.exited) << log.str();
        ASSERT_EQ(outcome.result, 0);
        // The wav has no video and is skipped. A rate of 25 gives PAL, 720x576 and g 15. Both
        // 30000/1001 and 24000/1001 give NTSC, 720x480 and g 18.
        EXPECT_EQ(log.str(), "Assuming " + std::string(c.assumed) + " for target.\n");
        EXPECT_EQ(list_text(command.options().frame_sizes, TEXT_VALUE), std::string("=") + c.size);
        EXPECT_EQ(dictionary_value(command.group().codec_options, "g"), c.gop);
    }
}

TEST_F(OpenedInputs, TargetWithoutAKnownRateEndsTheRun)
{
    open(make_clip(video_clip("odd-rate.avi", 15, 1)));
    // A stream without a time base must be passed over, not divided by.
    open(clip_avi_mpeg4());
    // input_files[1] is the mpeg4 avi. Its first stream gets a 0/1 time base.
    input_files[1]->context->streams[0]->time_base = AVRational{0, 1};
    LogCapture log(AV_LOG_FATAL);
    Command command({"-target", "vcd", "out.mpg"});
    const Outcome outcome = command.apply_output();
    EXPECT_TRUE(outcome.exited);
    // 15 fps matches no norm and the other stream is skipped, so no input gives a norm and the run
    // ends.
    EXPECT_TRUE(log.contains("Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n")) << log.str();
}
