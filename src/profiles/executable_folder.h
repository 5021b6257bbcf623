// Where the profile files live: beside the running program.
#pragma once

#include <string>

// The folder of the running executable (where /proc/self/exe points), without
// a closing '/'. Empty when the link cannot be read.
std::string executable_folder();
