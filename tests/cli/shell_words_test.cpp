// Words quoted so that a POSIX shell reads them back unchanged.
#include "cli/shell_words.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

// The words a POSIX shell makes of line (popen runs /bin/sh).
std::vector<std::string> words_the_shell_reads(const std::string &line)
{
    // The shell splits and expands line as it would a command line, and printf puts each resulting
    // word on a line of its own; none of the test words holds a line feed, so splitting the output
    // at line feeds gives the words back.
    const std::string command = "for word in " + line + "; do printf '%s\\n' \"$word\"; done";
    std::vector<std::string> words;
    FILE *shell = popen(command.c_str(), "r");
    // A failed popen returns no words, which then fails the comparison.
    if (!shell)
        return words;
    std::string word;
    for (int c; (c = fgetc(shell)) != EOF;) {
        if (c == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(c);
        }
    }
    pclose(shell);
    return words;
}

// Words made only of the plain characters shown stay bare; anything else, the empty word and
// non-ASCII bytes included, goes inside single quotes, an inner quote being closed, escaped and
// reopened as in the it's case.
TEST(ShellWords, QuotesOnlyWordsTheShellWouldChange)
{
    const struct {
        const char *word;
        const char *quoted;
    } cases[] = {
        {"-vcodec", "-vcodec"},
        {"/music/a_b-c.1,2+3@4%5=6:7", "/music/a_b-c.1,2+3@4%5=6:7"},
        {"", "''"},
        {"two words", "'two words'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"*.mp3", "'*.mp3'"},
        {"~/x", "'~/x'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell_quoted(c.word), c.quoted) << c.word;
}

TEST(ShellWords, TheShellReadsTheLineBackAsTheWords)
{
    const std::vector<std::string> words = {
        "quorvane-engine", "-i", "/my music/it's \"live\".flac", "", "$(rm -rf x)", "`x`", "a;b|c&d",
        "tab\there", "back\\slash", "!bang", "*", "[ab]", "out.mp3"};
    // The words hold quotes, substitutions, separators, a tab, globs and an empty word; left
    // unquoted, the shell would run, expand or split them.
    EXPECT_THAT(words_the_shell_reads(shell_line(words)), ElementsAreArray(words));
}

}  // namespace
