// What the fuzz targets share. Each target is one source defining
// LLVMFuzzerTestOneInput; the fuzz build links it with libFuzzer, every other
// build with the corpus replay, so that the kept inputs run as tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Ends the process with message when condition is false: libFuzzer keeps the
// input as a crash, the replay fails its test.
void fuzz_check(bool condition, const char *message);

// The input cut at its zero bytes into at most count parts; the last part
// keeps any zero bytes after the cuts. Missing parts are empty.
std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t count);

// A folder of the process's own under the temporary folder, made on first
// use and removed when the process ends.
const std::string &scratch_folder();

// Removes everything inside scratch_folder().
void empty_scratch_folder();

// Writes contents to path, making its parent folders; false when it cannot.
bool write_file(const std::string &path, const std::string &contents);
