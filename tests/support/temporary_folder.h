// Folders for the files a test makes: a fresh folder of its own that goes
// with everything in it, and the working folder changed for a while.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A folder of its own under the system's temporary folder, removed with its
// contents when destroyed. Throws std::runtime_error when it cannot be made.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::string &path() const { return path_; }

    // The path of name in the folder; name may hold subfolders.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Writes contents into the file name, making its subfolders first, and
    // returns its path.
    std::string write(const std::string &name, const std::string &contents) const;

    // What the file name holds, "" when it cannot be read.
    std::string read(const std::string &name) const;

    // The lines of the file name, without their line ends.
    std::vector<std::string> lines(const std::string &name) const;

private:
    std::string path_;
};

// Every file below folder (not the folders), relative to it, in byte order.
std::vector<std::string> files_below(const std::string &folder);

// Makes a folder the working folder for its life, and puts the old one back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path &folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    std::filesystem::path previous_;
};
