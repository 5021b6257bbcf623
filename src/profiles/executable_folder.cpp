/*
 * Returns the folder of the path /proc/self/exe points to, or an empty string when the link cannot
 * be read.
 */
#include "profiles/executable_folder.h"

#include <filesystem>
#include <system_error>

std::string executable_folder()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path().string();
}
