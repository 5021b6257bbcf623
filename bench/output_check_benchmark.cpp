// What the check of every output costs: the reference jobs through
// convert_file, as the desktop program converts a file, with the time from
// the engine's return to convert_file's, the check, set against the whole.
//
//   output_check_benchmark [--video-seconds N] [--flac-seconds N] [--runs N]
//
// Defaults: a 30 s 1280x720 H.264/AAC clip to the first MP4 preset, and a
// 60 s FLAC track to the first MP3 preset, three runs each.
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "test_media.h"

namespace {

double engine_returned = 0;

int timed_engine(int argc, char **argv, int total_packets, uint64_t channel_layout, const EngineRunHooks &hooks)
{
    const int result = run_engine(argc, argv, total_packets, channel_layout, hooks);
    engine_returned = wall_seconds();
    return result;
}

ConversionSettings first_preset(const char *category, int position)
{
    const FormatEntry *format = find_format(category, position);
    ProfileCatalogue catalogue;
    catalogue.load(category, format->format_key, format->container_name);
    ConversionSettings settings{};
    if (!catalogue.presets.empty())
        apply_preset(catalogue.presets[0], settings);
    set_text(settings.format_key, format->format_key);
    return settings;
}

void measure(const char *name, const ConversionSettings &settings, const std::string &source,
             const std::string &output, int runs)
{
    printf("%s\n", name);
    double total_share = 0;
    for (int run = 0; run < runs; run++) {
        std::remove(output.c_str());
        const double start = wall_seconds();
        const int result = convert_file(settings, source.c_str(), output.c_str(), {}, timed_engine);
        const double end = wall_seconds();
        const double check = end - engine_returned;
        total_share += check / (end - start);
        printf("  run %d: result %d, conversion %.2f s, check %.1f ms = %.2f %%\n", run + 1, result, end - start,
               check * 1000, 100 * check / (end - start));
    }
    printf("  mean share of the check: %.2f %%\n", 100 * total_share / runs);
}

}  // namespace

int main(int argc, char **argv)
{
    const double video_seconds = flag_number(argc, argv, "--video-seconds", 30);
    const double flac_seconds = flag_number(argc, argv, "--flac-seconds", 60);
    const int runs = static_cast<int>(flag_number(argc, argv, "--runs", 3));
    av_log_set_level(AV_LOG_ERROR);

    fprintf(stderr, "making the clips (once; they stay in %s)...\n", media_dir().c_str());
    const std::string movie = reference_movie(video_seconds);
    const std::string track = make_clip({.file_name = "bench-track.flac",
                                         .duration = flac_seconds,
                                         .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});

    TemporaryFolder folder;
    measure("720p H.264/AAC to the first MP4 preset", first_preset("Video", 0), movie, folder.file("movie.mp4"),
            runs);
    measure("FLAC track to the first MP3 preset", first_preset("Audio", 0), track, folder.file("track.mp3"), runs);
    return 0;
}
