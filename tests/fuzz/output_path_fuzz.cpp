// Output names and the Duration column over fuzzed paths and numbers. The
// input is a 64-bit duration, then the folder, the source path and the
// container name, cut at zero bytes.
//
// Promises kept: the duration text is empty exactly for an unknown or
// negative duration and otherwise reads back as its whole seconds; the base
// name is a piece of the source's file name; an output path is the folder,
// the base name and the container, and in a folder where the plain name and
// "_0" are taken it is "_1".
#include "fuzz_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "jobs/output_path.h"
#include "jobs/source_files.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

int64_t leading_number(const uint8_t *data, size_t size)
{
    uint64_t value = 0;
    std::memcpy(&value, data, std::min(size, sizeof value));
    return static_cast<int64_t>(value);
}

void check_duration_text(int64_t microseconds)
{
    const std::string text = duration_text(microseconds);
    if (microseconds == AV_NOPTS_VALUE || microseconds < 0) {
        fuzz_check(text.empty(), "an unknown or negative duration has a text");
        return;
    }
    int64_t hours = -1;
    int minutes = -1, seconds = -1, length = 0;
    fuzz_check(std::sscanf(text.c_str(), "%" SCNd64 ":%2d:%2d%n", &hours, &minutes, &seconds, &length) == 3 &&
                   length == static_cast<int>(text.size()),
               "the duration text is not hours:minutes:seconds");
    fuzz_check(text.find(':') >= 2 && text[text.size() - 3] == ':' && text[text.size() - 6] == ':',
               "the duration text lacks its leading zeros");
    fuzz_check(minutes < 60 && seconds < 60, "minutes or seconds of 60 or more");
    fuzz_check(hours * 3600 + minutes * 60 + seconds == microseconds / 1000000,
               "the duration text does not read back as the duration");
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool claim(const std::string &path)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;
    close(file);
    return true;
}

// Within the scratch folder only: a container with a slash could reach out.
void check_numbering(const std::string &source, const std::string &container)
{
    const std::string base = output_base_name(source);
    if (container.find('/') != std::string::npos || container.find('\0') != std::string::npos ||
        base.find('\0') != std::string::npos)
        return;
    empty_scratch_folder();
    const std::string stem = scratch_folder() + "/" + base;
    if (!claim(stem + "." + container) || !claim(stem + "_0." + container))
        return;
    fuzz_check(make_output_path(scratch_folder(), source, container) == stem + "_1." + container,
               "an output name overwrites or skips a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_duration_text(leading_number(data, size));
    const size_t skipped = std::min(size, sizeof(int64_t));
    const std::vector<std::string> parts = split_input(data + skipped, size - skipped, 3);
    const std::string &folder = parts[0], &source = parts[1], &container = parts[2];

    const std::string base = output_base_name(source);
    fuzz_check(base.find('/') == std::string::npos, "a base name holds a slash");
    fuzz_check(source.find(base) != std::string::npos, "a base name that is not part of its source");

    const std::string path = make_output_path(folder, source, container);
    fuzz_check(path.starts_with(folder) && ends_with(path, "." + container),
               "an output path outside its folder or without its container");
    check_numbering(source, container);
    return 0;
}
