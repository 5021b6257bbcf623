// What the benchmark programs share: clocks, memory figures and the job
// settings of the desktop program's presets.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/conversion_settings.h"
#include "temporary_folder.h"

// The number after flag on a command line of "--flag value" pairs, or
// fallback when the flag is not there.
double flag_number(int argc, char **argv, const char *flag, double fallback);

// Seconds of the monotonic clock.
double wall_seconds();

// Seconds of CPU time the process has used, all threads together.
double cpu_seconds();

// Seconds of CPU time the calling thread has used.
double thread_cpu_seconds();

// Resident memory of the process now, in kB (from /proc/self/statm).
long resident_kb();

// The resident kB of process pid, 0 when it is gone.
long resident_kb_of(pid_t pid);

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid);

// Peak resident memory of the process since it started its program, in kB
// (VmHWM of /proc/self/status).
long peak_resident_kb();

// Bytes the C allocator holds for the program now.
size_t heap_in_use();

// glibc's per-thread caches keep freed blocks that mallinfo2 counts as in
// use, and every engine run starts new codec threads with caches of their
// own: without them the heap figure shows only what the program holds.
// Starts the program again with the caches off, unless they are off already.
void restart_without_thread_caches(char **argv);

// The reference film, made once into the test media folder: seconds of
// 1280x720 H.264 at 25 fps with a key frame every 10 s, and AAC stereo.
std::string reference_movie(double seconds);

// The iPhone-like job: 640x480 H.264 at 1200 kbit/s and 25 fps, AAC at
// 128 kbit/s, 44.1 kHz, stereo.
ConversionSettings iphone_job();

// The MP3 job: 192 kbit/s, 44.1 kHz, stereo, no video.
ConversionSettings mp3_job();

// run_engine on the vector of settings, with packets as its total; returns
// the engine's result.
int run_job(const ConversionSettings &settings, const std::string &source, const std::string &output,
            int packets);

