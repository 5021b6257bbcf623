/*
 * Helpers shared by the fuzz targets: a check that prints its message and aborts so the input
 * counts as a failure, a splitter that cuts raw bytes at zeros into a fixed number of strings, and
 * a scratch folder made once per process that targets empty and write into between inputs.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temporary_folder.h"

void fuzz_check(bool condition, const char *message)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", message);
    std::abort();
}

std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t count)
{
    std::vector<std::string> parts(count);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        // A zero byte only cuts while a later part remains, so with count 2 the bytes "a\0b\0c"
        // give "a" and "b\0c".
        if (data[i] == 0 && part + 1 < count)
            ++part;
        else
            parts[part].push_back(static_cast<char>(data[i]));
    }
    return parts;
}

const std::string &scratch_folder()
{
    // Removed with its contents when static objects are destroyed at the end.
    static const TemporaryFolder folder;
    return folder.path();
}

void empty_scratch_folder()
{
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(scratch_folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

bool write_file(const std::string &path, const std::string &contents)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return static_cast<bool>(file);
}
