// The words of profiles and the settings dialog, and what they
// mean on the engine's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// List words compared exactly, letter case included.
inline constexpr const char *original_item = "Original";
inline constexpr const char *custom_item = "Custom";
inline constexpr const char *no_audio_codec = "No Audio";

struct CodecName {
    const char *display_name;  // as profiles and the dialog write it
    const char *encoder_name;  // as the engine's -vcodec / -acodec take it
};

struct ChannelMode {
    const char *word;
    uint64_t layout_mask;  // FFmpeg channel-layout bits
    int bitrate_factor;    // multiplies the per-channel audio bitrates
};

extern const CodecName video_codec_names[12];
extern const CodecName audio_codec_names[8];
extern const ChannelMode channel_modes[3];

// The dialog's aspect ratios, in order.
extern const char *const aspect_ratio_items[3];

// Audio bitrates per channel in kbit/s, in the order offered.
extern const int per_channel_audio_bitrates[11];

// The encoder name of a display name by the video table; "" for any other text.
const char *video_encoder_name(const char *display_name);

// The encoder name of a display name by the audio table; "" for any other
// text, "No Audio" included.
const char *audio_encoder_name(const char *display_name);

// The layout mask of a channel-mode word: 4 "Mono", 7 "Surround", 3 otherwise.
uint64_t channel_layout_of(const char *channel_mode);

// The bitrate factor of a channel-mode word: 2 "Stereo", 3 "Surround", 1 otherwise.
int channel_factor_of(const char *channel_mode);

// A frame-size item split at its first letter x: "640x480" gives 640 and
// 480; an item without x is all width and an empty height.
struct FrameSizeText {
    std::string width;
    std::string height;
};
FrameSizeText split_frame_size(const std::string &item);

// The part of a frame-rate item that reaches the command line: the text up
// to its first blank.
std::string frame_rate_value(const char *item);

// The audio-bitrate items ("%d kbps") the dialog offers for the codec at
// the sample rate and channel mode.
std::vector<std::string> build_audio_bitrate_list(const char *audio_codec, const char *sample_rate,
                                                  const char *channel_mode);
