// Runs the engine 100 times in one process on a short clip, as the desktop
// program runs it once per file for as long as it is open, and reports the
// memory the C allocator holds and the resident size after each tenth run.
// Memory held after the warm-up runs must not grow with the number of runs.
//
//   engine_leak_check [runs]
//
// Exit status 0 when the heap in use after the last run is within 64 kB of
// its size after the tenth, 1 otherwise.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "jobs/engine_command_line.h"
#include "test_media.h"

int main(int argc, char **argv)
{
    // glibc's per-thread caches keep freed blocks that mallinfo2 counts as in
    // use, and every run starts new codec threads with caches of their own:
    // without them the heap figure shows only what the program holds.
    const char *tunables = getenv("GLIBC_TUNABLES");
    if (!tunables || !strstr(tunables, "glibc.malloc.tcache_count=0")) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
        execv("/proc/self/exe", argv);
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    // 1 s: every stage of a conversion, with an encoder that has a delay,
    // filters for both media and a second audio encoder.
    const std::string clip = make_clip({.file_name = "leak-check.mp4",
                                        .duration = 1.0,
                                        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
    ScratchFolder folder;
    const std::string output = folder.file("out.mp4");
    const int packets = count_packets(clip.c_str());

    size_t heap_after_tenth = 0;
    long resident_after_tenth = 0;
    size_t heap = 0;
    printf("run  heap in use (kB)  resident (kB)\n");
    for (int run = 1; run <= runs; run++) {
        ConversionSettings settings = iphone_job();
        settings.width = 320;
        settings.height = 240;
        if (run_job(settings, clip, output, packets) != 0) {
            fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        heap = heap_in_use();
        if (run == 10) {
            heap_after_tenth = heap;
            resident_after_tenth = resident_kb();
        }
        if (run == 1 || run % 10 == 0)
            printf("%3d  %17zu  %13ld\n", run, heap / 1024, resident_kb());
    }
    const long growth = static_cast<long>(heap) - static_cast<long>(heap_after_tenth);
    printf("growth from run 10 to run %d: heap %+ld bytes (%+.1f bytes per run), resident %+ld kB\n", runs, growth,
           static_cast<double>(growth) / (runs - 10), resident_kb() - resident_after_tenth);
    return growth < 64 * 1024 ? 0 : 1;
}
