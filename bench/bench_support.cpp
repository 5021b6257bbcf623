/*
 * Gives the benchmarks their shared measures: wall time from the steady clock, CPU time from
 * getrusage, memory from /proc files and the C allocator's statistics, plus fixed job settings and
 * a runner for the engine. The functions share no state and can be called in any order.
 * restart_without_thread_caches replaces the running program through execv, so work done before it
 * is lost.
 */
#include "bench_support.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "jobs/engine_command_line.h"
#include "test_media.h"

double flag_number(int argc, char **argv, const char *flag, double fallback)
{
    // Steps by two, so only odd positions are taken as flags: in "prog --files 10 --per-folder 5"
    // argv[1] and argv[3] are checked. A flag with no value after it is never matched.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], flag) == 0)
            return std::atof(argv[i + 1]);
    }
    return fallback;
}

double wall_seconds()
{
    using clock = std::chrono::steady_clock;
    // The steady clock's epoch is arbitrary, so only the difference between two calls means
    // anything.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

namespace {

double cpu_seconds_of(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // tv_usec is in microseconds: 2 s and 500000 µs give 2.5.
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double cpu_seconds()
{
    return cpu_seconds_of(RUSAGE_SELF);
}

double thread_cpu_seconds()
{
    return cpu_seconds_of(RUSAGE_THREAD);
}

long resident_kb()
{
    long pages = 0, resident = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
        // The second field of statm is the resident page count; a failed open or read leaves it 0.
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    // Pages to kB: with 4096-byte pages each page is 4 kB, so 1000 pages give 4000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peak_resident_kb()
{
    long peak = 0;
    if (FILE *status = fopen("/proc/self/status", "r")) {
        char line[256];
        // Reads line by line until VmHWM; the result stays 0 if no line matches.
        while (fgets(line, sizeof line, status))
            if (sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        fclose(status);
    }
    return peak;
}

size_t heap_in_use()
{
    // mallinfo2 reports in size_t fields, so large heaps do not wrap as mallinfo's int fields can.
    return mallinfo2().uordblks;
}

void restart_without_thread_caches(char **argv)
{
    const char *tunables = getenv("GLIBC_TUNABLES");
    // The restarted program finds the tunable set and returns here, so it restarts only once; if
    // execv fails the program goes on with the caches on.
    if (!tunables || !strstr(tunables, "glibc.malloc.tcache_count=0")) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
        execv("/proc/self/exe", argv);
    }
}

std::string reference_movie(double seconds)
{
    return make_clip({.file_name = "bench-720p.mp4",
                      .duration = seconds,
                      .streams = {VideoRecipe{.encoder = "libx264",
                                              .width = 1280,
                                              .height = 720,
                                              .keyframe_interval = 250,
                                              .options = {{"preset", "veryfast"}}},
                                  AudioRecipe{.encoder = "aac"}}});
}

ConversionSettings iphone_job()
{
    ConversionSettings settings{};
    set_text(settings.video_codec, "h264");
    settings.width = 640;
    settings.height = 480;
    settings.video_bitrate = 1200000;
    set_text(settings.frame_rate, "25");
    set_text(settings.audio_codec, "aac");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 128000;
    settings.channel_layout = 3;
    return settings;
}

ConversionSettings mp3_job()
{
    ConversionSettings settings{};
    set_text(settings.audio_codec, "mp3");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 192000;
    settings.channel_layout = 3;
    return settings;
}

int run_job(const ConversionSettings &settings, const std::string &source, const std::string &output,
            int packets)
{
    std::vector<std::string> arguments = engine_arguments(settings, source.c_str(), output.c_str());
    // Placed after the program's name so these options come before the job's own arguments.
    arguments.insert(arguments.begin() + 1, {"-y", "-nostdin", "-loglevel", "error"});
    // The pointers point into arguments' strings, which must live until run_engine returns; the
    // count passed excludes the closing null.
    std::vector<char *> vector;
    for (std::string &argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    return run_engine(static_cast<int>(arguments.size()), vector.data(), packets, settings.channel_layout);
}

long resident_kb_of(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> children;
    DIR *proc = opendir("/proc");
    if (!proc)
        return children;
    while (const dirent *entry = readdir(proc)) {
        // Names such as "self" are not numbers; atoi gives 0 and they are skipped.
        const pid_t candidate = std::atoi(entry->d_name);
        if (candidate <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(candidate) + "/stat");
        std::string text;
        std::getline(stat, text);
        // The parent is the second field after the command's closing parenthesis.
        const size_t close = text.rfind(')');
        int parent = 0;
        char state = 0;
        if (close != std::string::npos && sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == pid)
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}
