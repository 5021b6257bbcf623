// The product from end to end: every format of the five tables, with the
// first preset of its shipped profiles, converts a generated clip through
// convert_file and run_engine, and the output opens again with the streams,
// codecs, size and length the job asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "format_case.h"
#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "rich_clips.h"
#include "temporary_folder.h"
#include "test_media.h"

namespace {

// The codec an engine encoder name stands for: by encoder name first, then
// by codec descriptor, as the engine looks it up.
AVCodecID codec_of(const char *name)
{
    if (const AVCodec *encoder = avcodec_find_encoder_by_name(name))
        return encoder->id;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name);
    return descriptor ? descriptor->id : AV_CODEC_ID_NONE;
}

// The length of one coded audio frame of the stream, in seconds; codecs
// without fixed frames count as 50 ms.
double audio_frame_length(const ProbedStream &stream)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(stream.codec);
    const std::string name = descriptor ? descriptor->name : "";
    int samples = 0;
    if (name == "aac")
        samples = 1024;
    else if (name == "mp3" || name == "mp2")
        samples = 1152;
    else if (name == "ac3")
        samples = 1536;
    else if (name == "vorbis")
        samples = 2048;
    else if (name == "wmav2")
        samples = 2048;
    return samples && stream.sample_rate ? static_cast<double>(samples) / stream.sample_rate : 0.05;
}

double frame_rate_of(const ConversionSettings &settings, double source_rate)
{
    const double rate = settings.frame_rate[0] ? std::atof(settings.frame_rate) : 0;
    return rate > 0 ? rate : source_rate;
}

// 1 s of H.264 320x240 at 25 fps and AAC 44.1 kHz stereo in MP4, sound
// and picture both starting at 0.
std::string source_clip()
{
    return make_clip({.file_name = "every-format.mp4",
                      .duration = 1.0,
                      .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
}

class EveryFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
    void TearDown() override { av_log_set_level(AV_LOG_INFO); }
};

}  // namespace

TEST_P(EveryFormat, ConvertsTheClipWithItsFirstPreset)
{
    const FormatCase &format = GetParam();
    ProfileCatalogue catalogue;
    catalogue.load(format.category, format.entry->format_key, format.entry->container_name);
    ASSERT_FALSE(catalogue.presets.empty()) << "no preset";
    ConversionSettings settings{};
    apply_preset(catalogue.presets[0], settings);

    const std::string source = source_clip();
    const ProbedFile original = probe_media(source);
    ASSERT_TRUE(original.opened()) << original;
    TemporaryFolder folder;
    const std::string output = folder.file(std::string("out.") + format.entry->container_name);

    ASSERT_EQ(convert_file(settings, source.c_str(), output.c_str()), 0)
        << "video " << settings.video_codec << ", audio " << settings.audio_codec;
    const ProbedFile converted = probe_media(output);
    ASSERT_TRUE(converted.opened()) << converted;
    SCOPED_TRACE(testing::Message() << "converted: " << converted);

    const bool has_video = settings.video_codec[0] != '\0';
    const bool has_audio = settings.audio_codec[0] != '\0';
    ASSERT_EQ(converted.count(AVMEDIA_TYPE_VIDEO), has_video ? 1 : 0);
    ASSERT_EQ(converted.count(AVMEDIA_TYPE_AUDIO), has_audio ? 1 : 0);
    EXPECT_EQ(static_cast<int>(converted.streams.size()), int{has_video} + int{has_audio});

    if (has_video) {
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        const ProbedStream &source_video = *original.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(video.codec, codec_of(settings.video_codec)) << avcodec_get_name(video.codec);
        if (settings.width) {
            // The preset's size is a box: the frame is the box with the
            // picture padded inside, or the picture itself, as large as
            // fits and as wide as the source's 4:3.
            const bool boxed = video.width == settings.width && video.height == settings.height;
            if (!boxed) {
                EXPECT_LE(video.width, settings.width);
                EXPECT_LE(video.height, settings.height);
                EXPECT_TRUE(video.width == settings.width || video.height == settings.height);
                const double sample_aspect =
                    video.sample_aspect_ratio.num ? av_q2d(video.sample_aspect_ratio) : 1.0;
                EXPECT_NEAR(video.width * sample_aspect / video.height, 4.0 / 3, 0.01);
            }
        } else {
            EXPECT_EQ(video.width, source_video.width);
            EXPECT_EQ(video.height, source_video.height);
        }
        const double frame = 1 / frame_rate_of(settings, 25);
        EXPECT_NEAR(video.duration(), source_video.duration(), 2 * frame + 1e-6);
    }
    if (has_audio) {
        const ProbedStream &audio = *converted.first(AVMEDIA_TYPE_AUDIO);
        const ProbedStream &source_audio = *original.first(AVMEDIA_TYPE_AUDIO);
        EXPECT_EQ(audio.codec, codec_of(settings.audio_codec)) << avcodec_get_name(audio.codec);
        EXPECT_EQ(audio.sample_rate, settings.sample_rate);
        EXPECT_EQ(audio.channels, av_popcount64(settings.channel_layout));
        const double tolerance = 2 * FFMAX(audio_frame_length(audio), audio_frame_length(source_audio));
        EXPECT_NEAR(audio.duration(), source_audio.duration(), tolerance + 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, EveryFormat, ::testing::ValuesIn(all_format_cases()), format_case_name);

// Regression: the DV muxer needs sound from the first frame on, and a phone
// clip whose sound starts a little after its picture failed ("Insufficient
// audio data or severe sync problem").
TEST(DigitalVideo, ClipWhoseSoundStartsLateConverts)
{
    av_log_set_level(AV_LOG_QUIET);
    const FormatEntry *dv = nullptr;
    for (const FormatEntry &entry : formats_of_category(0))
        if (std::string(entry.container_name) == "dv")
            dv = &entry;
    ASSERT_NE(dv, nullptr);
    ProfileCatalogue catalogue;
    catalogue.load(category_names[0], dv->format_key, dv->container_name);
    ASSERT_FALSE(catalogue.presets.empty());
    ConversionSettings settings{};
    apply_preset(catalogue.presets[0], settings);

    const std::string source = clip_with_late_audio();
    TemporaryFolder folder;
    const std::string output = folder.file("late.dv");
    const int result = convert_file(settings, source.c_str(), output.c_str());
    av_log_set_level(AV_LOG_INFO);
    ASSERT_EQ(result, 0);

    const ProbedFile converted = probe_media(output);
    ASSERT_TRUE(converted.opened()) << converted;
    ASSERT_EQ(converted.count(AVMEDIA_TYPE_VIDEO), 1) << converted;
    ASSERT_EQ(converted.count(AVMEDIA_TYPE_AUDIO), 1) << converted;
    const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codec, AV_CODEC_ID_DVVIDEO);
    EXPECT_NEAR(video.duration(), 2.0, 2 * 0.04) << converted;
    // DV carries its sound in the video frames: one packet of it per frame.
    EXPECT_EQ(converted.first(AVMEDIA_TYPE_AUDIO)->packets, video.packets) << converted;
}
