/*
 * Works out the folder an output goes to from a batch's choices, and makes that folder exist
 * before anything is written into it.
 */
#include "jobs/output_choices.h"

#include <filesystem>
#include <system_error>

std::string output_folder_of(const std::string &source, const std::string &output_folder,
                             const std::string &sub_folder, const OutputChoices &choices)
{
    if (choices.beside_source) {
        const std::string folder = std::filesystem::path(source).parent_path().string();
        // A bare file name such as "clip.mp4" has an empty parent path, so "." keeps the output in
        // the current folder.
        return folder.empty() ? "." : folder;
    }
    if (sub_folder.empty())
        return output_folder;
    return (std::filesystem::path(output_folder) / sub_folder).string();
}

std::string make_output_folder(const std::string &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return "cannot create the folder " + folder + ": " + error.message();
    // The folder is checked after creating, so a file of that name is reported as in the way.
    if (!std::filesystem::is_directory(folder, error))
        return "cannot create the folder " + folder + ": a file of that name is in the way";
    return {};
}
