// quorvane-engine's GNU-style answers: --help and --version given as the only
// argument. The engine's own -h, -version and --help TOPIC are left to it.
#pragma once

#include <string>

enum class EngineInformation {
    none,     // the arguments are the engine's
    help,     // --help alone
    version,  // --version alone
};

EngineInformation engine_information_request(int argc, char **argv);

// The text printed for request (not none).
std::string engine_information_text(EngineInformation request);
