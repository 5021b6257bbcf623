// Codec and parameter vocabularies, apply_preset, build_audio_bitrate_list.
#include "profiles/vocabularies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

ProfilePreset preset_with(const char *video_codec, const char *audio_codec)
{
    ProfilePreset preset{};
    set_text(preset.name, "Test");
    set_text(preset.video_codec, video_codec);
    set_text(preset.audio_codec, audio_codec);
    return preset;
}

ConversionSettings applied(const ProfilePreset &preset)
{
    ConversionSettings settings{};
    apply_preset(preset, settings);
    return settings;
}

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

std::vector<std::string> kbps_items(std::initializer_list<int> kilobits)
{
    std::vector<std::string> items;
    for (int value : kilobits)
        items.push_back(std::to_string(value) + " kbps");
    return items;
}

}  // namespace

TEST(Vocabularies, VideoCodecTable)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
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
    for (const auto &[display_name, encoder_name] : expected)
        EXPECT_STREQ(video_encoder_name(display_name.c_str()), encoder_name.c_str()) << display_name;
}

TEST(Vocabularies, AudioCodecTable)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MP3", "mp3"},
        {"MP2", "mp2"},
        {"AAC", "aac"},
        {"AC3", "ac3"},
        {"Ogg Vorbis", "vorbis"},
        {"WMA", "wmav2"},
        {"PCM little-endian", "pcm_s16le"},
        {"FLAC", "flac"},
    };
    for (const auto &[display_name, encoder_name] : expected)
        EXPECT_STREQ(audio_encoder_name(display_name.c_str()), encoder_name.c_str()) << display_name;
}

TEST(Vocabularies, CodecNamesAreComparedExactly)
{
    EXPECT_STREQ(video_encoder_name("h264"), "");
    EXPECT_STREQ(video_encoder_name("theora"), "");
    EXPECT_STREQ(video_encoder_name("H.264 "), "");
    EXPECT_STREQ(video_encoder_name(""), "");
    EXPECT_STREQ(video_encoder_name(nullptr), "");
    EXPECT_STREQ(audio_encoder_name("mp3"), "");
    EXPECT_STREQ(audio_encoder_name("No Audio"), "");
    EXPECT_STREQ(audio_encoder_name(""), "");
}

TEST(Vocabularies, ChannelModeTable)
{
    EXPECT_EQ(channel_layout_of("Mono"), 4u);
    EXPECT_EQ(channel_layout_of("Stereo"), 3u);
    EXPECT_EQ(channel_layout_of("Surround"), 7u);
    EXPECT_EQ(channel_layout_of("Original"), 3u);
    EXPECT_EQ(channel_layout_of("mono"), 3u);
    EXPECT_EQ(channel_layout_of(""), 3u);

    EXPECT_EQ(channel_factor_of("Mono"), 1);
    EXPECT_EQ(channel_factor_of("Stereo"), 2);
    EXPECT_EQ(channel_factor_of("Surround"), 3);
    EXPECT_EQ(channel_factor_of("5.1"), 1);
}

TEST(Vocabularies, AspectRatiosAndPerChannelBitrates)
{
    EXPECT_STREQ(aspect_ratio_items[0], "Original");
    EXPECT_STREQ(aspect_ratio_items[1], "4:3");
    EXPECT_STREQ(aspect_ratio_items[2], "16:9");
    EXPECT_THAT(per_channel_audio_bitrates, ElementsAre(32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160));
}

TEST(Vocabularies, FrameSizeItemSplitsAtItsFirstX)
{
    FrameSizeText size = split_frame_size("640x480");
    EXPECT_EQ(size.width, "640");
    EXPECT_EQ(size.height, "480");

    FrameSizeText no_x = split_frame_size("Custom");
    EXPECT_EQ(no_x.width, "Custom");
    EXPECT_EQ(no_x.height, "");

    FrameSizeText two_x = split_frame_size("1x2x3");
    EXPECT_EQ(two_x.width, "1");
    EXPECT_EQ(two_x.height, "2x3");
}

TEST(Vocabularies, FrameRateValueEndsAtTheFirstBlank)
{
    EXPECT_EQ(frame_rate_value("29.97 fps"), "29.97");
    EXPECT_EQ(frame_rate_value("25"), "25");
    EXPECT_EQ(frame_rate_value(""), "");
    EXPECT_EQ(frame_rate_value(nullptr), "");
}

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
    preset.video_bitrate = 3000000;
    set_text(preset.audio_bitrate, "99999999");
    ConversionSettings settings = applied(preset);
    EXPECT_EQ(settings.video_bitrate, 2147483647);
    EXPECT_EQ(settings.audio_bitrate, 2147483647);
}

TEST(BuildAudioBitrateList, LowSampleRatesStopAt80PerChannel)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "22050", "Mono"), kbps_items({32, 40, 48, 56, 64, 80}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "24000", "Stereo"), kbps_items({64, 80, 96, 112, 128, 160}));
}

TEST(BuildAudioBitrateList, HigherSampleRatesOfferAllElevenValues)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "48000", "Surround"),
              kbps_items({96, 120, 144, 168, 192, 240, 288, 336, 384, 432, 480}));
    EXPECT_EQ(build_audio_bitrate_list("AAC", "44100", "Stereo"),
              kbps_items({64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "24001", "Mono").size(), 11u);
}

TEST(BuildAudioBitrateList, PcmOffersItsOneBitrate)
{
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "48000", "Mono"), kbps_items({768}));
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "44100", "Stereo"), kbps_items({1410}));
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "22050", "Surround"), kbps_items({1056}));
}

TEST(BuildAudioBitrateList, OtherChannelWordsCountAsOneChannel)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "8000", "Original"), kbps_items({32, 40, 48, 56, 64, 80}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "", "Stereo"), kbps_items({64, 80, 96, 112, 128, 160}));
}
