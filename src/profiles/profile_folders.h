// Where the profile files are looked for: beside the running program, as in
// a build tree, then in the data folder of an installed program.
#pragma once

#include <string>
#include <vector>

// The running program's folder, then the installed data folder found from it
// (PREFIX/share/quorvane for a program in PREFIX/bin). Empty when the
// program's own path cannot be read.
std::vector<std::string> profile_folders();

// The path of the profile file at relative_path under the first of folders
// that holds it; under the first folder when none does (so that a missing
// file reads as empty), and relative_path itself when folders is empty.
std::string find_profile_file(const std::vector<std::string> &folders, const std::string &relative_path);
