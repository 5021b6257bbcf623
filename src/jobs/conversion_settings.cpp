/*
 * Fills a ConversionSettings record from a profile preset, turning the preset's display texts into
 * the engine's encoder names and values, and its kilobit rates into bits per second.
 */
#include "jobs/conversion_settings.h"

#include "profiles/leading_integer.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"

#include <cstring>
#include <limits>

namespace {

bool is_original(const char *item)
{
    return std::strcmp(item, original_item) == 0;
}

// Kilobits to bits, held at the 32-bit limit.
int32_t bits_of_kilobits(int32_t kilobits)
{
    // Multiplying in 64 bits keeps the product from overflowing before the clamp: 128 gives
    // 128000, while 3000000 gives 3000000000, which is above 2147483647, so the limit is returned.
    int64_t bits = static_cast<int64_t>(kilobits) * 1000;
    if (bits > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (bits < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(bits);
}

bool keeps_source(const char *item)
{
    // An empty item and the original item both keep the source's value, which the settings hold as
    // an empty text.
    return item[0] == '\0' || is_original(item);
}

}  // namespace

void apply_preset(const ProfilePreset &preset, ConversionSettings &settings)
{
    set_text(settings.video_codec, video_encoder_name(preset.video_codec));
    set_text(settings.audio_codec, audio_encoder_name(preset.audio_codec));
    settings.width = preset.width;
    settings.height = preset.height;
    settings.video_bitrate = bits_of_kilobits(preset.video_bitrate);
    bool original_rate = is_original(preset.frame_rate);
    // An empty frame rate makes the command line leave out -r. The temporary that frame_rate_value
    // returns lives until set_text returns.
    set_text(settings.frame_rate, original_rate ? "" : frame_rate_value(preset.frame_rate).c_str());
    set_text(settings.aspect_ratio, keeps_source(preset.aspect_ratio) ? "" : preset.aspect_ratio);
    settings.sample_rate = leading_integer(preset.sample_rate);
    settings.audio_bitrate = bits_of_kilobits(leading_integer(preset.audio_bitrate));
    settings.channel_layout = channel_layout_of(preset.channels);
    // Set only after every other field has been written.
    settings.valid = 1;
}
