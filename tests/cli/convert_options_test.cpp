// quorvane-convert's command line read into its options, or refused with
// the one line the program prints.
#include "cli/convert_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The words after the program's name, parsed as main parses its argv.
ParsedOptions parse(std::vector<std::string> words)
{
    // The parser expects argv[0] to be the program's name, as main receives it, so the name is put
    // in front of the words.
    words.insert(words.begin(), "quorvane-convert");
    std::vector<char *> argv;
    // The pointers point into words, which outlives the call, so the parser may read and even
    // permute them.
    for (std::string &word : words)
        argv.push_back(word.data());
    // argv[argc] is null in a real main; the copy keeps that rule, and the count below leaves the
    // null out.
    argv.push_back(nullptr);
    return parse_convert_options(static_cast<int>(words.size()), argv.data());
}

TEST(ConvertOptions, ReadsEveryOptionInShortAndLongForm)
{
    const ParsedOptions brief = parse({"-c", "Audio", "-f", "mp3", "-p", "2", "-o", "/out", "-j", "3", "a.wav", "b.wav"});
    ASSERT_EQ(brief.error, "");
    const ParsedOptions spelt = parse({"--category=Audio", "--format", "mp3", "--preset=2", "--output-dir=/out",
                                       "--jobs", "3", "a.wav", "b.wav"});
    ASSERT_EQ(spelt.error, "");
    // Both spellings must produce the same options, checked field by field for each.
    for (const ConvertOptions &options : {brief.options, spelt.options}) {
        EXPECT_EQ(options.action, ConvertAction::convert);
        EXPECT_EQ(options.category, "Audio");
        EXPECT_EQ(options.format, "mp3");
        EXPECT_EQ(options.preset, "2");
        EXPECT_EQ(options.output_folder, "/out");
        EXPECT_EQ(options.jobs, 3);
        EXPECT_THAT(options.files, ElementsAre("a.wav", "b.wav"));
    }
}

TEST(ConvertOptions, ReadsWhereOutputsGoAndWhatATakenNameDoes)
{
    // By default outputs go to the output folder, and a taken name gets a number added instead of
    // being skipped.
    const ParsedOptions plain = parse({"a.wav"});
    EXPECT_FALSE(plain.options.choices.beside_source);
    EXPECT_EQ(plain.options.choices.taken_name, TakenName::add_number);
    const ParsedOptions chosen = parse({"--beside-source", "--skip-existing", "Album"});
    ASSERT_EQ(chosen.error, "");
    EXPECT_TRUE(chosen.options.choices.beside_source);
    EXPECT_EQ(chosen.options.choices.taken_name, TakenName::skip);
    EXPECT_THAT(chosen.options.files, ElementsAre("Album"));
}

TEST(ConvertOptions, DefaultsToTheFirstVideoFormatInTheWorkingFolderAndAutomaticJobs)
{
    // A lone file takes every default; an empty format and preset leave the choice to
    // choose_format and choose_preset, which pick the first one for an empty name.
    const ParsedOptions parsed = parse({"clip.avi"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, ConvertAction::convert);
    EXPECT_EQ(parsed.options.category, "Video");
    EXPECT_EQ(parsed.options.format, "");
    EXPECT_EQ(parsed.options.preset, "");
    EXPECT_EQ(parsed.options.output_folder, ".");
    EXPECT_EQ(parsed.options.jobs, automatic_jobs);
    EXPECT_THAT(parsed.options.files, ElementsAre("clip.avi"));
    // The last -j counts, so "auto" after "4" gives automatic_jobs.
    EXPECT_EQ(parse({"-j", "4", "-j", "auto", "clip.avi"}).options.jobs, automatic_jobs);
    EXPECT_TRUE(parsed.options.keep_date);
}

// The date is kept unless asked otherwise; the last word counts.
TEST(ConvertOptions, KeepsTheSourcesDateUnlessToldNotTo)
{
    // Each case lists the words and the keep_date they must yield, including words given after the
    // file.
    struct Case {
        std::vector<std::string> words;
        bool keep_date;
    } cases[] = {
        {{"--keep-date", "a.wav"}, true},
        {{"--no-keep-date", "a.wav"}, false},
        {{"--no-keep-date", "--keep-date", "a.wav"}, true},
        {{"--keep-date", "a.wav", "--no-keep-date"}, false},
    };
    for (const Case &c : cases) {
        const ParsedOptions parsed = parse(c.words);
        ASSERT_EQ(parsed.error, "") << testing::PrintToString(c.words);
        EXPECT_EQ(parsed.options.keep_date, c.keep_date) << testing::PrintToString(c.words);
    }
}

TEST(ConvertOptions, FilesMayStandAmongTheOptionsAndAfterADoubleDash)
{
    // Options after a file still count; after "--" every word is a file, so "-c.wav" is not read
    // as the -c option.
    const ParsedOptions parsed = parse({"a.wav", "-c", "Audio", "b.wav", "--", "-c.wav"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.category, "Audio");
    EXPECT_THAT(parsed.options.files, ElementsAre("a.wav", "b.wav", "-c.wav"));
}

TEST(ConvertOptions, ListingsAndHelpNeedNoFiles)
{
    // listed_format holds the word after --list-presets, whether given as the next word or after
    // "="; the other actions leave it empty.
    const struct {
        std::vector<std::string> words;
        ConvertAction action;
        const char *listed_format;
    } cases[] = {
        {{"--list-formats"}, ConvertAction::list_formats, ""},
        {{"-c", "Audio", "--list-presets", "mp3"}, ConvertAction::list_presets, "mp3"},
        {{"--list-presets=iphone"}, ConvertAction::list_presets, "iphone"},
        {{"--help"}, ConvertAction::help, ""},
        // Help wins over whatever follows it, even words it would refuse.
        {{"-h", "--frobnicate", "-j", "0"}, ConvertAction::help, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const ParsedOptions parsed = parse(c.words);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.action, c.action);
        EXPECT_EQ(parsed.options.listed_format, c.listed_format);
        EXPECT_THAT(parsed.options.files, IsEmpty());
    }
    // Unlike the listings, --print-command still needs files; with none it is refused, as the next
    // test shows.
    const ParsedOptions printing = parse({"--print-command", "a.wav"});
    EXPECT_EQ(printing.error, "");
    EXPECT_EQ(printing.options.action, ConvertAction::print_command);
}

TEST(ConvertOptions, RefusesWordsThatMakeNoSenseInOneLine)
{
    // Each error is the single line the program prints: --jobs accepts only 1 to 64 or the exact
    // word "auto", so "Auto", "" and "2x" are refused; a missing value names the option as it was
    // typed.
    const struct {
        std::vector<std::string> words;
        const char *error;
    } cases[] = {
        {{"-j", "0", "a.wav"}, "--jobs takes auto or a whole number from 1 to 64, not \"0\""},
        {{"-j", "65", "a.wav"}, "--jobs takes auto or a whole number from 1 to 64, not \"65\""},
        {{"--jobs=2x", "a.wav"}, "--jobs takes auto or a whole number from 1 to 64, not \"2x\""},
        {{"-j", "", "a.wav"}, "--jobs takes auto or a whole number from 1 to 64, not \"\""},
        {{"-j", "Auto", "a.wav"}, "--jobs takes auto or a whole number from 1 to 64, not \"Auto\""},
        {{"a.wav", "--jobs"}, "option --jobs needs a value"},
        {{"a.wav", "-o"}, "option -o needs a value"},
        {{"--frobnicate=1", "a.wav"}, "unknown option --frobnicate (see --help)"},
        {{"-x", "a.wav"}, "unknown option -x (see --help)"},
        {{"--print-command"}, "no files to convert (see --help)"},
        {{"-c", "Audio"}, "no files to convert (see --help)"},
        {{"-o", "/out", "--beside-source", "a.wav"}, "--output-dir and --beside-source exclude each other"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(parse(c.words).error, c.error);
    }
}

// getopt keeps its place in globals: each parse starts afresh.
TEST(ConvertOptions, ParsesAgainFromTheStart)
{
    // The first parse moves getopt's position; the second must still read from its first word, and
    // its category must return to the default Video instead of keeping Audio.
    ASSERT_EQ(parse({"-c", "Audio", "a.wav"}).error, "");
    const ParsedOptions again = parse({"-f", "mkv", "b.avi"});
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(again.options.category, "Video");
    EXPECT_EQ(again.options.format, "mkv");
    EXPECT_THAT(again.options.files, ElementsAre("b.avi"));
}

}  // namespace
