// Runs the engine 1000 times in one process on a short clip, as the desktop
// program runs it once per file for as long as it is open, and reports the
// memory the C allocator holds and the resident size before the first run,
// after the first, the tenth, and every hundredth. Memory held after the
// warm-up runs must not grow with the number of runs.
//
//   engine_leak_check [runs]
//
// Exit status 0 when the heap in use after the last run is within 64 kB of
// its size after the tenth, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "jobs/engine_command_line.h"
#include "test_media.h"

namespace {

bool reported(int run, int runs)
{
    return run <= 1 || run == 10 || run % 100 == 0 || run == runs;
}

}  // namespace

int main(int argc, char **argv)
{
    restart_without_thread_caches(argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (runs < 11) {
        fprintf(stderr, "usage: engine_leak_check [runs, at least 11]\n");
        return 2;
    }
    // 1 s: every stage of a conversion, with an encoder that has a delay,
    // filters for both media and a second audio encoder.
    const std::string clip = make_clip({.file_name = "leak-check.mp4",
                                        .duration = 1.0,
                                        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
    TemporaryFolder folder;
    const std::string output = folder.file("out.mp4");
    const int packets = count_packets(clip.c_str());

    size_t heap_after_tenth = 0;
    long resident_after_tenth = 0;
    size_t heap = heap_in_use();
    const double start = wall_seconds();
    printf(" run  heap in use (kB)  resident (kB)  seconds\n");
    printf("%4d  %16zu  %13ld  %7.1f\n", 0, heap / 1024, resident_kb(), 0.0);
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
        if (reported(run, runs)) {
            printf("%4d  %16zu  %13ld  %7.1f\n", run, heap / 1024, resident_kb(), wall_seconds() - start);
            fflush(stdout);
        }
    }
    const long growth = static_cast<long>(heap) - static_cast<long>(heap_after_tenth);
    printf("growth from run 10 to run %d: heap %+ld bytes (%+.1f bytes per run), resident %+ld kB\n", runs, growth,
           static_cast<double>(growth) / (runs - 10), resident_kb() - resident_after_tenth);
    return growth < 64 * 1024 ? 0 : 1;
}
