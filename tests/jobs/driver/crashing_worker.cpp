// The conversion worker with a fault for the tests: it crashes with a
// segmentation fault on any source whose file name contains "crash", as a
// decoder might on a damaged file. Built with the tests only.
#include <signal.h>

#include <filesystem>
#include <string>

#include "jobs/conversion_server.h"

namespace {

void crash_on_chosen_file(const std::string &source)
{
    if (std::filesystem::path(source).filename().string().find("crash") == std::string::npos)
        return;
    // The default action, whatever handler a sanitizer installed.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
}

}  // namespace

int main()
{
    return run_worker_program(crash_on_chosen_file);
}
