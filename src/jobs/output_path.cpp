#include "jobs/output_path.h"

#include <sys/stat.h>

namespace {

// True when anything, a dangling link included, is at path. A path that
// cannot be looked up for another reason (too long, a folder not searchable)
// counts as free: it cannot be written either, so its conversion fails.
bool something_exists_at(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::string folder_prefix(const std::string &folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

}  // namespace

std::string output_base_name(const std::string &source_path)
{
    const size_t slash = source_path.rfind('/');
    const std::string file_name =
        slash == std::string::npos ? source_path : source_path.substr(slash + 1);
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return file_name;
    return file_name.substr(0, dot);
}

std::string first_output_path(const std::string &folder, const std::string &source_path,
                              const std::string &container)
{
    return folder_prefix(folder) + output_base_name(source_path) + '.' + container;
}

std::string make_output_path(const std::string &folder, const std::string &source_path,
                             const std::string &container)
{
    const std::string stem = folder_prefix(folder) + output_base_name(source_path);
    std::string path = first_output_path(folder, source_path, container);
    for (int number = 0; something_exists_at(path); ++number)
        path = stem + '_' + std::to_string(number) + '.' + container;
    return path;
}
