// Whether the program finds a display, and what it does without one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/display_check.h"
#include "temporary_folder.h"

namespace {

// One row of the table: the three environment values handed to display_available and the answer it
// must give for them.
struct DisplayCase {
    DisplayEnvironment environment;
    bool available;
};

TEST(DisplayCheck, NeedsTheDisplayOfThePlatformsQtWouldTry)
{
    // Read across the rows, an empty platform passes when either DISPLAY or WAYLAND_DISPLAY is
    // set, an xcb platform needs DISPLAY, a wayland one needs WAYLAND_DISPLAY, and "wayland;xcb"
    // passes on either. Options after a colon leave the name as it was, so "xcb:nograb" still
    // needs DISPLAY, while offscreen and vnc pass with neither variable set.
    const DisplayCase cases[] = {
        {{"", "", ""}, false},
        {{"", ":0", ""}, true},
        {{"", "", "wayland-0"}, true},
        {{"xcb", "", "wayland-0"}, false},
        {{"xcb", ":1", ""}, true},
        {{"wayland", ":0", ""}, false},
        {{"wayland-egl", "", "wayland-1"}, true},
        {{"wayland;xcb", ":0", ""}, true},
        {{"wayland;xcb", "", ""}, false},
        {{"xcb:nograb", "", ""}, false},
        {{"offscreen", "", ""}, true},
        {{"vnc:size=800x600", "", ""}, true},
    };
    // EXPECT rather than ASSERT, so every failing row is reported, with its three values quoted so
    // that an empty one shows as "".
    for (const DisplayCase &c : cases)
        EXPECT_EQ(display_available(c.environment), c.available)
            << "platform \"" << c.environment.platform << "\" DISPLAY \"" << c.environment.display
            << "\" WAYLAND_DISPLAY \"" << c.environment.wayland_display << "\"";
}

TEST(DisplayCheck, PlatformArgumentOverridesTheEnvironment)
{
    // Writable arrays, because argv holds char pointers and string literals are const.
    char program[] = "quorvane", option[] = "-platform", name[] = "offscreen";
    char *argv[] = {program, option, name, nullptr};
    EXPECT_EQ(current_display_environment(3, argv).platform, "offscreen");
}

// The program itself, started without a display: one line naming the
// command-line front ends, a failure status, and no log.
TEST(DisplayCheck, ProgramWithoutADisplaySaysSoInOneLineAndFails)
{
    const std::string program = std::string(QUORVANE_BIN_DIR) + "/quorvane";
    ASSERT_TRUE(std::filesystem::exists(program));
    const TemporaryFolder scratch;
    const std::filesystem::path folder = scratch.path();
    // A fresh folder as working directory, so a pm.log the program wrote would be found there. env
    // -u removes both display variables and the platform choice, and 2>&1 joins error output to
    // what popen reads.
    const std::string command = "cd '" + folder.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program +
                                "' 2>&1";
    FILE *output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), output))
        text += buffer.data();
    // pclose gives the wait status of the shell, which exits with the status of the program, the
    // last command of the && chain.
    const int status = pclose(output);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The whole output must equal the message and one newline, so any other printed line fails
    // here.
    EXPECT_EQ(text, std::string(no_display_message) + "\n");
    EXPECT_NE(text.find("quorvane-engine"), std::string::npos);
    EXPECT_NE(text.find("quorvane-convert"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "pm.log"));
}

}  // namespace
