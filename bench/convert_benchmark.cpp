// Converts a folder of FLAC files to MP3 with quorvane-convert, once with
// --jobs 1 and once with --jobs 2, and reports the wall time of each and the
// ratio. The MP3 encoder uses one core, so on a machine with two idle cores
// the second run should take close to half the time of the first.
//
//   convert_benchmark [--files N] [--seconds S]
//
// Defaults: 8 files of 60 s each (generated tones, cached in the test media
// folder).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "test_media.h"

namespace {

struct Settings {
    int files = 8;
    double seconds = 60.0;
};

Settings parse_settings(int argc, char **argv)
{
    const Settings defaults;
    return {static_cast<int>(flag_number(argc, argv, "--files", defaults.files)),
            flag_number(argc, argv, "--seconds", defaults.seconds)};
}

// The sources: copies of one generated track, so that every file costs the same.
std::vector<std::string> make_sources(const TemporaryFolder &folder, const Settings &settings)
{
    const std::string track = make_clip({.file_name = "bench-track.flac",
                                         .duration = settings.seconds,
                                         .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
    std::vector<std::string> sources;
    for (int i = 0; i < settings.files; ++i) {
        sources.push_back(folder.file("track" + std::to_string(i) + ".flac"));
        std::filesystem::copy_file(track, sources.back());
    }
    return sources;
}

// Runs quorvane-convert with jobs at once into output_folder; returns the
// wall seconds, or a negative number when it failed.
double convert_folder(const std::vector<std::string> &sources, const std::string &output_folder, int jobs)
{
    std::filesystem::create_directories(output_folder);
    const std::string program = std::string(QUORVANE_BIN_DIR) + "/quorvane-convert";
    const std::string job_count = std::to_string(jobs);
    std::vector<const char *> arguments = {program.c_str(), "-c",     "Audio",           "-f", "mp3",
                                           "-j",            job_count.c_str(), "-o", output_folder.c_str()};
    for (const std::string &source : sources)
        arguments.push_back(source.c_str());
    arguments.push_back(nullptr);

    const double start = wall_seconds();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(program.c_str(), const_cast<char **>(arguments.data()));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return wall_seconds() - start;
}

}  // namespace

int main(int argc, char **argv)
{
    const Settings settings = parse_settings(argc, argv);
    TemporaryFolder folder;
    const std::vector<std::string> sources = make_sources(folder, settings);
    printf("%d FLAC files of %.0f s to MP3 (%ld cores online)\n", settings.files, settings.seconds,
           sysconf(_SC_NPROCESSORS_ONLN));

    const double one_at_a_time = convert_folder(sources, folder.file("jobs1"), 1);
    const double two_at_once = convert_folder(sources, folder.file("jobs2"), 2);
    if (one_at_a_time < 0 || two_at_once < 0) {
        fprintf(stderr, "convert_benchmark: quorvane-convert failed\n");
        return 1;
    }
    printf("--jobs 1: %7.2f s\n", one_at_a_time);
    printf("--jobs 2: %7.2f s  (%.2f of --jobs 1)\n", two_at_once, two_at_once / one_at_a_time);
    return 0;
}
