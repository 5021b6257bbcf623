// The shipped codec profiles offer only what their encoder and container
// take: every frame size, frame rate and custom bound of a video codec, and
// every sample rate and channel mode of an audio codec at the highest
// bitrate the settings dialog offers (the one it selects).
#include "ffmpeg_checks.h"
#include "format_case.h"
#include "profiles/leading_integer.h"
#include "profiles/vocabularies.h"

#include <gtest/gtest.h>

namespace {

// The Video and Audio tables name every profile file with codec profiles:
// the other categories share the containers of the Video table.
std::vector<FormatCase> formats_with_their_own_codec_profiles()
{
    std::vector<FormatCase> cases;
    for (const FormatCase &format : all_format_cases()) {
        std::string category = format.category;
        if (category == "Video" || category == "Audio")
            cases.push_back(format);
    }
    return cases;
}

bool is_list_word(const std::string &item)
{
    return item == original_item || item == custom_item;
}

// The first item that names a value, or "Original" (the source's) when none does.
std::string first_concrete_item(const std::vector<std::string> &items)
{
    for (const std::string &item : items) {
        if (!is_list_word(item))
            return item;
    }
    return original_item;
}

void set_frame_size(ConversionSettings &settings, const std::string &item)
{
    FrameSizeText size = split_frame_size(item);
    settings.width = is_list_word(item) ? 0 : leading_integer(size.width);
    settings.height = is_list_word(item) ? 0 : leading_integer(size.height);
}

void set_frame_rate(ConversionSettings &settings, const std::string &item)
{
    set_text(settings.frame_rate, item == original_item ? "" : frame_rate_value(item.c_str()).c_str());
}

ConversionSettings video_settings(const VideoCodecProfile &profile)
{
    ConversionSettings settings{};
    set_text(settings.video_codec, video_encoder_name(profile.codec));
    set_frame_size(settings, first_concrete_item(profile.frame_sizes));
    set_frame_rate(settings, first_concrete_item(profile.frame_rates));
    settings.video_bitrate = profile.max_bitrate * 1000;
    return settings;
}

// The audio settings as the dialog leaves them: its highest bitrate selected.
void set_audio(ConversionSettings &settings, const AudioCodecProfile &profile, const std::string &sample_rate,
               const std::string &channels)
{
    set_text(settings.audio_codec, audio_encoder_name(profile.codec));
    settings.sample_rate = leading_integer(sample_rate);
    settings.channel_layout = channel_layout_of(channels.c_str());
    std::vector<std::string> bitrates = build_audio_bitrate_list(profile.codec, sample_rate.c_str(), channels.c_str());
    settings.audio_bitrate = bitrates.empty() ? 0 : leading_integer(bitrates.back()) * 1000;
}

class EveryCodecProfile : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override
    {
        av_log_set_level(AV_LOG_ERROR);
        catalogue_ = shipped_catalogue(GetParam());
    }

    void expect_accepted(const ConversionSettings &settings, const std::string &what) const
    {
        EXPECT_EQ(check_encoders_and_header(settings, GetParam().entry->container_name), "") << what;
    }

    // The settings that go with an audio codec: none for audio formats, the
    // first video codec's first concrete size and rate otherwise.
    ConversionSettings video_companion() const
    {
        if (catalogue_.video_profiles.empty())
            return {};
        return video_settings(catalogue_.video_profiles.front());
    }

    ProfileCatalogue catalogue_;
};

}  // namespace

TEST_P(EveryCodecProfile, EveryOfferedFrameSizeOpens)
{
    for (const VideoCodecProfile &profile : catalogue_.video_profiles) {
        for (const std::string &size : profile.frame_sizes) {
            if (size == custom_item)
                continue;
            ConversionSettings settings = video_settings(profile);
            set_frame_size(settings, size);
            expect_accepted(settings, std::string(profile.codec) + " at size " + size);
        }
    }
}

TEST_P(EveryCodecProfile, EveryOfferedFrameRateOpens)
{
    for (const VideoCodecProfile &profile : catalogue_.video_profiles) {
        for (const std::string &rate : profile.frame_rates) {
            ConversionSettings settings = video_settings(profile);
            set_frame_rate(settings, rate);
            expect_accepted(settings, std::string(profile.codec) + " at rate " + rate);
        }
    }
}

TEST_P(EveryCodecProfile, CustomSizeBoundsOpen)
{
    for (const VideoCodecProfile &profile : catalogue_.video_profiles) {
        EXPECT_LE(profile.min_width, profile.max_width) << profile.codec;
        EXPECT_LE(profile.min_height, profile.max_height) << profile.codec;
        EXPECT_LE(profile.min_bitrate, profile.max_bitrate) << profile.codec;
        EXPECT_GT(profile.min_bitrate, 0) << profile.codec;
        ConversionSettings settings = video_settings(profile);
        settings.width = profile.min_width;
        settings.height = profile.min_height;
        settings.video_bitrate = profile.min_bitrate * 1000;
        expect_accepted(settings, std::string(profile.codec) + " at its smallest size and bitrate");
        settings.width = profile.max_width;
        settings.height = profile.max_height;
        settings.video_bitrate = profile.max_bitrate * 1000;
        expect_accepted(settings, std::string(profile.codec) + " at its largest size and bitrate");
    }
}

TEST_P(EveryCodecProfile, EveryOfferedSampleRateAndChannelModeOpens)
{
    for (const AudioCodecProfile &profile : catalogue_.audio_profiles) {
        if (std::string(profile.codec) == no_audio_codec) {
            expect_accepted(video_companion(), "video without audio");
            continue;
        }
        EXPECT_FALSE(profile.sample_rates.empty()) << profile.codec;
        EXPECT_FALSE(profile.channel_modes.empty()) << profile.codec;
        for (const std::string &rate : profile.sample_rates) {
            for (const std::string &channels : profile.channel_modes) {
                ConversionSettings settings = video_companion();
                set_audio(settings, profile, rate, channels);
                expect_accepted(settings, std::string(profile.codec) + " at " + rate + " Hz, " + channels);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProfileFiles, EveryCodecProfile, ::testing::ValuesIn(formats_with_their_own_codec_profiles()),
                         format_case_name);
