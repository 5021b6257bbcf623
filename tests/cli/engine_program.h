// Runs quorvane-engine as a shell user would, in a folder of its own.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A temporary folder, removed with everything in it.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-cli-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }
    std::string read(const std::string &name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> lines(const std::string &name) const
    {
        std::ifstream in(file(name));
        std::vector<std::string> list;
        for (std::string line; std::getline(in, line);)
            list.push_back(line);
        return list;
    }

private:
    std::string path_;
};

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
