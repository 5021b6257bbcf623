// quorvane-convert's batches through the pool of workers, side by side in
// one run, with the wall time of each and the peak resident memory of the
// program and of the program and its workers together (sampled every 20 ms):
//
//   audio  8 FLAC files of 60 s to the first MP3 preset: --jobs 1, 2, auto
//   video  4 H.264/AAC clips of 20 s at 1280x720 to the first MP4 preset:
//          --jobs 1, 2, auto
//   short  200 H.264/AAC clips of 1 s at 320x240 to the first MP4 preset:
//          the window's former batch (convert_file in this process, one
//          file after another) against the pool with --jobs 1 and auto;
//          the time per file
//
//   convert_benchmark [audio] [video] [short]     (default: all three)
//
// The sources are generated and cached in the test media folder.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "engine/engine.h"
#include "jobs/batch.h"
#include "jobs/conversions_at_once.h"
#include "jobs/engine_command_line.h"
#include "jobs/output_path.h"
#include "test_media.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct RunFigures {
    double seconds = -1;        // negative: the run failed
    long peak_program_kb = 0;   // quorvane-convert alone
    long peak_together_kb = 0;  // quorvane-convert and its workers
};

// Runs quorvane-convert with arguments, sampling its memory and its
// workers' until it ends.
RunFigures run_convert(const std::vector<std::string> &arguments)
{
    const std::string program = std::string(QUORVANE_BIN_DIR) + "/quorvane-convert";
    std::vector<const char *> words = {program.c_str()};
    for (const std::string &argument : arguments)
        words.push_back(argument.c_str());
    words.push_back(nullptr);

    RunFigures figures;
    const double start = wall_seconds();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(program.c_str(), const_cast<char **>(words.data()));
        _exit(127);
    }
    if (child < 0)
        return figures;
    std::atomic<bool> ended = false;
    std::thread sampler([&] {
        while (!ended) {
            const long program_kb = resident_kb_of(child);
            long together = program_kb;
            for (const pid_t worker : children_of(child))
                together += resident_kb_of(worker);
            figures.peak_program_kb = std::max(figures.peak_program_kb, program_kb);
            figures.peak_together_kb = std::max(figures.peak_together_kb, together);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int status = 0;
    const bool succeeded = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = wall_seconds() - start;
    ended = true;
    sampler.join();
    figures.seconds = succeeded ? seconds : -1;
    return figures;
}

std::vector<std::string> copies(const std::string &clip, const TemporaryFolder &folder, const std::string &stem,
                                const std::string &extension, int count)
{
    std::vector<std::string> sources;
    for (int i = 0; i < count; ++i) {
        sources.push_back(folder.file(stem + std::to_string(i) + extension));
        std::filesystem::copy_file(clip, sources.back());
    }
    return sources;
}

// quorvane-convert over sources with each --jobs value, into folders of
// their own; prints a line per run. False when a run failed.
bool compare_jobs(const std::vector<std::string> &choice, const std::vector<std::string> &sources,
                  const TemporaryFolder &folder, const std::string &name, double *per_file = nullptr)
{
    double first = 0;
    for (const char *jobs : {"1", "2", "auto"}) {
        const std::string output = folder.file(name + "-" + jobs);
        std::filesystem::create_directories(output);
        std::vector<std::string> arguments = choice;
        arguments.insert(arguments.end(), {"-j", jobs, "-o", output});
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const RunFigures figures = run_convert(arguments);
        if (figures.seconds < 0) {
            fprintf(stderr, "convert_benchmark: quorvane-convert -j %s failed\n", jobs);
            return false;
        }
        if (first == 0)
            first = figures.seconds;
        printf("  --jobs %-4s %8.2f s  %.2f of --jobs 1  %6.1f ms per file  peak %6ld kB program, %7ld kB with "
               "its workers\n",
               jobs, figures.seconds, figures.seconds / first, 1000 * figures.seconds / sources.size(),
               figures.peak_program_kb, figures.peak_together_kb);
        if (per_file && std::string(jobs) == "1")
            *per_file = figures.seconds / sources.size();
        fflush(stdout);
    }
    return true;
}

bool audio_batch(const TemporaryFolder &folder)
{
    const std::string track = make_clip({.file_name = "bench-track.flac",
                                         .duration = 60.0,
                                         .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
    ConversionSettings settings{};
    settle_settings(settings, "Audio", 0);
    printf("audio: 8 FLAC files of 60 s to the first MP3 preset (auto: %d at once)\n",
           automatic_conversions_at_once(settings, available_cores()));
    return compare_jobs({"-c", "Audio", "-f", "mp3"}, copies(track, folder, "track", ".flac", 8), folder, "audio");
}

bool video_batch(const TemporaryFolder &folder)
{
    const std::string clip =
        make_clip({.file_name = "bench-720p.mp4",
                   .duration = 20.0,
                   .streams = {VideoRecipe{.encoder = "libx264", .width = 1280, .height = 720},
                               AudioRecipe{.encoder = "aac"}}});
    ConversionSettings settings{};
    settle_settings(settings, "Video", 0);
    printf("video: 4 H.264/AAC clips of 20 s at 1280x720 to the first MP4 preset (auto: %d at once)\n",
           automatic_conversions_at_once(settings, available_cores()));
    return compare_jobs({"-c", "Video", "-f", "mp4"}, copies(clip, folder, "clip", ".mp4", 4), folder, "video");
}

bool short_files(const TemporaryFolder &folder)
{
    constexpr int count = 200;
    const std::string clip = make_clip({.file_name = "bench-short.mp4",
                                        .duration = 1.0,
                                        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
    const std::vector<std::string> sources = copies(clip, folder, "short", ".mp4", count);
    ConversionSettings settings{};
    settle_settings(settings, "Video", 0);
    printf("short: %d H.264/AAC clips of 1 s to the first MP4 preset\n", count);

    // The window's batch before the pool: every file converted in this
    // process, one after another, with its packets counted first.
    set_engine_host({.handles_signals = false, .has_terminal = false});
    av_log_set_level(AV_LOG_ERROR);
    const std::string in_process = folder.file("short-in-process");
    std::filesystem::create_directories(in_process);
    const double start = wall_seconds();
    for (const std::string &source : sources) {
        const std::string output = make_output_path(in_process, source, "mp4");
        if (convert_file(settings, source.c_str(), output.c_str()) != 0) {
            fprintf(stderr, "convert_benchmark: %s failed in this process\n", source.c_str());
            return false;
        }
    }
    const double in_process_per_file = (wall_seconds() - start) / count;
    printf("  in process  %8.2f s                  %6.1f ms per file\n", in_process_per_file * count,
           1000 * in_process_per_file);
    double pool_per_file = 0;
    if (!compare_jobs({"-c", "Video", "-f", "mp4"}, sources, folder, "short", &pool_per_file))
        return false;
    printf("  the pool, one at a time, takes %.2f of the time per file in process\n",
           pool_per_file / in_process_per_file);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty())
        parts = {"audio", "video", "short"};
    printf("%d cores available\n", available_cores());
    TemporaryFolder folder;
    bool succeeded = true;
    for (const std::string &part : parts) {
        if (part == "audio")
            succeeded &= audio_batch(folder);
        else if (part == "video")
            succeeded &= video_batch(folder);
        else if (part == "short")
            succeeded &= short_files(folder);
        else {
            fprintf(stderr, "usage: convert_benchmark [audio] [video] [short]\n");
            return 2;
        }
    }
    return succeeded ? 0 : 1;
}
