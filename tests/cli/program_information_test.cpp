// What the three programs say about themselves: --help and --version from a
// shell without a display, and the manual pages, which must name every
// option the programs' --help names and no option the programs lack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert_program.h"
#include "engine_program.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

std::string program_path(const std::string &name)
{
    return std::string(QUORVANE_BIN_DIR) + "/" + name;
}

// Runs a program in folder as from a shell of a machine without a display.
ProgramRun run_without_display(const std::string &folder, const std::string &program,
                               const std::vector<std::string> &arguments)
{
    std::vector<std::string> words = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                      program_path(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program_in(folder, "/usr/bin/env", words);
}

std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// The version every program names: the word after the name on the first
// line of quorvane-convert --version.
std::string project_version()
{
    TemporaryFolder folder;
    const std::string line = first_line(run_without_display(folder.path(), "quorvane-convert", {"--version"}).out);
    return line.substr(line.find(' ') + 1);
}

// The options named in text: words starting with one or two dashes after a
// blank, a comma or a bracket, up to a stream specifier's colon.
std::set<std::string> options_named_in(const std::string &text)
{
    static const std::regex option(R"((?:^|[\s,\[(])(--?[A-Za-z?][A-Za-z0-9_-]*))");
    std::set<std::string> options;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator();
         ++match)
        options.insert((*match)[1]);
    return options;
}

// A manual page's troff source with its dashes and fonts as plain text.
std::string plain_troff(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The tag lines of the items (.TP and .TQ) in the page's OPTIONS section:
// the options the page describes.
std::string option_tags(const std::string &page)
{
    std::istringstream lines(page);
    std::string tags;
    bool in_options = false;
    bool tag_follows = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH"))
            in_options = line == ".SH OPTIONS";
        else if (in_options && tag_follows)
            tags += line + "\n";
        tag_follows = line == ".TP" || line == ".TQ";
    }
    return tags;
}

std::string joined(const std::set<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::set<std::string> missing_from(const std::set<std::string> &wanted, const std::set<std::string> &present)
{
    std::set<std::string> missing;
    for (const std::string &word : wanted)
        if (!present.contains(word))
            missing.insert(word);
    return missing;
}

const char *const program_names[] = {"quorvane", "quorvane-convert", "quorvane-engine"};

}  // namespace

TEST(ProgramInformation, HelpAndVersionAnswerOnStandardOutputWithoutADisplay)
{
    const std::string version = project_version();
    ASSERT_THAT(version, ::testing::MatchesRegex(R"([0-9]+\.[0-9]+(\.[0-9]+)?)"));
    struct Case {
        const char *program;
        std::vector<std::string> arguments;
        std::string first_line;
    } cases[] = {
        {"quorvane", {"--help"}, "usage: quorvane [options] [FILE]..."},
        {"quorvane", {"-h"}, "usage: quorvane [options] [FILE]..."},
        {"quorvane", {"--version"}, "quorvane " + version},
        // Files to list do not keep the answer from coming first.
        {"quorvane", {"clip.mp4", "--version"}, "quorvane " + version},
        {"quorvane-convert", {"--help"}, "usage: quorvane-convert [options] FILE|FOLDER..."},
        {"quorvane-convert", {"--version"}, "quorvane-convert " + version},
        {"quorvane-convert", {"-c", "Audio", "--version"}, "quorvane-convert " + version},
        {"quorvane-engine", {"--help"},
         "usage: quorvane-engine [options] [[infile options] -i infile]... {[outfile options] outfile}..."},
        {"quorvane-engine", {"--version"}, "quorvane-engine " + version},
        // The engine's own help stays the engine's.
        {"quorvane-engine", {"-h"}, "Hyper fast Audio and Video encoder"},
        {"quorvane-engine", {"--help", "encoder=aac"}, "Encoder aac [AAC (Advanced Audio Coding)]:"},
    };
    for (const Case &c : cases) {
        std::string words = c.program;
        for (const std::string &argument : c.arguments)
            words += " " + argument;
        SCOPED_TRACE(words);
        TemporaryFolder folder;
        const ProgramRun run = run_without_display(folder.path(), c.program, c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(first_line(run.out), c.first_line);
        EXPECT_EQ(run.err, "");
        if (c.first_line.starts_with(c.program + std::string(" "))) {
            EXPECT_THAT(run.out, HasSubstr("\nFFmpeg libraries: libavcodec "));
        }
        EXPECT_FALSE(fs::exists(folder.file("pm.log"))) << "the desktop program did not start";
    }
}

// The engine's -version installs its logging and prints nothing, as ever.
TEST(ProgramInformation, EngineDashVersionStaysTheEngines)
{
    TemporaryFolder folder;
    const ProgramRun run = run_without_display(folder.path(), "quorvane-engine", {"-version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
}

TEST(ManualPages, NameEveryOptionOfHelpAndNoOptionTheProgramLacks)
{
    const std::string version = project_version();
    TemporaryFolder folder;
    // Every option the engine knows, with those of its formats and codecs.
    const ProgramRun engine_options = run_without_display(folder.path(), "quorvane-engine", {"-h", "full"});
    ASSERT_EQ(engine_options.status, 0);
    for (const std::string program : program_names) {
        SCOPED_TRACE(program);
        const std::string page =
            plain_troff(file_text(std::string(QUORVANE_BUILD_DIR) + "/data/man/" + program + ".1"));
        ASSERT_FALSE(page.empty()) << "the page is built into build/data/man/";
        const ProgramRun help = run_without_display(folder.path(), program, {"--help"});
        ASSERT_EQ(help.status, 0);
        const std::set<std::string> help_options = options_named_in(help.out);
        ASSERT_THAT(help_options, ::testing::Contains("--version"));

        EXPECT_EQ(joined(missing_from(help_options, options_named_in(page))), "")
            << "options of --help that the page does not name";

        // The engine's page describes options beyond its --help: they must
        // be the engine's.
        std::set<std::string> known = help_options;
        if (program == "quorvane-engine") {
            const std::set<std::string> engine_known = options_named_in(engine_options.out);
            known.insert(engine_known.begin(), engine_known.end());
        }
        const std::set<std::string> described = options_named_in(option_tags(page));
        EXPECT_GE(described.size(), help_options.size() / 2) << "the OPTIONS section's items were found";
        EXPECT_EQ(joined(missing_from(described, known)), "") << "options the page describes that the program lacks";

        std::string title = program;
        std::transform(title.begin(), title.end(), title.begin(), ::toupper);
        EXPECT_THAT(page, StartsWith(".TH " + title + " 1 "));
        EXPECT_THAT(first_line(page), HasSubstr("\"Quorvane " + version + "\""));
    }
}

TEST(ManualPages, RenderWithoutWarningsAndShipGzipped)
{
    for (const std::string program : program_names) {
        SCOPED_TRACE(program);
        const std::string page = std::string(QUORVANE_BUILD_DIR) + "/data/man/" + program + ".1";
        // The check Debian's lintian makes of a page.
        const ProgramRun render = run_program_in(
            ".", "/bin/sh",
            {"-c", "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" + page + "'"});
        EXPECT_EQ(render.status, 0) << render.err << "(scripts/setup installs man-db)";
        EXPECT_EQ(render.err, "");
        EXPECT_GT(render.out.size(), 1000u);

        const ProgramRun unzipped = run_program_in(".", "/bin/sh", {"-c", "gzip -dc '" + page + ".gz'"});
        EXPECT_EQ(unzipped.status, 0) << unzipped.err;
        EXPECT_EQ(unzipped.out, file_text(page)) << "the installed page is the built one";
    }
}
