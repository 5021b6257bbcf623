/*
 * Exercises the engine's option layer. The tests cover the option definition table,
 * split_arguments (which sorts an argument vector into a global group and input and output file
 * groups), and apply_option_group (which turns one group into a FileOptions). They also cover
 * number and time parsing, log-level words, report files and the zero-filling table growth helper.
 * Split and AppliedOptions own what those calls allocate, so each test frees it when it ends. A
 * fatal error reaches the test as a thrown EngineExit carrying the exit status. Tests that touch
 * process-wide state put it back: print_stats, log flags and level, the working directory and
 * FFREPORT.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "text_shape.h"
#include <sstream>
#include <unistd.h>

#include "arguments.h"
#include "engine/ffmpeg_opt.h"
#include "log_capture.h"

namespace {

// Splits a vector and keeps the split until the test ends.
class Split {
public:
    // The constructor body runs only after every member, arguments_ included, is built, so argc()
    // and argv() are ready when split_arguments reads them.
    explicit Split(std::initializer_list<const char *> words) : arguments_(words)
    {
        // The split's lists are indexed by INPUT_GROUP and OUTPUT_GROUP, which is how inputs() and
        // outputs() reach them.
        result = split_arguments(arguments_.argc(), arguments_.argv(), engine_options,
                                 file_group_kinds, 2, &split);
    }
    // release_split runs whatever result was, because a failed split can still have filled part of
    // split.
    ~Split() { release_split(&split); }
    // Copying is deleted because two copies would release the same split twice.
    Split(const Split &) = delete;
    Split &operator=(const Split &) = delete;

    OptionGroupList &outputs() { return split.lists[OUTPUT_GROUP]; }
    OptionGroupList &inputs() { return split.lists[INPUT_GROUP]; }

    // Starts zeroed, so a test that reads it after a failed split sees empty lists, not garbage.
    ArgumentSplit split{};
    // 0, or the negative error of split_arguments, such as AVERROR_OPTION_NOT_FOUND or
    // AVERROR(EINVAL) in the cases below.
    int result;

private:
    // Kept for the life of the split, since the tests read the split long after the constructor
    // returns.
    Arguments arguments_;
};

// FileOptions filled from one group, released at the end of the test.
struct AppliedOptions {
    // When the constructor throws, the object never finishes construction and its destructor never
    // runs. The options are therefore released inside the catch before the EngineExit is rethrown
    // to the test.
    explicit AppliedOptions(OptionGroup *group)
    {
        init_file_options(&options);
        // The group is recorded before applying, so every FileOptions filled here knows which
        // group it came from.
        options.group = group;
        try {
            // 0 on success, or a negative error. Fatal errors do not return here; they throw
            // EngineExit.
            result = apply_option_group(&options, group);
        } catch (const EngineExit &) {
            release_file_options(&options);
            throw;
        }
    }
    ~AppliedOptions() { release_file_options(&options); }
    FileOptions options;
    int result;
};

// Gives "" both for a missing key and for an empty value, which is enough here because every
// checked key has a non-empty value.
std::string dictionary_value(AVDictionary *dictionary, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(dictionary, key, nullptr, 0);
    return entry ? entry->value : "";
}

}  // namespace

// The 174 pins the table's size. The loop walks the table up to the entry whose name is null. Each
// per-file option must say whether it serves inputs, outputs or both. Each option needs help text,
// and each has exactly one place to store its value.
TEST(OptionTable, HasEveryOptionAndKeepsThePerFileRule)
{
    EXPECT_EQ(engine_option_count, 174);
    for (const OptionDefinition *definition = engine_options; definition->name; ++definition) {
        if (definition->flags & PER_FILE_FLAGS) {
            EXPECT_TRUE(definition->flags & (FOR_INPUT | FOR_OUTPUT)) << definition->name;
        }
        EXPECT_NE(definition->help, nullptr) << definition->name;
        // Counts the places a value may go: a variable, a handler, or a FileOptions or per-stream
        // field. An entry with both a variable and a handler would count 2 and fail.
        const int targets = (definition->variable != nullptr) + (definition->handler != nullptr) +
                            ((definition->flags & (IN_FILE_OPTIONS | PER_STREAM)) != 0);
        EXPECT_EQ(targets, 1) << definition->name;
    }
    // A lookup with a stream specifier such as "c:v:0" finds the bare "c" entry. An unknown name
    // yields the table's end entry, whose name is null, rather than a null pointer.
    EXPECT_EQ(find_option_definition(engine_options, "autorotate")->flags,
              HAS_ARGUMENT | IS_BOOLEAN | IS_EXPERT | PER_STREAM | FOR_INPUT);
    EXPECT_TRUE(find_option_definition(engine_options, "dn")->flags & FOR_VIDEO);
    EXPECT_STREQ(find_option_definition(engine_options, "c:v:0")->name, "c");
    EXPECT_EQ(find_option_definition(engine_options, "nosuch")->name, nullptr);
}

// Options attach to the file name that follows them. "-i a.mp4" makes an input group with no
// entries. "-c:v libx264" lands in out.mp4's group, keyed with its specifier "c:v".
TEST(SplitArguments, GroupsOptionsByTheFileTheyPrecede)
{
    Split split({"-i", "a.mp4", "-c:v", "libx264", "out.mp4"});
    ASSERT_EQ(split.result, 0);
    ASSERT_EQ(split.inputs().group_count, 1);
    EXPECT_STREQ(split.inputs().groups[0].argument, "a.mp4");
    EXPECT_EQ(split.inputs().groups[0].entry_count, 0);
    ASSERT_EQ(split.outputs().group_count, 1);
    OptionGroup &output = split.outputs().groups[0];
    EXPECT_STREQ(output.argument, "out.mp4");
    ASSERT_EQ(output.entry_count, 1);
    EXPECT_STREQ(output.entries[0].key, "c:v");
    EXPECT_STREQ(output.entries[0].argument, "libx264");
}

// Global options are gathered wherever they stand, even after the last file. "-nostats" is stored
// as the "stats" definition with the argument "0", the no-prefixed form of a boolean.
TEST(SplitArguments, GlobalOptionsLandInTheGlobalGroupWherever_They_Stand)
{
    Split split({"-i", "a.mp4", "one.mp4", "-y", "two.mp4", "-nostats"});
    ASSERT_EQ(split.result, 0);
    ASSERT_EQ(split.split.global_group.entry_count, 2);
    EXPECT_STREQ(split.split.global_group.entries[0].definition->name, "y");
    EXPECT_STREQ(split.split.global_group.entries[1].definition->name, "stats");
    EXPECT_STREQ(split.split.global_group.entries[1].argument, "0");
    EXPECT_EQ(split.outputs().group_count, 2);
}

// "-c:v copy -an" follow the last output, so no file takes them. The output keeps zero entries,
// and only the warning records them.
TEST(SplitArguments, TrailingPerFileOptionsAreDroppedWithAWarning)
{
    LogCapture log(AV_LOG_WARNING);
    Split split({"-i", "a.mp4", "out.mp4", "-c:v", "copy", "-an"});
    ASSERT_EQ(split.result, 0);
    EXPECT_EQ(split.outputs().groups[0].entry_count, 0);
    EXPECT_TRUE(log.contains("Trailing option(s) found in the command: may be ignored.\n"));
}

TEST(SplitArguments, ReportsUnknownAndIncompleteOptions)
{
    struct Case {
        std::initializer_list<const char *> words;
        int error;
        const char *message;
    } cases[] = {
        {{"-nofoo", "x", "out.mp4"}, AVERROR_OPTION_NOT_FOUND, "Unrecognized option 'nofoo'.\n"},
        {{"out.mp4", "-crf"}, AVERROR_OPTION_NOT_FOUND, "Unrecognized option 'crf'.\n"},
        {{"-i"}, AVERROR(EINVAL), "Missing argument for option 'i'.\n"},
        {{"-map"}, AVERROR(EINVAL), "Missing argument for option 'map'.\n"},
    };
    // Each case builds its own LogCapture, so its expected message cannot be matched by text left
    // over from an earlier case.
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_ERROR);
        Split split(c.words);
        EXPECT_EQ(split.result, c.error) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.str();
    }
}

// -crf, -movflags and -sws_flags are not in the engine table. They go to the following file's
// codec, format and scaler dictionaries. The scaler flags keep "bicubic" because "fast" is refused
// with a warning, and the input group gets no codec options at all.
TEST(SplitArguments, RoutesLibraryOptionsToTheFollowingFile)
{
    LogCapture log(AV_LOG_WARNING);
    Split split({"-i", "a.mp4", "-crf", "20", "-movflags", "+faststart", "-sws_flags", "fast",
                 "out.mp4"});
    ASSERT_EQ(split.result, 0);
    OptionGroup &output = split.outputs().groups[0];
    EXPECT_EQ(dictionary_value(output.codec_options, "crf"), "20");
    EXPECT_EQ(dictionary_value(output.format_options, "movflags"), "+faststart");
    EXPECT_EQ(dictionary_value(output.scaler_options, "flags"), "bicubic");
    EXPECT_EQ(split.inputs().groups[0].codec_options, nullptr);
    EXPECT_TRUE(log.contains("Ignoring sws_flags fast, due to disabled swscale\n"));
}

// "--" makes "-odd-name.mp4" a file name even though it starts with a dash, so the split reports
// one output group and no unknown option.
TEST(SplitArguments, DoubleDashMakesTheNextArgumentAFileName)
{
    Split split({"-i", "a.mp4", "--", "-odd-name.mp4"});
    ASSERT_EQ(split.result, 0);
    ASSERT_EQ(split.outputs().group_count, 1);
    EXPECT_STREQ(split.outputs().groups[0].argument, "-odd-name.mp4");
}

// Times and numbers are converted as they are stored. "1:30" is 90 s, stored as 90000000 µs.
// "44.1k" is 44100, kept with the empty specifier. "-t 2.5" gives 2500000. The output never set
// -ss, so its seek_time stays AV_NOPTS_VALUE, and mux_max_delay keeps its default of 0.7.
TEST(ApplyOptionGroup, StoresTimesNumbersAndPerStreamValues)
{
    Split split({"-ss", "1:30", "-an", "-i", "a.mp4", "-ar", "44.1k", "-t", "2.5", "-c:a:0", "aac",
                 "out.mp4"});
    ASSERT_EQ(split.result, 0);
    AppliedOptions input(&split.inputs().groups[0]);
    ASSERT_EQ(input.result, 0);
    EXPECT_EQ(input.options.seek_time, 90000000);
    EXPECT_EQ(input.options.audio_disabled, 1);

    AppliedOptions output(&split.outputs().groups[0]);
    ASSERT_EQ(output.result, 0);
    ASSERT_EQ(output.options.sample_rates.count, 1);
    EXPECT_EQ(output.options.sample_rates.items[0].value.int_value, 44100);
    EXPECT_STREQ(output.options.sample_rates.items[0].specifier, "");
    EXPECT_EQ(output.options.duration, 2500000);
    ASSERT_EQ(output.options.codec_names.count, 1);
    EXPECT_STREQ(output.options.codec_names.items[0].specifier, "a:0");
    EXPECT_STREQ(output.options.codec_names.items[0].value.text, "aac");
    EXPECT_EQ(output.options.seek_time, AV_NOPTS_VALUE);
    EXPECT_EQ(output.options.mux_max_delay, 0.7f);
}

// -sseof serves inputs only. Applied to an output group, it returns AVERROR(EINVAL) and names the
// url, rather than ending the run.
TEST(ApplyOptionGroup, RefusesInputOptionsOnOutputs)
{
    LogCapture log(AV_LOG_ERROR);
    Split split({"-i", "a.mp4", "-sseof", "-1", "out.mp4"});
    ASSERT_EQ(split.result, 0);
    AppliedOptions output(&split.outputs().groups[0]);
    EXPECT_EQ(output.result, AVERROR(EINVAL));
    EXPECT_TRUE(log.contains("Option sseof (set the start time offset relative to EOF) cannot be "
                             "applied to output url out.mp4 -- you are trying to apply an input "
                             "option to an output file or vice versa."));
}

// Each argument splits cleanly, and the failure comes only when apply_option_group parses the
// value. 3000000000 is above the int limit 2147483647. For -streamid, 1024 is above the highest
// index 1023, and "5" lacks the index:value colon.
TEST(ApplyOptionGroup, BadNumbersAndTimesEndTheRun)
{
    struct Case {
        std::initializer_list<const char *> words;
        const char *message;
    } cases[] = {
        {{"-frames:v", "1.5", "out.mp4"}, "Expected int64 for frames:v but found 1.5\n"},
        {{"-ar", "44x", "out.mp4"}, "Expected number for ar but found: 44x\n"},
        {{"-ac", "3000000000", "out.mp4"},
         "The value for ac was 3000000000 which is not within -2147483648.000000 - 2147483647.000000\n"},
        {{"-t", "soon", "out.mp4"}, "Invalid duration specification for t: soon\n"},
        {{"-streamid", "1024:5", "out.mp4"},
         "The value for streamid was 1024 which is not within 0.000000 - 1023.000000\n"},
        {{"-streamid", "5", "out.mp4"},
         "Invalid value '5' for option 'streamid', required syntax is 'index:value'\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_FATAL);
        Split split(c.words);
        ASSERT_EQ(split.result, 0);
        try {
            // If the constructor returns normally, no fatal exit happened and the case fails. The
            // object then goes out of scope at the end of the try block and releases its options.
            AppliedOptions output(&split.outputs().groups[0]);
            ADD_FAILURE() << "no fatal exit for " << c.message;
        } catch (const EngineExit &exit) {
            EXPECT_EQ(exit.status, 1);
        }
        // Compared whole, so a case must log exactly one fatal line and nothing else.
        EXPECT_EQ(log.str(), c.message);
    }
}

// Suffixes scale before the kind check. "2G" is 2×10^9 and "1Ki" is 1024. "1.5" passes as a double
// but ends the run when an int is required.
TEST(ParseNumber, ChecksIntegralityByKind)
{
    EXPECT_EQ(parse_number_or_exit("k", "2G", IS_INT64, 0, 1e12), 2e9);
    EXPECT_EQ(parse_number_or_exit("k", "1Ki", IS_INT, 0, 1e6), 1024);
    EXPECT_EQ(parse_number_or_exit("k", "1.5", IS_DOUBLE, 0, 2), 1.5);
    LogCapture log(AV_LOG_FATAL);
    EXPECT_THROW(parse_number_or_exit("k", "1.5", IS_INT, 0, 2), EngineExit);
    EXPECT_EQ(log.str(), "Expected int for k but found 1.5\n");
}

TEST(SetOptionByName, HandlesBooleansAndUnknownKeys)
{
    // set_option_by_name changes the real print_stats, so its value is saved here and written back
    // before the error cases run.
    const int saved = print_stats;
    EXPECT_EQ(set_option_by_name(nullptr, "nostats", nullptr, engine_options), 0);
    EXPECT_EQ(print_stats, 0);
    EXPECT_EQ(set_option_by_name(nullptr, "stats", nullptr, engine_options), 0);
    EXPECT_EQ(print_stats, 1);
    print_stats = saved;

    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(set_option_by_name(nullptr, "nosuch", "1", engine_options), AVERROR(EINVAL));
    EXPECT_EQ(set_option_by_name(nullptr, "vsync", nullptr, engine_options), AVERROR(EINVAL));
    EXPECT_EQ(log.str(), "Unrecognized option 'nosuch'\nMissing argument for option 'vsync'\n");
}

// Each case gives the flag words before the level. From SKIP_REPEATED, "+level+warning" adds
// PRINT_LEVEL. A bare "repeat" clears SKIP_REPEATED, while "-repeat" sets it. "-level" clears
// PRINT_LEVEL and, with no level word, leaves the level at the AV_LOG_ERROR set before the call.
// "20" is taken as a number.
TEST(LogLevel, ReadsFlagWordsThenALevel)
{
    struct Case {
        int flags_before;
        const char *argument;
        int flags_after;
        int level_after;
    } cases[] = {
        {AV_LOG_SKIP_REPEATED, "+level+warning", AV_LOG_SKIP_REPEATED | AV_LOG_PRINT_LEVEL, AV_LOG_WARNING},
        {AV_LOG_SKIP_REPEATED, "repeat+info", 0, AV_LOG_INFO},
        {0, "-repeat+level+debug", AV_LOG_SKIP_REPEATED | AV_LOG_PRINT_LEVEL, AV_LOG_DEBUG},
        {AV_LOG_PRINT_LEVEL, "verbose", AV_LOG_PRINT_LEVEL, AV_LOG_VERBOSE},
        {AV_LOG_PRINT_LEVEL, "-level", 0, AV_LOG_ERROR},
        {0, "20", 0, 20},
    };
    const int saved_flags = av_log_get_flags();
    const int saved_level = av_log_get_level();
    // Every case starts from its own flags and from AV_LOG_ERROR, so no case inherits the state
    // the previous one set.
    for (const Case &c : cases) {
        av_log_set_flags(c.flags_before);
        av_log_set_level(AV_LOG_ERROR);
        set_log_level(nullptr, "loglevel", c.argument);
        EXPECT_EQ(av_log_get_flags(), c.flags_after) << c.argument;
        EXPECT_EQ(av_log_get_level(), c.level_after) << c.argument;
    }
    // The process-wide flags and level are put back for the tests that follow.
    av_log_set_flags(saved_flags);
    av_log_set_level(saved_level);
}

TEST(LogLevel, UnknownLevelListsTheWordsAndEndsTheRun)
{
    LogCapture log(AV_LOG_FATAL);
    EXPECT_THROW(set_log_level(nullptr, "loglevel", "99x"), EngineExit);
    av_log_set_level(AV_LOG_FATAL);
    EXPECT_EQ(log.str(),
              "Invalid loglevel \"99x\". Possible levels are numbers or:\n\"quiet\"\n\"panic\"\n"
              "\"fatal\"\n\"error\"\n\"warning\"\n\"info\"\n\"verbose\"\n\"debug\"\n\"trace\"\n");
}

TEST(Report, QuotesArgumentsAsAShellWouldNeed)
{
    EXPECT_EQ(report_quoted("out-1.mp4"), "out-1.mp4");
    EXPECT_EQ(report_quoted(""), "");
    EXPECT_EQ(report_quoted("my file.mp4"), "\"my file.mp4\"");
    EXPECT_EQ(report_quoted("a $b \"c\" `d` e\\f"), "\"a \\$b \\\"c\\\" \\`d\\` e\\\\f\"");
    EXPECT_EQ(report_quoted("tab\there\xc3\xa9"), "\"tab\\x09here\\xc3\\xa9\"");
}

// Each test runs inside a folder named after the process id, made the working directory, so report
// files land there. TearDown restores the old working directory before removing the folder.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvane-report-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        saved_level_ = av_log_get_level();
    }
    void TearDown() override
    {
        // The report is closed first, so no open file remains when remove_all deletes the folder.
        close_report();
        // FFREPORT is unset so later tests in the same process do not open a report by accident.
        unsetenv("FFREPORT");
        av_log_set_level(saved_level_);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    static std::string read(const std::filesystem::path &path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder_, previous_;
    int saved_level_ = 0;
};

// FFREPORT names both the file and its level. The report keeps the info line and drops the verbose
// one even though the console level is AV_LOG_QUIET, which shows the report filters by its own
// level. The argument containing a space appears quoted in the command line.
TEST_F(ReportFile, EnvironmentNamesTheFileAndItsLevel)
{
    setenv("FFREPORT", "file=x.log:level=32", 1);
    Arguments arguments({"-i", "my input.mp4", "out.mp4"});
    av_log_set_level(AV_LOG_QUIET);
    prescan_arguments(arguments.argc(), arguments.argv(), engine_options);
    av_log(nullptr, AV_LOG_INFO, "an info line\n");
    av_log(nullptr, AV_LOG_VERBOSE, "a verbose line\n");
    const std::string report = read("x.log");
    EXPECT_NE(report.find("Command line:\nstart -i \"my input.mp4\" out.mp4\n"), std::string::npos);
    EXPECT_NE(report.find("Report written to \"x.log\"\nLog level: 32\n"), std::string::npos);
    EXPECT_NE(report.find("an info line"), std::string::npos);
    EXPECT_EQ(report.find("a verbose line"), std::string::npos);
}

// %p and %t expand to the program name and to runs of digits, and %% becomes a single %. The
// folder must end up with exactly one file.
TEST_F(ReportFile, TemplateExpandsProgramTimeAndPercent)
{
    ASSERT_EQ(open_report("file=%p-%t%%.log"), 0);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(has_shape(names[0], "ffmpeg-########-######%.log")) << names[0];
}

// "level=high" is not a number, so open_report ends the run instead of returning an error.
TEST_F(ReportFile, BadLevelEndsTheRun)
{
    LogCapture log(AV_LOG_FATAL);
    EXPECT_THROW(open_report("level=high"), EngineExit);
    EXPECT_EQ(log.str(), "Invalid report file level\n");
}

// Growing a null table to 3 gives three zeroed ints. Asking for 1 when count is already 3 keeps
// both the count and table[2] == 7. With 1024-byte elements, a count of INT_MAX / 1024 is refused
// before any allocation.
TEST(GrowTable, GrowsZeroFilledAndNeverShrinks)
{
    int count = 0;
    int *table = grow_array<int>(nullptr, &count, 3);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(table[0] + table[1] + table[2], 0);
    table[2] = 7;
    table = grow_array(table, &count, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(table[2], 7);
    av_free(table);

    LogCapture log(AV_LOG_ERROR);
    EXPECT_THROW(grow_table(nullptr, 1024, &count, INT_MAX / 1024), EngineExit);
    EXPECT_EQ(log.str(), "Array too big.\n");
}
