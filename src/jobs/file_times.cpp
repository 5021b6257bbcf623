/*
 * Sets an output file's modification time from a source file's.
 */
#include "jobs/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

int copy_modification_time(const char *source, const char *output)
{
    struct stat status;
    if (stat(source, &status) != 0)
        return errno;
    // UTIME_OMIT keeps the output's access time; element 1 sets modification.
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    return utimensat(AT_FDCWD, output, times, 0) == 0 ? 0 : errno;
}
