/*
 * Builds the ordered list of folders that profile files are searched in, and picks the folder that
 * holds a given file. profile_folders starts from the program's own folder and adds the installed
 * data folder, found relative to it. find_profile_file walks that list in order and falls back to
 * the first folder.
 */
#include "profiles/profile_folders.h"

#include "profiles/executable_folder.h"

#include <filesystem>
#include <system_error>

// Set by the build from the install layout; a build without it only looks
// beside the program.
#ifndef QUORVANE_INSTALLED_DATA_FOLDER
#define QUORVANE_INSTALLED_DATA_FOLDER ""
#endif

std::vector<std::string> profile_folders()
{
    const std::string program_folder = executable_folder();
    if (program_folder.empty())
        return {};
    std::vector<std::string> folders = {program_folder};
    const std::filesystem::path installed = QUORVANE_INSTALLED_DATA_FOLDER;
    if (!installed.empty())
        folders.push_back((std::filesystem::path(program_folder) / installed).lexically_normal().string());
    return folders;
}

std::string find_profile_file(const std::vector<std::string> &folders, const std::string &relative_path)
{
    if (folders.empty())
        return relative_path;
    for (const std::string &folder : folders) {
        std::string path = folder + "/" + relative_path;
        // With the error_code overload, a folder that cannot be read counts as not holding the
        // file instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return folders.front() + "/" + relative_path;
}
