// Which arguments make the desktop program answer --help or --version
// instead of starting; the answers themselves are run from a shell in the
// command-line tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line_info.h"

namespace {

InformationRequest request_of(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return information_request(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLineInfo, FirstOfHelpAndVersionAnywhereWins)
{
    const struct Case {
        std::vector<std::string> words;
        InformationRequest request;
    } cases[] = {
        {{"quorvane"}, InformationRequest::none},
        {{"quorvane", "/music/a.flac", "/video/b.mp4"}, InformationRequest::none},
        {{"quorvane", "-platform", "offscreen"}, InformationRequest::none},
        {{"quorvane", "--help"}, InformationRequest::help},
        {{"quorvane", "-h"}, InformationRequest::help},
        {{"quorvane", "--version"}, InformationRequest::version},
        {{"quorvane", "a.flac", "--version"}, InformationRequest::version},
        {{"quorvane", "--version", "--help"}, InformationRequest::version},
        {{"quorvane", "-platform", "xcb", "--help", "--version"}, InformationRequest::help},
        // Words that only look alike are files.
        {{"quorvane", "--helpful.mp4", "-version", "./--help"}, InformationRequest::none},
        // The program's own name is no argument.
        {{"--help"}, InformationRequest::none},
    };
    for (const Case &c : cases) {
        std::string words;
        for (const std::string &word : c.words)
            words += " " + word;
        EXPECT_EQ(request_of(c.words), c.request) << words;
    }
}

}  // namespace
