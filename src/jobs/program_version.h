// What --version prints for each of the programs: the program's name and
// Quorvane's version, then the FFmpeg libraries the process runs with.
#pragma once

#include <string>

// Quorvane's version, "major.minor" as the project declares it.
extern const char quorvane_program_version[];

// "NAME VERSION\n" followed by one line naming the versions of libavcodec,
// libavformat, libavfilter and libavutil loaded at run time, which may be
// newer than those the program was built against.
std::string version_text(const char *program_name);
