/*
 * Keeps one process-wide log stream: open_program_log replaces any stream already open,
 * log_message writes through it, and close_program_log ends it.
 */
#include "app/program_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

FILE *program_log = nullptr;

}  // namespace

bool open_program_log(const char *path)
{
    close_program_log();
    // O_NOFOLLOW makes open fail on a symbolic link, so the program then runs without a log.
    // O_TRUNC empties a file that is already there.
    const int descriptor =
        open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    program_log = fdopen(descriptor, "w");
    if (!program_log) {
        // The descriptor is still ours to close when fdopen fails.
        close(descriptor);
        return false;
    }
    return true;
}

void log_message(const char *format, ...)
{
    if (!program_log)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(program_log, format, arguments);
    va_end(arguments);
    std::fflush(program_log);
}

void close_program_log()
{
    if (!program_log)
        return;
    std::fclose(program_log);
    program_log = nullptr;
}
