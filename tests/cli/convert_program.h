// Runs quorvane-convert (or any program) as a shell user would, keeping its
// standard output and standard error apart.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program did not exit
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string convert_program()
{
    return std::string(QUORVANE_BIN_DIR) + "/quorvane-convert";
}

inline std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts program with arguments in folder, standard input from /dev/null and
// its two output streams into files; in a process group of its own when
// own_group, as a shell starts a job. Returns the process id.
inline pid_t start_program(const std::string &folder, const std::string &program,
                           const std::vector<std::string> &arguments, const std::string &out_path,
                           const std::string &err_path, bool own_group = false)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (own_group)
        setpgid(0, 0);
    // As a shell starts a job in the foreground, even when this test was
    // started in the background with interrupts ignored.
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    if (chdir(folder.c_str()) != 0 || !freopen("/dev/null", "r", stdin) || !freopen(out_path.c_str(), "w", stdout) ||
        !freopen(err_path.c_str(), "w", stderr))
        _exit(127);
    std::vector<char *> words;
    words.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        words.push_back(const_cast<char *>(argument.c_str()));
    words.push_back(nullptr);
    execv(program.c_str(), words.data());
    _exit(127);
}

inline int wait_for_exit(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A new empty file of a name no other process has, in the system's temporary
// folder.
inline std::string new_capture_file(const char *stream_name)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("quorvane-") + stream_name + "-XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw std::runtime_error("cannot make a file in the temporary folder");
    close(descriptor);
    return pattern;
}

// Runs program to its end in folder. Its streams go into files of their own
// and are taken away afterwards: tests that run at the same time in one
// folder must not read each other's output.
inline ProgramRun run_program_in(const std::string &folder, const std::string &program,
                                 const std::vector<std::string> &arguments)
{
    const std::string out_path = new_capture_file("out");
    const std::string err_path = new_capture_file("err");
    ProgramRun run;
    run.status = wait_for_exit(start_program(folder, program, arguments, out_path, err_path));
    run.out = file_text(out_path);
    run.err = file_text(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

inline ProgramRun run_convert_in(const std::string &folder, const std::vector<std::string> &arguments)
{
    return run_program_in(folder, convert_program(), arguments);
}

// Waits until condition holds, up to timeout; returns whether it held.
inline bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The regular files directly in folder, by name.
inline std::vector<std::string> file_names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
