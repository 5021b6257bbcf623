// Converts generated clips as the desktop program converts a file (count the
// packets, then run the engine) and reports, per job: wall time, CPU time,
// peak memory, and the share of the wall time that count_packets takes.
//
//   engine_benchmark [--video-seconds N] [--flac-seconds N]
//
// Defaults: a 30 s 1280x720 H.264/AAC clip to the iPhone-like job, and a
// 40-minute FLAC track (an album) to MP3. Each job runs in a fresh process
// of this program, so that its peak memory is its own.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "jobs/engine_command_line.h"
#include "test_media.h"

extern char **environ;

namespace {

struct Job {
    const char *name;
    const char *kind;  // "video" or "audio"
    std::string source;
    std::string output;
    double media_seconds;
};

// In the child: count, convert, and print "count_seconds engine_seconds
// engine_cpu_seconds engine_thread_cpu_seconds result packets
// resident_before_kB peak_kB". The engine runs its loop on the calling
// thread; the libraries' own threads (decoders, encoders, scalers) show only
// in the process's figures.
int run_child(const char *kind, const char *source, const char *output)
{
    const ConversionSettings settings = std::strcmp(kind, "video") == 0 ? iphone_job() : mp3_job();
    const long resident_before = resident_kb();
    const double start = wall_seconds();
    const int packets = count_packets(source);
    const double counted = wall_seconds();
    const double cpu_before = cpu_seconds();
    const double thread_cpu_before = thread_cpu_seconds();
    const int result = packets > 0 ? run_job(settings, source, output, packets) : -1;
    const double thread_cpu = thread_cpu_seconds() - thread_cpu_before;
    const double cpu = cpu_seconds() - cpu_before;
    const double converted = wall_seconds();
    printf("%f %f %f %f %d %d %ld %ld\n", counted - start, converted - counted, cpu, thread_cpu, result, packets,
           resident_before, peak_resident_kb());
    return result == 0 ? 0 : 1;
}

void measure(const Job &job, const char *self)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<std::string> words = {self, "--child", job.kind, job.source, job.output};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const double start = wall_seconds();
    pid_t child = 0;
    if (posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) != 0) {
        fprintf(stderr, "cannot start %s\n", self);
        return;
    }
    close(pipe_ends[1]);
    char line[256] = {};
    FILE *from_child = fdopen(pipe_ends[0], "r");
    if (!fgets(line, sizeof line, from_child))
        line[0] = '\0';
    fclose(from_child);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = wall_seconds() - start;
    posix_spawn_file_actions_destroy(&actions);

    double count_time = 0, engine_time = 0, engine_cpu = 0, engine_thread_cpu = 0;
    int result = -1, packets = 0;
    long resident_before = 0, peak = 0;
    sscanf(line, "%lf %lf %lf %lf %d %d %ld %ld", &count_time, &engine_time, &engine_cpu, &engine_thread_cpu,
           &result, &packets, &resident_before, &peak);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::error_code ignored;
    const auto size = std::filesystem::file_size(job.output, ignored);

    printf("%s\n", job.name);
    printf("  result %d, %d packets, %.0f s of media, output %.1f MB\n", result, packets, job.media_seconds,
           static_cast<double>(size) / 1e6);
    printf("  wall %.2f s (count_packets %.2f s = %.1f %%, engine %.2f s), %.1fx real time\n", wall, count_time,
           100 * count_time / (count_time + engine_time), engine_time, job.media_seconds / wall);
    // What the desktop program pays per file: the process's start (loading
    // the libraries), the count and the exit come on top in a shell.
    // A single loop is as fast as its thread: its busy share of the engine's
    // wall time shows how much room the libraries' threads leave it.
    printf("  engine run: CPU %.2f s, of which its own thread %.2f s (busy %.0f %% of the engine's wall time)\n",
           engine_cpu, engine_thread_cpu, engine_time > 0 ? 100 * engine_thread_cpu / engine_time : 0.0);
    // The child's own figures: wait4's peak would count the parent's pages
    // that the child shared until it started its program.
    printf("  CPU %.2f s in all (%.2f cores busy), peak memory %.1f MB (%.1f MB above the %.1f MB of the loaded "
           "program)\n",
           cpu, cpu / wall, peak / 1024.0, (peak - resident_before) / 1024.0, resident_before / 1024.0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argv[2], argv[3], argv[4]);

    const double video_seconds = flag_number(argc, argv, "--video-seconds", 30);
    const double flac_seconds = flag_number(argc, argv, "--flac-seconds", 2400);

    fprintf(stderr, "making the clips (once; they stay in %s)...\n", media_dir().c_str());
    const std::string movie = reference_movie(video_seconds);
    const std::string album = make_clip({.file_name = "bench-album.flac",
                                         .duration = flac_seconds,
                                         .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});

    TemporaryFolder folder;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    measure({"720p H.264/AAC to the iPhone job (640x480 H.264 1200k 25 fps, AAC 128k 44.1 kHz stereo)", "video",
             movie, folder.file("iphone.mp4"), video_seconds},
            self.c_str());
    measure({"FLAC album track to MP3 (192k 44.1 kHz stereo)", "audio", album, folder.file("album.mp3"),
             flac_seconds},
            self.c_str());
    return 0;
}
