// The desktop program ends the orderly way while a batch runs: its window
// closed, or a termination or interrupt signal sent to it. It stops the
// batch, writes its last log line and exits 0 at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/output_path.h"
#include "temporary_folder.h"
#include "test_media.h"

// Declared here so the child's environment can be built from this process's own variables.
extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The driven program, running in a folder of its own with its standard
// output on a pipe.
class DrivenProgram {
public:
    // Spawns quorvane_driven with files as its arguments and standard output on a pipe. When pipe2
    // or the spawn fails, pid_ stays -1 and started() reports false.
    DrivenProgram(const std::string &folder, const std::vector<std::string> &files,
                  const std::vector<std::string> &environment)
    {
        int out[2];
        // Both ends close on exec; the dup2 in the spawn gives the child a copy of the write end
        // without that flag, so the child keeps only its standard output.
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words = {std::string(QUORVANE_BIN_DIR) + "/quorvane_driven"};
        words.insert(words.end(), files.begin(), files.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The test's own variables are placed first, then the configuration folder, then the
        // inherited ones.
        std::vector<std::string> variables = environment;
        // Its remembered choices go to the test's folder, not the user's.
        variables.push_back("XDG_CONFIG_HOME=" + folder + "/config");
        for (char **variable = environ; *variable; ++variable) {
            // 16 is the length of "QT_QPA_PLATFORM=", so every inherited platform choice is
            // dropped and only offscreen, pushed next, remains, letting the window open without a
            // display.
            if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
                variables.push_back(*variable);
        }
        variables.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char *> envp;
        for (std::string &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child starts in the test folder, so its pm.log and its remembered choices land
        // there.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end, so a read sees end of file once the child's
        // output closes; output_ keeps the read end.
        close(out[1]);
        output_ = out[0];
    }

    // A child still running is killed and reaped, so a failed assertion leaves no program behind.
    ~DrivenProgram()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for a line of standard output; false when it does not come.
    bool wait_for_line(const std::string &line, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            // Searching everything read so far lets a line that came in an earlier read be found
            // again, which the last check of the test relies on.
            const size_t found = lines_.find(line + "\n");
            if (found != std::string::npos)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms)
                return false;
            pollfd watched{output_, POLLIN, 0};
            // poll gives 0 on timeout and a negative value on error; both end the wait with false,
            // as does a read of 0 bytes once the child closed its output.
            if (poll(&watched, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[256];
            const ssize_t got = read(output_, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            lines_.append(buffer, static_cast<size_t>(got));
        }
    }

    // Waits for the program to exit; its exit status, or -1 when it did not
    // exit within timeout or ended by a signal.
    int wait_for_exit(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            int status = 0;
            // WNOHANG polling every 5 ms instead of a blocking wait keeps the timeout; exited_
            // stops the destructor from killing a pid already reaped.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string lines_;
};

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string long_wav_clip()
{
    AudioRecipe tone;
    tone.encoder = "pcm_s16le";
    // 30 seconds of 16-bit PCM, long enough to still be converting when the test ends the program.
    return make_clip({.file_name = "long-tone.wav", .duration = 30.0, .streams = {tone}});
}

TEST(ProgramEnd, StopsTheBatchAndExitsAtOnceWhenClosedOrSignalled)
{
    struct Way {
        const char *name;
        int signal;  // 0: the program clicks its close button
    };
    const Way ways[] = {{"termination signal", SIGTERM}, {"interrupt signal", SIGINT},
                        {"close button", 0}};
    // Both clips are made once, before the loop; each way then gets a fresh folder and a fresh
    // program.
    const std::string converting = long_wav_clip();
    const std::string waiting = clip_wav_pcm();
    for (const Way &way : ways) {
        TemporaryFolder folder;
        const std::string output = folder.path() + "/out";
        fs::create_directory(output);
        DrivenProgram program(folder.path(), {converting, waiting},
                              {"QUORVANE_DRIVEN_OUTPUT=" + output,
                               std::string("QUORVANE_DRIVEN_CLOSE=") + (way.signal ? "0" : "1")});
        ASSERT_TRUE(program.started()) << way.name;
        ASSERT_TRUE(program.wait_for_line("converting", 60s)) << way.name;

        if (way.signal)
            kill(program.pid(), way.signal);
        else
            ASSERT_TRUE(program.wait_for_line("asked", 10s)) << way.name << ": closing did not ask";
        // Timing starts after the signal or after "asked", so the 2-second limit measures the
        // shutdown alone.
        const auto asked = Clock::now();
        EXPECT_EQ(program.wait_for_exit(10s), 0) << way.name;
        EXPECT_LT(Clock::now() - asked, 2s) << way.name;

        EXPECT_EQ(read_file(folder.path() + "/pm.log"), "Start the program...\nExit the program...\n")
            << way.name;
        // The waiting clip comes second and the driven program converts one file at a time, so its
        // MP3 exists only if the batch went on after the end.
        EXPECT_FALSE(fs::exists(output + "/" + output_base_name(waiting) + ".mp3"))
            << way.name << ": the batch went on after the end";
        if (way.signal) {
            // With a zero timeout only lines already read are checked, and "asked" would have
            // arrived before the program exited.
            EXPECT_FALSE(program.wait_for_line("asked", 0ms)) << way.name << ": a signal asked before quitting";
        }
    }
}

}  // namespace
