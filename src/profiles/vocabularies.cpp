/*
 * Holds the tables that map the words of profiles and the settings dialog to engine names, channel
 * layouts and bitrates, and the lookups over them. Each lookup compares text exactly with strcmp.
 * A word missing from a table, or a null pointer, gives an empty encoder name or the default
 * channel mode. build_audio_bitrate_list combines the leading number of the sample rate with the
 * channel mode's factor to build the dialog's bitrate items.
 */
#include "profiles/vocabularies.h"

#include "profiles/leading_integer.h"

#include <cstring>

const CodecName video_codec_names[12] = {
    {"H.264", "h264"},
    {"MPEG-1", "mpeg1video"},
    {"MPEG-2", "mpeg2video"},
    {"MPEG4 (DivX/Xvid compatible)", "mpeg4"},
    {"FLV Video", "flv1"},
    {"Windows Media Video V7", "wmv1"},
    {"Windows Media Video V8", "wmv2"},
    {"H.263", "h263"},
    {"RealVideo", "rv20"},
    {"DV - Digital Video", "dvvideo"},
    {"VP8", "vp8"},
    {"Theora", "theora"},
};

const CodecName audio_codec_names[8] = {
    {"MP3", "mp3"},
    {"MP2", "mp2"},
    {"AAC", "aac"},
    {"AC3", "ac3"},
    {"Ogg Vorbis", "vorbis"},
    {"WMA", "wmav2"},
    {"PCM little-endian", "pcm_s16le"},
    {"FLAC", "flac"},
};

const ChannelMode channel_modes[3] = {
    {"Mono", 0x4, 1},
    {"Stereo", 0x3, 2},
    {"Surround", 0x7, 3},
};

const char *const aspect_ratio_items[3] = {"Original", "4:3", "16:9"};

const int per_channel_audio_bitrates[11] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

namespace {

// The channel mode of any word outside the table.
constexpr ChannelMode other_channel_mode = {"", 0x3, 1};

// Low sample rates offer per-channel bitrates up to this value only.
constexpr int low_sample_rate_limit = 24000;
constexpr int low_sample_rate_top_bitrate = 80;

constexpr const char *pcm_codec = "PCM little-endian";

// A null pointer on either side never matches, so a null word finds no table entry.
bool same_text(const char *a, const char *b)
{
    return a && b && std::strcmp(a, b) == 0;
}

template <size_t N>
const char *encoder_name_in(const CodecName (&table)[N], const char *display_name)
{
    for (const CodecName &codec : table) {
        if (same_text(codec.display_name, display_name))
            return codec.encoder_name;
    }
    // A name that is missing from the table, or null, gives an empty string, never a null pointer.
    return "";
}

const ChannelMode &channel_mode_of(const char *word)
{
    for (const ChannelMode &mode : channel_modes) {
        if (same_text(mode.word, word))
            return mode;
    }
    return other_channel_mode;
}

std::string kbps_item(int64_t kilobits)
{
    return std::to_string(kilobits) + " kbps";
}

}  // namespace

const char *video_encoder_name(const char *display_name)
{
    return encoder_name_in(video_codec_names, display_name);
}

const char *audio_encoder_name(const char *display_name)
{
    return encoder_name_in(audio_codec_names, display_name);
}

uint64_t channel_layout_of(const char *channel_mode)
{
    return channel_mode_of(channel_mode).layout_mask;
}

int channel_factor_of(const char *channel_mode)
{
    return channel_mode_of(channel_mode).bitrate_factor;
}

FrameSizeText split_frame_size(const std::string &item)
{
    // Only the first 'x' splits the item: "1x2x3" gives width "1" and height "2x3".
    size_t x = item.find('x');
    if (x == std::string::npos)
        return {item, ""};
    return {item.substr(0, x), item.substr(x + 1)};
}

std::string frame_rate_value(const char *item)
{
    std::string text = item ? item : "";
    // With no blank, find returns npos and substr keeps the whole text; "29.97 fps" gives "29.97".
    return text.substr(0, text.find(' '));
}

std::vector<std::string> build_audio_bitrate_list(const char *audio_codec, const char *sample_rate,
                                                  const char *channel_mode)
{
    const int64_t rate = leading_integer(sample_rate ? sample_rate : "");
    const int64_t factor = channel_factor_of(channel_mode);
    if (same_text(audio_codec, pcm_codec))
        return {kbps_item(factor * (rate * 16 / 1000))};

    std::vector<std::string> items;
    for (int per_channel : per_channel_audio_bitrates) {
        // The table is ascending, so break ends the list at the first bitrate above 80. The limit
        // includes 24000 itself. At 22050 in Stereo this leaves six items: 64, 80, 96, 112, 128
        // and 160 kbps.
        if (rate <= low_sample_rate_limit && per_channel > low_sample_rate_top_bitrate)
            break;
        items.push_back(kbps_item(factor * per_channel));
    }
    return items;
}
