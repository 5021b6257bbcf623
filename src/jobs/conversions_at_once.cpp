#include "jobs/conversions_at_once.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

int automatic_conversions_at_once(const ConversionSettings &settings, int cores)
{
    cores = std::max(1, cores);
    // An audio encoder runs on one thread: a file per core.
    if (!settings.video_codec[0])
        return cores;
    return 1;
}

int available_cores()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}
