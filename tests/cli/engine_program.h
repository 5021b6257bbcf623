// Runs quorvane-engine as a shell user would, in a folder of its own.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temporary_folder.h"

struct Outcome {
    int status;          // the exit status, -1 when the program did not exit
    std::string output;  // standard output and error together
};

// Runs quorvane-engine with arguments (shell words) in folder, its standard
// input read from input_path.
inline Outcome run_engine_in(const std::string &folder, const std::string &arguments,
                             const std::string &input_path = "/dev/null")
{
    const std::string command = "cd '" + folder + "' && " + std::string(QUORVANE_BIN_DIR) +
                                "/quorvane-engine " + arguments + " 2>&1 <'" + input_path + "'";
    Outcome outcome{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    size_t read;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.output.append(buffer.data(), read);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The same in the test's working folder.
inline Outcome run_engine_program(const std::string &arguments)
{
    return run_engine_in(".", arguments);
}

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
