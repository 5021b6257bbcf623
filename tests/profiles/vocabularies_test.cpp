// Codec and parameter vocabularies, build_audio_bitrate_list.
#include "profiles/vocabularies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Builds the expected list texts in the given order. For example, `{32, 40}` gives `"32 kbps"` and
// `"40 kbps"`.
std::vector<std::string> kbps_items(std::initializer_list<int> kilobits)
{
    std::vector<std::string> items;
    for (int value : kilobits)
        items.push_back(std::to_string(value) + " kbps");
    return items;
}

}  // namespace

// Each display name maps to exactly one encoder name.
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

// Lookups match the display name exactly and are case-sensitive. Encoder names, a trailing blank,
// empty text and a null pointer all give an empty string rather than null.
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

// Only the exact words Mono, Stereo and Surround have their own layout. Any other word, including
// lower-case "mono", "Original" and empty text, gets Stereo's value. The channel factor falls back
// to 1 instead.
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

// The eleven per-channel values are the base from which `build_audio_bitrate_list` builds its
// items.
TEST(Vocabularies, AspectRatiosAndPerChannelBitrates)
{
    EXPECT_STREQ(aspect_ratio_items[0], "Original");
    EXPECT_STREQ(aspect_ratio_items[1], "4:3");
    EXPECT_STREQ(aspect_ratio_items[2], "16:9");
    EXPECT_THAT(per_channel_audio_bitrates, ElementsAre(32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160));
}

// The text is split at the first `x`. Text with no `x` goes wholly into the width and leaves the
// height empty.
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

// The value is the text up to the first blank, and a null pointer gives an empty string.
TEST(Vocabularies, FrameRateValueEndsAtTheFirstBlank)
{
    EXPECT_EQ(frame_rate_value("29.97 fps"), "29.97");
    EXPECT_EQ(frame_rate_value("25"), "25");
    EXPECT_EQ(frame_rate_value(""), "");
    EXPECT_EQ(frame_rate_value(nullptr), "");
}

// Up to 24000 Hz only the first six per-channel values (32 to 80) are used, each multiplied by the
// channel factor. For Stereo that gives 32 × 2 = 64 up to 80 × 2 = 160.
TEST(BuildAudioBitrateList, LowSampleRatesStopAt80PerChannel)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "22050", "Mono"), kbps_items({32, 40, 48, 56, 64, 80}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "24000", "Stereo"), kbps_items({64, 80, 96, 112, 128, 160}));
}

// Above 24000 Hz all eleven values are used. Surround's factor of 3 turns 32 into 96 and 160 into
// 480. Since 24001 already gets eleven items, the low-rate limit includes 24000.
TEST(BuildAudioBitrateList, HigherSampleRatesOfferAllElevenValues)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "48000", "Surround"),
              kbps_items({96, 120, 144, 168, 192, 240, 288, 336, 384, 432, 480}));
    EXPECT_EQ(build_audio_bitrate_list("AAC", "44100", "Stereo"),
              kbps_items({64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "24001", "Mono").size(), 11u);
}

// The three expected values fit this rule: rate × 16 / 1000, cut to a whole number, then times the
// channel factor. For example, 44100 gives 705, and 705 × 2 = 1410. Likewise 22050 gives 352, and
// 352 × 3 = 1056.
TEST(BuildAudioBitrateList, PcmOffersItsOneBitrate)
{
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "48000", "Mono"), kbps_items({768}));
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "44100", "Stereo"), kbps_items({1410}));
    EXPECT_EQ(build_audio_bitrate_list("PCM little-endian", "22050", "Surround"), kbps_items({1056}));
}

// "Original" counts as factor 1. An empty sample rate falls in the low-rate range, so Stereo gets
// six doubled values.
TEST(BuildAudioBitrateList, OtherChannelWordsCountAsOneChannel)
{
    EXPECT_EQ(build_audio_bitrate_list("MP3", "8000", "Original"), kbps_items({32, 40, 48, 56, 64, 80}));
    EXPECT_EQ(build_audio_bitrate_list("MP3", "", "Stereo"), kbps_items({64, 80, 96, 112, 128, 160}));
}
