// The INI reader over any bytes as a profile file: every section it lists
// answers its keys, texts keep their length limit, the section list fits the
// buffer it is given, and a missing section gives the default.
#include "fuzz_target.h"

#include <string>

#include "profiles/profile_file.h"

namespace {

constexpr size_t section_buffer_size = 512;

void check_section(const ProfileFile &file, const std::string &section)
{
    for (const char *key : {"codec", "name", "FrameSize", "Width"}) {
        fuzz_check(file.text(section, key, "", 29).size() <= 29, "a text is longer than its limit");
        file.integer(section, key, -1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    empty_scratch_folder();
    const std::string path = scratch_folder() + "/profile.ini";
    if (!write_file(path, std::string(reinterpret_cast<const char *>(data), size)))
        return 0;
    const ProfileFile file(path);

    size_t used = 1;
    for (const std::string &section : file.section_names(section_buffer_size)) {
        used += section.size() + 1;
        check_section(file, section);
    }
    fuzz_check(used <= section_buffer_size, "the section names overflow their buffer");

    fuzz_check(file.text("\x01 no such section", "codec", "default", 3) == "def",
               "a missing section does not give the default cut to its limit");
    fuzz_check(file.integer("\x01 no such section", "Width", 42) == 42, "a missing section does not give the default");
    return 0;
}
