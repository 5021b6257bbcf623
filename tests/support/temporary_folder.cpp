/*
 * Gives a test a folder of its own that mkdtemp makes under the system's temporary folder, with
 * files reached by joining names to its path, and deletes the whole tree when destroyed.
 * WorkingFolder switches the process's working folder for its life. files_below lists a tree's
 * files in a fixed order so that tests can compare them with expected lists.
 */
#include "temporary_folder.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp swaps the six X's for unique characters in place, so the pattern must be a writable,
    // terminated buffer; data() of a non-const string gives one.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder: " +
                                 std::error_code(errno, std::generic_category()).message());
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::write(const std::string &name, const std::string &contents) const
{
    const std::filesystem::path path = file(name);
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
}

std::string TemporaryFolder::read(const std::string &name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> TemporaryFolder::lines(const std::string &name) const
{
    std::ifstream in(file(name));
    std::vector<std::string> list;
    for (std::string line; std::getline(in, line);)
        list.push_back(line);
    return list;
}

WorkingFolder::WorkingFolder(const std::filesystem::path &folder) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder()
{
    std::error_code ignored;
    // The old folder may be gone by now; the error is dropped so the destructor cannot throw.
    std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> files_below(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            names.push_back(entry.path().lexically_relative(folder).string());
    }
    // recursive_directory_iterator yields no set order, so sorting is what makes the list
    // comparable; lexically_relative turns folder/sub/a.txt into sub/a.txt.
    std::sort(names.begin(), names.end());
    return names;
}
