// The job's settings record: what one source file is converted to, and how
// a preset of the profiles fills it.
#pragma once

#include <cstdint>

#include "profiles/fixed_text.h"

struct ProfilePreset;

// Plain and fixed-size, copied by value: every file of a batch gets a copy.
// Texts are zero-terminated and cut to their field.
struct ConversionSettings {
    uint8_t valid;          // filled by apply_preset for the current format
    char video_codec[31];   // the engine's encoder name; empty: audio only
    int32_t width;          // 0 keeps the source's size
    int32_t height;         // used only when width is not 0
    int32_t video_bitrate;  // bit/s
    char frame_rate[20];    // as -r takes it; empty keeps the source's
    char aspect_ratio[20];  // as -aspect takes it; empty keeps the source's
    char audio_codec[32];   // empty: no audio
    int32_t sample_rate;    // Hz
    int32_t audio_bitrate;  // bit/s
    uint64_t channel_layout;  // FFmpeg mask: 4 mono, 3 stereo, 7 surround
    char format_key[50];      // the output format's key: what device or site it is for; empty: none known
};

// Fills every field of settings from the preset, turning its display names
// and texts into the engine's names and numbers, and sets settings.valid.
void apply_preset(const ProfilePreset &preset, ConversionSettings &settings);
