// What one output format offers, read from the profile files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A named preset. Plain and fixed-size, copied by value; texts are
// zero-terminated and cut to their field.
struct ProfilePreset {
    uint8_t confirmed;      // 0 when read from a file; 1 only when the settings dialog's OK filled it
    char name[255];
    char video_codec[30];   // display name; empty for audio formats
    int32_t width;          // pixels; 0 keeps the source's size
    int32_t height;         // pixels
    int32_t video_bitrate;  // kbit/s
    char frame_rate[10];    // "Original" or a rate, maybe followed by a blank and a unit
    char aspect_ratio[10];  // never read from a file; the dialog stores "Original", "4:3" or "16:9"
    char audio_codec[30];   // display name
    char sample_rate[20];   // Hz as decimal text
    char audio_bitrate[20]; // the number at its start counts, in kbit/s
    char channels[20];      // channel-mode word
};

struct VideoCodecProfile {
    char codec[30];                        // display name
    std::vector<std::string> frame_sizes;  // "Original", "Custom" or "%dx%d"
    std::vector<std::string> frame_rates;  // "Original" or a rate
    int32_t min_width, max_width;          // pixels, bounds of the custom width
    int32_t min_height, max_height;        // pixels, bounds of the custom height
    int32_t min_bitrate, max_bitrate;      // kbit/s
};

struct AudioCodecProfile {
    char codec[30];                          // display name, or "No Audio"
    std::vector<std::string> sample_rates;
    std::vector<std::string> channel_modes;
};

// The offer of one output format, each list in the order of its file.
struct ProfileCatalogue {
    std::vector<ProfilePreset> presets;
    std::vector<VideoCodecProfile> video_profiles;
    std::vector<AudioCodecProfile> audio_profiles;

    // Replaces the three lists by what the profile files hold for the
    // format, each file taken from the first of profile_folders() that has
    // it. Missing files or sections add nothing.
    void load(const char *category, const char *format_key, const char *container_name);

    // The same with the profile files under folder in place of the program's.
    void load_from(const std::string &folder, const char *category, const char *format_key,
                   const char *container_name);

    // The same with each file taken from the first of folders that has it.
    void load_from(const std::vector<std::string> &folders, const char *category,
                   const char *format_key, const char *container_name);
};

// Appends to items every text that a semicolon ends in list: "Mono;Stereo;"
// gives two items; text after the last semicolon is not an item.
void split_value_list(std::string_view list, std::vector<std::string> &items);
