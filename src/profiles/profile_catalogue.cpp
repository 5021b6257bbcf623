/*
 * Fills a ProfileCatalogue's presets and codec profiles from ProfileFile look-ups. load and the
 * one-folder load_from both pass on to the folder-list load_from, which clears all three lists and
 * then picks files by category. A format whose category is "Audio" reads a single file under
 * Audio; any other format reads its container's file under Video and a separate preset file. Each
 * reader walks numbered or listed sections in order and stops at the first one that lacks its key
 * field. Texts are copied into fixed fields through read_text.
 */
#include "profiles/profile_catalogue.h"

#include "profiles/fixed_text.h"
#include "profiles/profile_folders.h"
#include "profiles/profile_file.h"

#include <strings.h>

namespace {

// Widths of the catalogue's records.
constexpr size_t value_list_length = 2047;
// section_names lists a name only while one byte for the closing zero, plus each name and its own
// zero, fits in this size. Section names past that point are dropped from a preset file.
constexpr size_t section_names_buffer_size = 40960;

// Reads a text key into a fixed field, cut to the field; missing gives "".
template <size_t N>
void read_text(char (&field)[N], const ProfileFile &file, std::string_view section, std::string_view key)
{
    // ProfileFile::text cuts the value to N-1 characters and set_text terminates it. codec[30]
    // therefore holds at most 29 characters, and a missing key leaves the field empty.
    set_text(field, file.text(section, key, "", N - 1).c_str());
}

std::vector<std::string> read_value_list(const ProfileFile &file, std::string_view section,
                                         std::string_view key)
{
    std::vector<std::string> items;
    // The value is cut to value_list_length characters before it is split. Any item that runs past
    // the cut, or that follows the last semicolon, is lost.
    split_value_list(file.text(section, key, "", value_list_length), items);
    return items;
}

std::string numbered_section(const char *prefix, int number)
{
    // For example, "audio-" and 3 give "audio-3".
    return prefix + std::to_string(number);
}

bool is_audio_category(const char *category)
{
    // A null category is not audio, so it takes the video path. The comparison ignores case, so
    // "AUDIO" counts as audio.
    return category && strcasecmp(category, "Audio") == 0;
}

// Sections "audio-0", "audio-1", ... up to the first without a codec.
void read_audio_profiles(const ProfileFile &file, std::vector<AudioCodecProfile> &profiles)
{
    // The loop stops at the first number with no codec, and a missing section counts as having
    // none. With "audio-0" and "audio-2" present, only "audio-0" is read.
    for (int number = 0;; ++number) {
        std::string section = numbered_section("audio-", number);
        AudioCodecProfile profile{};
        read_text(profile.codec, file, section, "codec");
        if (profile.codec[0] == '\0')
            return;
        profile.sample_rates = read_value_list(file, section, "SampleRate");
        profile.channel_modes = read_value_list(file, section, "Channels");
        profiles.push_back(std::move(profile));
    }
}

// Sections "video-0", "video-1", ... up to the first without a codec.
void read_video_profiles(const ProfileFile &file, std::vector<VideoCodecProfile> &profiles)
{
    for (int number = 0;; ++number) {
        std::string section = numbered_section("video-", number);
        VideoCodecProfile profile{};
        read_text(profile.codec, file, section, "codec");
        if (profile.codec[0] == '\0')
            return;
        profile.frame_sizes = read_value_list(file, section, "FrameSize");
        profile.frame_rates = read_value_list(file, section, "FrameRate");
        // integer reads the number at the start of the value, so "1500 kbps" gives 1500. A missing
        // key gives 0.
        profile.min_bitrate = file.integer(section, "VideoMinBitrate", 0);
        profile.max_bitrate = file.integer(section, "VideoMaxBitrate", 0);
        profile.min_width = file.integer(section, "MinWidth", 0);
        profile.max_width = file.integer(section, "MaxWidth", 0);
        profile.min_height = file.integer(section, "MinHeight", 0);
        profile.max_height = file.integer(section, "MaxHeight", 0);
        profiles.push_back(std::move(profile));
    }
}

// Sections "preset-0", "preset-1", ... of an audio file, up to the first without a name.
void read_audio_presets(const ProfileFile &file, std::vector<ProfilePreset> &presets)
{
    for (int number = 0;; ++number) {
        std::string section = numbered_section("preset-", number);
        // The {} zeroes every field an audio preset section does not set. confirmed is 0,
        // video_codec and aspect_ratio are empty, and width, height and video_bitrate are 0.
        ProfilePreset preset{};
        read_text(preset.name, file, section, "name");
        if (preset.name[0] == '\0')
            return;
        read_text(preset.audio_codec, file, section, "codec");
        read_text(preset.sample_rate, file, section, "SampleRate");
        read_text(preset.audio_bitrate, file, section, "Bitrate");
        read_text(preset.channels, file, section, "Channels");
        // The record is plain, so the vector takes a copy of it.
        presets.push_back(preset);
    }
}

// Every section of a preset file is a preset named after it, in file order,
// up to the first section without a video codec.
void read_preset_file(const ProfileFile &file, std::vector<ProfilePreset> &presets)
{
    // Sections come in the order of their first header. A section without VideoCodec ends the
    // whole list rather than being skipped.
    for (const std::string &section : file.section_names(section_names_buffer_size)) {
        ProfilePreset preset{};
        read_text(preset.video_codec, file, section, "VideoCodec");
        if (preset.video_codec[0] == '\0')
            return;
        // The section name becomes the preset's name, cut to 254 characters.
        set_text(preset.name, section.c_str());
        read_text(preset.frame_rate, file, section, "FPS");
        preset.width = file.integer(section, "Width", 0);
        preset.height = file.integer(section, "Height", 0);
        preset.video_bitrate = file.integer(section, "VideoBitrate", 0);
        read_text(preset.audio_codec, file, section, "AudioCodec");
        read_text(preset.sample_rate, file, section, "SampleRate");
        read_text(preset.audio_bitrate, file, section, "AudioBitrate");
        read_text(preset.channels, file, section, "Channels");
        presets.push_back(preset);
    }
}

std::string text_or_empty(const char *text)
{
    // A null pointer becomes "". With a null format_key, for example, the audio path asks for
    // "Audio/.ini".
    return text ? text : "";
}

}  // namespace

void ProfileCatalogue::load(const char *category, const char *format_key, const char *container_name)
{
    load_from(profile_folders(), category, format_key, container_name);
}

void ProfileCatalogue::load_from(const std::string &folder, const char *category,
                                 const char *format_key, const char *container_name)
{
    load_from(std::vector<std::string>{folder}, category, format_key, container_name);
}

void ProfileCatalogue::load_from(const std::vector<std::string> &folders, const char *category,
                                 const char *format_key, const char *container_name)
{
    // The lists are cleared first, so a load replaces them outright. Files or sections that are
    // not found leave the lists empty.
    presets.clear();
    video_profiles.clear();
    audio_profiles.clear();

    if (is_audio_category(category)) {
        // Audio formats take both their codec profiles ("audio-N") and their presets ("preset-N")
        // from this one file.
        ProfileFile audio_file(find_profile_file(folders, "Audio/" + text_or_empty(format_key) + ".ini"));
        read_audio_profiles(audio_file, audio_profiles);
        read_audio_presets(audio_file, presets);
        return;
    }
    // Video formats take video and audio codec profiles from the container's file. Their presets
    // come from "<format_key>-preset.ini", which is looked up without the Video prefix.
    ProfileFile video_file(find_profile_file(folders, "Video/" + text_or_empty(container_name) + ".ini"));
    read_video_profiles(video_file, video_profiles);
    read_audio_profiles(video_file, audio_profiles);
    ProfileFile preset_file(find_profile_file(folders, text_or_empty(format_key) + "-preset.ini"));
    read_preset_file(preset_file, presets);
}

void split_value_list(std::string_view list, std::vector<std::string> &items)
{
    // Each pass cuts the remaining view at its first semicolon. Empty items are kept, so "a;;b;"
    // appends "a", "" and "b". A list with no semicolon appends nothing. Items already in the
    // vector are left in place.
    for (size_t semicolon = list.find(';'); semicolon != std::string_view::npos;
         semicolon = list.find(';')) {
        items.emplace_back(list.substr(0, semicolon));
        list.remove_prefix(semicolon + 1);
    }
}
