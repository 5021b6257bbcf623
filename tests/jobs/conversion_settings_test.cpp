// apply_preset: a preset of the profiles as the job's settings.
#include "jobs/conversion_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "profiles/profile_catalogue.h"

namespace {

// Starts from a zeroed preset, so every field except the name and the two codec texts is 0 or
// empty text; the later tests use this to see what apply_preset makes of blank fields.
ProfilePreset preset_with(const char *video_codec, const char *audio_codec)
{
    ProfilePreset preset{};
    set_text(preset.name, "Test");
    set_text(preset.video_codec, video_codec);
    set_text(preset.audio_codec, audio_codec);
    return preset;
}

// Applies the preset to zeroed settings, so each check sees only what the preset wrote.
ConversionSettings applied(const ProfilePreset &preset)
{
    ConversionSettings settings{};
    apply_preset(preset, settings);
    return settings;
}

// Sets every preset field. The video bitrate is a number, while the audio bitrate, sample rate and
// frame rate are texts.
ProfilePreset full_preset()
{
    ProfilePreset preset = preset_with("H.264", "AAC");
    preset.width = 640;
    preset.height = 480;
    preset.video_bitrate = 1200;
    set_text(preset.frame_rate, "25");
    set_text(preset.aspect_ratio, "4:3");
    set_text(preset.sample_rate, "44100");
    set_text(preset.audio_bitrate, "128");
    set_text(preset.channels, "Stereo");
    return preset;
}

}  // namespace

// Video bitrate 1200 becomes 1200000 and audio text "128" becomes 128000, so both are read as
// kilobits and stored as bits; "Stereo" gives layout mask 3.
TEST(ApplyPreset, FillsEveryFieldOfTheSettings)
{
    ConversionSettings settings = applied(full_preset());
    EXPECT_EQ(settings.valid, 1);
    EXPECT_STREQ(settings.video_codec, "h264");
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.video_bitrate, 1200000);
    EXPECT_STREQ(settings.frame_rate, "25");
    EXPECT_STREQ(settings.aspect_ratio, "4:3");
    EXPECT_STREQ(settings.audio_codec, "aac");
    EXPECT_EQ(settings.sample_rate, 44100);
    EXPECT_EQ(settings.audio_bitrate, 128000);
    EXPECT_EQ(settings.channel_layout, 3u);
}

TEST(ApplyPreset, OverwritesWhatTheSettingsHeld)
{
    ConversionSettings settings = applied(full_preset());
    // Applying a mostly blank preset over full settings must replace every field rather than keep
    // the old values. channel_layout stays 3 only because empty channel text also maps to 3, and
    // valid is still set to 1.
    apply_preset(preset_with("", "MP3"), settings);
    EXPECT_STREQ(settings.video_codec, "");
    EXPECT_EQ(settings.width, 0);
    EXPECT_EQ(settings.height, 0);
    EXPECT_EQ(settings.video_bitrate, 0);
    EXPECT_STREQ(settings.frame_rate, "");
    EXPECT_STREQ(settings.aspect_ratio, "");
    EXPECT_STREQ(settings.audio_codec, "mp3");
    EXPECT_EQ(settings.sample_rate, 0);
    EXPECT_EQ(settings.audio_bitrate, 0);
    EXPECT_EQ(settings.channel_layout, 3u);
    EXPECT_EQ(settings.valid, 1);
}

TEST(ApplyPreset, EncoderNamesInPresetsGiveNoCodec)
{
    // Codecs are matched by their display names: encoder-style or lowercase names such as "h264",
    // "aac" and "theora" give an empty codec. "No Audio" likewise leaves the audio codec empty.
    ConversionSettings settings = applied(preset_with("h264", "aac"));
    EXPECT_STREQ(settings.video_codec, "");
    EXPECT_STREQ(settings.audio_codec, "");
    EXPECT_STREQ(applied(preset_with("Theora", "Ogg Vorbis")).video_codec, "theora");
    EXPECT_STREQ(applied(preset_with("theora", "No Audio")).video_codec, "");
    EXPECT_STREQ(applied(preset_with("VP8", "No Audio")).audio_codec, "");
}

TEST(ApplyPreset, FrameRateKeepsTheTextBeforeItsFirstBlank)
{
    ProfilePreset preset = preset_with("H.264", "AAC");
    // "29.97 fps" is cut at the first blank to give "29.97". An exact "Original" or an empty text
    // clears the field, while lowercase "original" passes through unchanged, so the match is
    // case-sensitive.
    set_text(preset.frame_rate, "29.97 fps");
    EXPECT_STREQ(applied(preset).frame_rate, "29.97");
    set_text(preset.frame_rate, "Original");
    EXPECT_STREQ(applied(preset).frame_rate, "");
    set_text(preset.frame_rate, "");
    EXPECT_STREQ(applied(preset).frame_rate, "");
    set_text(preset.frame_rate, "original");
    EXPECT_STREQ(applied(preset).frame_rate, "original");
}

TEST(ApplyPreset, AspectRatioOriginalOrEmptyKeepsTheSources)
{
    ProfilePreset preset = preset_with("H.264", "AAC");
    set_text(preset.aspect_ratio, "Original");
    EXPECT_STREQ(applied(preset).aspect_ratio, "");
    set_text(preset.aspect_ratio, "");
    EXPECT_STREQ(applied(preset).aspect_ratio, "");
    set_text(preset.aspect_ratio, "16:9");
    EXPECT_STREQ(applied(preset).aspect_ratio, "16:9");
}

TEST(ApplyPreset, AudioBitrateIsTheNumberAtItsStartInKilobits)
{
    ProfilePreset preset = preset_with("", "MP3");
    set_text(preset.audio_bitrate, "128 kbps");
    EXPECT_EQ(applied(preset).audio_bitrate, 128000);
    set_text(preset.audio_bitrate, "128");
    EXPECT_EQ(applied(preset).audio_bitrate, 128000);
    // The text has no leading digits, so the bitrate is 0.
    set_text(preset.audio_bitrate, "kbps");
    EXPECT_EQ(applied(preset).audio_bitrate, 0);
}

TEST(ApplyPreset, SampleRateIsTheNumberAtItsStart)
{
    ProfilePreset preset = preset_with("", "MP3");
    set_text(preset.sample_rate, "48000 Hz");
    EXPECT_EQ(applied(preset).sample_rate, 48000);
    set_text(preset.sample_rate, "");
    EXPECT_EQ(applied(preset).sample_rate, 0);
}

TEST(ApplyPreset, ChannelsGiveTheLayoutMask)
{
    ProfilePreset preset = preset_with("", "AAC");
    // Unknown words such as "Quad", "Original" and empty text all fall back to 3, the same mask as
    // "Stereo"; "Mono" gives 4 and "Surround" gives 7.
    const std::vector<std::pair<const char *, uint64_t>> cases = {
        {"Mono", 4}, {"Stereo", 3}, {"Surround", 7}, {"Original", 3}, {"Quad", 3}, {"", 3},
    };
    for (const auto &[word, mask] : cases) {
        set_text(preset.channels, word);
        EXPECT_EQ(applied(preset).channel_layout, mask) << word;
    }
}

TEST(ApplyPreset, HugeBitratesAreHeldAtTheLimit)
{
    ProfilePreset preset = full_preset();
    // 3000000 kilobits would be 3e9 bits, and "99999999" kilobits about 1e11 bits. Both exceed
    // 2147483647, the largest 32-bit signed value, so each is held at that limit.
    preset.video_bitrate = 3000000;
    set_text(preset.audio_bitrate, "99999999");
    ConversionSettings settings = applied(preset);
    EXPECT_EQ(settings.video_bitrate, 2147483647);
    EXPECT_EQ(settings.audio_bitrate, 2147483647);
}
