// A catalogue load over a folder of fuzzed profile files: the input is cut
// at its zero bytes into the format's audio file, video file and preset file.
// Loaded for both kinds of category, every record's texts end within their
// fields, and every preset goes on through the vocabularies to an engine
// command line, as Convert takes it.
#include "fuzz_target.h"

#include <cstring>
#include <string>

#include "jobs/conversion_settings.h"
#include "jobs/engine_command_line.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"

namespace {

constexpr const char *format_key = "fuzz";
constexpr const char *container_name = "fuzzed";

template <size_t N>
void check_field(const char (&field)[N])
{
    fuzz_check(strnlen(field, N) < N, "a text field is not terminated within its size");
}

void check_preset(const ProfilePreset &preset)
{
    check_field(preset.name);
    check_field(preset.video_codec);
    check_field(preset.frame_rate);
    check_field(preset.aspect_ratio);
    check_field(preset.audio_codec);
    check_field(preset.sample_rate);
    check_field(preset.audio_bitrate);
    check_field(preset.channels);

    ConversionSettings settings{};
    apply_preset(preset, settings);
    check_field(settings.video_codec);
    check_field(settings.frame_rate);
    check_field(settings.aspect_ratio);
    check_field(settings.audio_codec);
    build_audio_bitrate_list(preset.audio_codec, preset.sample_rate, preset.channels);
    fuzz_check(engine_arguments(settings, "in.mp4", "out.mp4").size() >= 3, "no engine command line");
}

void check_catalogue(const ProfileCatalogue &catalogue)
{
    for (const ProfilePreset &preset : catalogue.presets)
        check_preset(preset);
    for (const VideoCodecProfile &profile : catalogue.video_profiles) {
        check_field(profile.codec);
        for (const std::string &size : profile.frame_sizes)
            split_frame_size(size);
        for (const std::string &rate : profile.frame_rates)
            frame_rate_value(rate.c_str());
    }
    for (const AudioCodecProfile &profile : catalogue.audio_profiles) {
        check_field(profile.codec);
        for (const std::string &rate : profile.sample_rates)
            for (const std::string &mode : profile.channel_modes)
                build_audio_bitrate_list(profile.codec, rate.c_str(), mode.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    empty_scratch_folder();
    const std::vector<std::string> files = split_input(data, size, 3);
    const std::string &folder = scratch_folder();
    write_file(folder + "/Audio/" + format_key + ".ini", files[0]);
    write_file(folder + "/Video/" + container_name + ".ini", files[1]);
    write_file(folder + "/" + format_key + "-preset.ini", files[2]);

    ProfileCatalogue catalogue;
    for (const char *category : {"Audio", "Video", "aUDIO"}) {
        catalogue.load_from(std::vector<std::string>{folder + "/missing", folder}, category, format_key,
                            container_name);
        check_catalogue(catalogue);
    }
    return 0;
}
