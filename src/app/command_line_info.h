// The desktop program's answers to --help and --version, given on standard
// output before it looks for a display or starts Qt, so that they work from
// any shell.
#pragma once

#include <string>

enum class InformationRequest {
    none,     // start the program
    help,     // -h or --help
    version,  // --version
};

// What argv asks for; the first of -h, --help and --version among the
// arguments wins.
InformationRequest information_request(int argc, char **argv);

// The text printed for request (not none).
std::string information_text(InformationRequest request);
