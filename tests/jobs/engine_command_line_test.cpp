/*
 * Checks how engine_arguments turns ConversionSettings into the engine's argument vector: the
 * order of the options, which ones drop out when a field is zero or empty, and the resampling
 * filter added for DV outputs. Every case starts from one full video job and changes a single
 * setting. The remaining tests cover count_packets, including its -1 for a stop request,
 * unreadable files or files that are not media. They also check that convert_file turns such
 * sources away before the engine opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>

#include "ffmpeg_headers.h"
#include "jobs/engine_command_line.h"
#include "test_media.h"

namespace {

// Each field maps to a visible argument: the bitrate of 1200000 becomes "-b:v 1200000", and 640 by
// 480 becomes "-s 640x480". The channel layout of 7 never appears in the vector.
ConversionSettings video_job()
{
    ConversionSettings settings{};
    set_text(settings.video_codec, "h264");
    settings.video_bitrate = 1200000;
    set_text(settings.frame_rate, "25");
    settings.width = 640;
    settings.height = 480;
    set_text(settings.aspect_ratio, "4:3");
    set_text(settings.audio_codec, "aac");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 128000;
    settings.channel_layout = 7;
    return settings;
}

using Vector = std::vector<std::string>;

}  // namespace

TEST(EngineArguments, BuildsTheVectorOfAJob)
{
    struct Case {
        const char *name;
        void (*change)(ConversionSettings &);
        Vector expected;
    } cases[] = {
        {"every video option", [](ConversionSettings &) {},
         {"start", "-i", "in.avi", "-strict", "-2", "-acodec", "aac", "-ar", "44100", "-ab", "128000",
          "-vcodec", "h264", "-b:v", "1200000", "-r", "25", "-s", "640x480", "-aspect", "4:3",
          "out.mp4"}},
        {"audio only", [](ConversionSettings &s) { s.video_codec[0] = '\0'; },
         {"start", "-i", "in.avi", "-strict", "-2", "-acodec", "aac", "-ar", "44100", "-ab", "128000",
          "-vn", "out.mp4"}},
        {"no size without a width",
         [](ConversionSettings &s) {
             // With the width at zero, "-s" is dropped; clearing the frame rate and aspect ratio
             // also drops "-r" and "-aspect", leaving only the codec and bitrate.
             s.width = 0;
             s.frame_rate[0] = '\0';
             s.aspect_ratio[0] = '\0';
         },
         {"start", "-i", "in.avi", "-strict", "-2", "-acodec", "aac", "-ar", "44100", "-ab", "128000",
          "-vcodec", "h264", "-b:v", "1200000", "out.mp4"}},
        {"a width without a height",
         [](ConversionSettings &s) {
             // Only the width decides whether "-s" is written, so a zero height still comes out as
             // "720x0".
             s.width = 720;
             s.height = 0;
         },
         {"start", "-i", "in.avi", "-strict", "-2", "-acodec", "aac", "-ar", "44100", "-ab", "128000",
          "-vcodec", "h264", "-b:v", "1200000", "-r", "25", "-s", "720x0", "-aspect", "4:3",
          "out.mp4"}},
        {"no audio",
         [](ConversionSettings &s) {
             // An empty audio codec turns "-acodec aac" into "-an", yet "-ar" and "-ab" are still
             // expected, with the sample rate written as 0.
             s.audio_codec[0] = '\0';
             s.sample_rate = 0;
         },
         {"start", "-i", "in.avi", "-strict", "-2", "-an", "-ar", "0", "-ab", "128000", "-vcodec",
          "h264", "-b:v", "1200000", "-r", "25", "-s", "640x480", "-aspect", "4:3", "out.mp4"}},
    };
    for (Case &c : cases) {
        ConversionSettings settings = video_job();
        c.change(settings);
        EXPECT_EQ(engine_arguments(settings, "in.avi", "out.mp4"), c.expected) << c.name;
    }
}

// The DV muxer needs sound from the first frame on: its jobs resample the
// sound to start with the picture and follow it.
TEST(EngineArguments, DvOutputsResampleTheSoundToFollowThePicture)
{
    // The extension is matched without regard to case ("Holiday.DV"), and only as the final
    // extension: "out.dv.mkv" gets no filter. A DV job without audio gets none either.
    struct Case {
        const char *output;
        bool audio;
        bool resampled;
    } cases[] = {
        {"out.dv", true, true},
        {"/videos/Holiday.DV", true, true},
        {"out.dv", false, false},
        {"out.mp4", true, false},
        {"out.dv.mkv", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.output << (c.audio ? " with" : " without") << " audio");
        ConversionSettings settings = video_job();
        if (!c.audio)
            settings.audio_codec[0] = '\0';
        const Vector arguments = engine_arguments(settings, "in.avi", c.output);
        const auto filter = std::find(arguments.begin(), arguments.end(), "-af");
        ASSERT_EQ(filter != arguments.end(), c.resampled);
        if (!c.resampled)
            continue;
        // In the base vector, "-ab" sits at index 9 and its value at 10, so the filter must come
        // no earlier than 11, directly after the audio options.
        ASSERT_GE(filter - arguments.begin(), 11) << "after the audio options";
        EXPECT_EQ(*(filter - 2), "-ab");
        EXPECT_EQ(*(filter + 1), "aresample=async=1:first_pts=0");
        // The output path must stay the last argument even once the filter is added.
        EXPECT_EQ(arguments.back(), c.output);
    }
}

TEST(EngineArguments, ChannelLayoutIsNeverAnArgument)
{
    Vector arguments = engine_arguments(video_job(), "in.avi", "out.mp4");
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-ac"), 0);
    // The base vector counts 22 entries, from "start" to "out.mp4", so no extra pair can slip in
    // for the channel layout.
    EXPECT_EQ(arguments.size(), 22u);
}

TEST(CountPackets, CountsEveryStreamsPackets)
{
    const std::string clip = clip_mp4_h264_aac();
    AVFormatContext *context = nullptr;
    ASSERT_EQ(avformat_open_input(&context, clip.c_str(), nullptr, nullptr), 0);
    // The duration is read only so that it can be printed if the count falls outside its bounds.
    const int64_t duration = context->duration;
    avformat_close_input(&context);
    const int packets = count_packets(clip.c_str());
    // 2 s of 25 fps video and of 1024-sample AAC frames at 44.1 kHz.
    EXPECT_GE(packets, 50 + 86) << "duration " << duration;
    EXPECT_LE(packets, 52 + 89) << "duration " << duration;
}

TEST(CountPackets, GivesMinusOneOnceAskedToStop)
{
    const std::string clip = clip_mp4_h264_aac();
    std::atomic<bool> stop = false;
    EXPECT_GT(count_packets(clip.c_str(), &stop), 0);
    stop = true;
    EXPECT_EQ(count_packets(clip.c_str(), &stop), -1);
    const std::string output = media_dir() + "/never-converted.mp4";
    // Removing first keeps a file left by an earlier run from failing the final exists check.
    std::filesystem::remove(output);
    EXPECT_EQ(convert_file(video_job(), clip.c_str(), output.c_str(), {.progress = nullptr, .stop = &stop}), -1);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(CountPackets, FilesThatAreNotMediaGiveMinusOne)
{
    const std::string path = media_dir() + "/not-media.bin";
    // Both a text file and a path that does not exist must give -1.
    std::ofstream(path) << "this is not a media file at all";
    EXPECT_EQ(count_packets(path.c_str()), -1);
    EXPECT_EQ(count_packets("/nonexistent/file.mp4"), -1);
}

TEST(ConvertFile, SourcesWithoutPacketsNeverReachTheEngine)
{
    const std::string path = media_dir() + "/not-media-either.bin";
    std::ofstream(path) << "still not media";
    // The engine names an input it cannot open in its log; nothing else
    // here would.
    static std::string log;
    log.clear();
    av_log_set_callback([](void *, int level, const char *format, va_list args) {
        // Higher levels are less severe, so only errors and worse are collected.
        if (level > AV_LOG_ERROR)
            return;
        char line[1024];
        vsnprintf(line, sizeof line, format, args);
        log += line;
    });
    const int result = convert_file(video_job(), path.c_str(), "out.mp4");
    // The default callback is restored before the checks, so a failure cannot leave this callback
    // installed for later tests.
    av_log_set_callback(av_log_default_callback);
    EXPECT_EQ(result, -1);
    // The path missing from the error log shows the source was refused before the engine tried to
    // open it.
    EXPECT_EQ(log.find(path), std::string::npos) << log;
}
