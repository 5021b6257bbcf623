// The shipped profile files, walked over every format of the five tables:
// each format has a preset, and what it names exists in the linked FFmpeg
// build and goes into its container.
#include "ffmpeg_checks.h"
#include "format_case.h"
#include "profiles/leading_integer.h"
#include "profiles/vocabularies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The suite is parameterised over every FormatCase from all_format_cases. SetUp loads that
// format's shipped catalogue again before each test, so tests never share a catalogue.
class ShippedProfiles : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override
    {
        // Limits FFmpeg logging to errors while encoders and muxers are looked up.
        av_log_set_level(AV_LOG_ERROR);
        catalogue_ = shipped_catalogue(GetParam());
    }

    std::string container() const { return GetParam().entry->container_name; }

    // Checks that the engine finds an encoder for name and that the
    // container's muxer does not refuse it.
    void expect_usable_encoder(const char *encoder_name, const char *display_name) const
    {
        SCOPED_TRACE(std::string("codec \"") + display_name + "\"");
        // An empty encoder name means the display name had no mapping. An ASSERT failure returns
        // only from this helper, so the calling test goes on to its next check.
        ASSERT_STRNE(encoder_name, "") << "not a known display name";
        const AVCodec *encoder = engine_encoder(encoder_name);
        ASSERT_NE(encoder, nullptr) << "FFmpeg has no encoder for " << encoder_name;
        const AVOutputFormat *muxer = muxer_for_container(container());
        ASSERT_NE(muxer, nullptr) << "FFmpeg has no muxer for ." << container();
        // The muxer is asked about the encoder's codec id, since the container judges codecs
        // rather than encoders.
        EXPECT_FALSE(muxer_refuses(muxer, encoder->id)) << muxer->name << " refuses " << encoder->name;
    }

    ProfileCatalogue catalogue_;
};

// Returns the first profile whose codec text equals codec, or null when none does; the pointer
// points into profiles.
template <typename Profile>
const Profile *profile_named(const std::vector<Profile> &profiles, const char *codec)
{
    for (const Profile &profile : profiles) {
        if (std::string(profile.codec) == codec)
            return &profile;
    }
    return nullptr;
}

bool offers(const std::vector<std::string> &items, const std::string &item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

void expect_video_within_offer(const ProfilePreset &preset, const VideoCodecProfile &profile)
{
    // A width of 0 is checked against original_item, so the profile must list the Original size.
    if (preset.width == 0) {
        EXPECT_TRUE(offers(profile.frame_sizes, original_item)) << "size Original is not offered";
    } else {
        std::string size = std::to_string(preset.width) + "x" + std::to_string(preset.height);
        // A size missing from the list still passes when the profile offers custom_item and both
        // sides lie within its inclusive minimum and maximum bounds.
        bool custom_fits = offers(profile.frame_sizes, custom_item) && preset.width >= profile.min_width &&
                           preset.width <= profile.max_width && preset.height >= profile.min_height &&
                           preset.height <= profile.max_height;
        EXPECT_TRUE(offers(profile.frame_sizes, size) || custom_fits) << "size " << size << " is not offered";
    }
    EXPECT_TRUE(offers(profile.frame_rates, preset.frame_rate)) << "rate " << preset.frame_rate << " is not offered";
    EXPECT_GE(preset.video_bitrate, profile.min_bitrate);
    EXPECT_LE(preset.video_bitrate, profile.max_bitrate);
}

void expect_audio_within_offer(const ProfilePreset &preset, const AudioCodecProfile &profile)
{
    EXPECT_TRUE(offers(profile.sample_rates, preset.sample_rate))
        << "sample rate " << preset.sample_rate << " is not offered";
    EXPECT_TRUE(offers(profile.channel_modes, preset.channels)) << "channels " << preset.channels << " are not offered";
    std::vector<std::string> bitrates =
        build_audio_bitrate_list(preset.audio_codec, preset.sample_rate, preset.channels);
    // Only the leading integer of the preset's bitrate text is kept and written as "N kbps". This
    // matches the dialog's list, which is built for this codec, sample rate and channel mode.
    std::string bitrate = std::to_string(leading_integer(preset.audio_bitrate)) + " kbps";
    EXPECT_TRUE(offers(bitrates, bitrate)) << "audio bitrate " << bitrate << " is not in the dialog's list";
}

}  // namespace

TEST_P(ShippedProfiles, FirstPresetNamesEncodersThatTheContainerAccepts)
{
    ASSERT_FALSE(catalogue_.presets.empty()) << "no preset";
    const ProfilePreset &first = catalogue_.presets.front();
    ConversionSettings settings{};
    apply_preset(first, settings);

    // An audio format must leave the video codec empty; every other format must name a usable
    // video encoder.
    if (is_audio_format(GetParam()))
        EXPECT_STREQ(settings.video_codec, "");
    else
        expect_usable_encoder(settings.video_codec, first.video_codec);
    expect_usable_encoder(settings.audio_codec, first.audio_codec);
}

TEST_P(ShippedProfiles, OffersOnlyCodecsThatTheContainerAccepts)
{
    if (is_audio_format(GetParam()))
        EXPECT_TRUE(catalogue_.video_profiles.empty());
    else
        EXPECT_FALSE(catalogue_.video_profiles.empty());
    // Every format, audio or video, must offer at least one audio codec profile.
    EXPECT_FALSE(catalogue_.audio_profiles.empty());

    for (const VideoCodecProfile &profile : catalogue_.video_profiles)
        expect_usable_encoder(video_encoder_name(profile.codec), profile.codec);
    for (const AudioCodecProfile &profile : catalogue_.audio_profiles) {
        // The no_audio_codec entry is exempt, so only the other audio profiles are checked against
        // encoders.
        if (std::string(profile.codec) != no_audio_codec)
            expect_usable_encoder(audio_encoder_name(profile.codec), profile.codec);
    }
}

TEST_P(ShippedProfiles, PresetsChooseFromWhatTheCodecProfilesOffer)
{
    for (const ProfilePreset &preset : catalogue_.presets) {
        SCOPED_TRACE(std::string("preset \"") + preset.name + "\"");
        if (!is_audio_format(GetParam())) {
            const VideoCodecProfile *video = profile_named(catalogue_.video_profiles, preset.video_codec);
            // ADD_FAILURE records the missing codec and continues, so the preset's audio codec is
            // still checked.
            if (video)
                expect_video_within_offer(preset, *video);
            else
                ADD_FAILURE() << "video codec " << preset.video_codec << " is not offered";
        }
        const AudioCodecProfile *audio = profile_named(catalogue_.audio_profiles, preset.audio_codec);
        if (audio)
            expect_audio_within_offer(preset, *audio);
        else
            ADD_FAILURE() << "audio codec " << preset.audio_codec << " is not offered";
    }
}

TEST_P(ShippedProfiles, EveryPresetOpensItsEncodersAndWritesItsContainer)
{
    for (const ProfilePreset &preset : catalogue_.presets) {
        ConversionSettings settings{};
        apply_preset(preset, settings);
        // An empty string means the encoders opened and the container header was written.
        EXPECT_EQ(check_encoders_and_header(settings, container()), "") << "preset \"" << preset.name << "\"";
    }
}

// format_case_name gives each instance a readable name, so a failure points at its format.
INSTANTIATE_TEST_SUITE_P(ProfileFiles, ShippedProfiles, ::testing::ValuesIn(all_format_cases()), format_case_name);
