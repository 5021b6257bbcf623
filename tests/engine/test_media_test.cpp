// The test media generator: every clip it makes opens again with the streams,
// codecs and duration asked for, and a clip is made once, whole, even when
// several tests ask at the same time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg_libs.h"
#include "test_media.h"

namespace fs = std::filesystem;

namespace {

// A demuxer opened on path with its stream information read; error holds the
// first failure.
struct Input {
    // Owned by this object; when the open fails the library leaves it null, and the destructor's
    // close then does nothing.
    AVFormatContext *context = nullptr;
    int error = 0;

    explicit Input(const std::string &path)
    {
        // Stream information is read only after a successful open, so error keeps the first
        // negative code.
        error = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
        if (error >= 0)
            error = avformat_find_stream_info(context, nullptr);
    }
    ~Input() { avformat_close_input(&context); }
    // Copies are refused because two owners would close the same context twice.
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Does no bounds check: callers assert nb_streams before asking for an index.
    const AVCodecParameters &stream(int index) const { return *context->streams[index]->codecpar; }
};

// Video when width is set, audio otherwise.
struct ExpectedStream {
    AVCodecID codec;
    int width = 0;
    int height = 0;
    // Compared exactly with the packet count; 0 marks an audio stream, whose packets are only
    // required to exist.
    int frames = 0;  // video frames in the file
    int sample_rate = 0;
    int channels = 0;
};

struct ReadyClip {
    const char *name;
    std::string (*make)();
    double duration;  // seconds asked for
    // For example the MP3 entry allows two frames, 2 * 1152 / 44100, about 0.052 s, and the test
    // adds 1 ms on top.
    double frame;     // the tolerance: the longest frame of its streams, in seconds
    std::vector<ExpectedStream> streams;
};

// Lets googletest print a parameter by its name instead of dumping its bytes.
void PrintTo(const ReadyClip &clip, std::ostream *out)
{
    *out << clip.name;
}

// Each entry becomes one test instance named after its name field, so names must stay valid test
// names: letters, digits and underscores.
const ReadyClip ready_clips[] = {
    {"mp4_h264_aac", clip_mp4_h264_aac, 2.0, 1 / 25.0,
     {{.codec = AV_CODEC_ID_H264, .width = 320, .height = 240, .frames = 50},
      {.codec = AV_CODEC_ID_AAC, .sample_rate = 44100, .channels = 2}}},
    {"mkv_mpeg4_vorbis", clip_mkv_mpeg4_vorbis, 1.0, 1 / 25.0,
     {{.codec = AV_CODEC_ID_MPEG4, .width = 320, .height = 240, .frames = 25},
      {.codec = AV_CODEC_ID_VORBIS, .sample_rate = 44100, .channels = 2}}},
    {"mpg_mpeg2_mp2", clip_mpg_mpeg2_mp2, 1.0, 1 / 25.0,
     {{.codec = AV_CODEC_ID_MPEG2VIDEO, .width = 352, .height = 288, .frames = 25},
      {.codec = AV_CODEC_ID_MP2, .sample_rate = 48000, .channels = 2}}},
    {"avi_mpeg4", clip_avi_mpeg4, 1.0, 1 / 25.0,
     {{.codec = AV_CODEC_ID_MPEG4, .width = 320, .height = 240, .frames = 25}}},
    {"wav_pcm", clip_wav_pcm, 1.0, 1024 / 44100.0,
     {{.codec = AV_CODEC_ID_PCM_S16LE, .sample_rate = 44100, .channels = 2}}},
    {"flac", clip_flac, 1.0, 4608 / 44100.0,
     {{.codec = AV_CODEC_ID_FLAC, .sample_rate = 44100, .channels = 2}}},
    // The MP3 demuxer's length counts libmp3lame's delay of 1105 samples too.
    {"mp3", clip_mp3, 1.0, 2 * 1152 / 44100.0,
     {{.codec = AV_CODEC_ID_MP3, .sample_rate = 44100, .channels = 2}}},
    {"ac3_surround", clip_ac3_surround, 1.0, 1536 / 48000.0,
     {{.codec = AV_CODEC_ID_AC3, .sample_rate = 48000, .channels = 6}}},
};

// Counts the packets of every stream, reading the file to its end.
std::vector<int> count_packets(AVFormatContext *context)
{
    // One counter per stream found when the input was opened, indexed by the packet's
    // stream_index.
    std::vector<int> counts(context->nb_streams);
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        ++counts[packet->stream_index];
        // Each read hands the packet a new reference, so it is dropped before the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return counts;
}

// The temporary files this process left in the media folder.
std::vector<std::string> leftover_temporaries()
{
    // The process id in the mark keeps other test processes' temporaries, written at the same
    // time, out of the count.
    const std::string mark = ".tmp-" + std::to_string(getpid()) + "-";
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(media_dir()))
        if (entry.path().filename().string().find(mark) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

ino_t inode_of(const std::string &path)
{
    struct stat status {};
    // 0 stands for a file that could not be stat-ed; callers assert it is not 0.
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class ReadyMadeClip : public testing::TestWithParam<ReadyClip> {};

TEST_P(ReadyMadeClip, OpensWithTheStreamsCodecsAndDurationAskedFor)
{
    const ReadyClip &clip = GetParam();
    const std::string path = clip.make();
    Input input(path);
    // Asserted so that nothing below touches a context that failed to open.
    ASSERT_GE(input.error, 0) << path << ": " << error_text(input.error);
    // Asserted before the loops so that every index into streams and packets below is in range.
    ASSERT_EQ(input.context->nb_streams, clip.streams.size()) << path;

    ASSERT_NE(input.context->duration, AV_NOPTS_VALUE) << path;
    // For the MP4 clip this is 0.04 + 0.001, accepting a length between 1.959 and 2.041 seconds.
    const double tolerance = clip.frame + 1e-3;
    EXPECT_NEAR(input.context->duration / double(AV_TIME_BASE), clip.duration, tolerance) << path;

    for (size_t i = 0; i < clip.streams.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i) + " of " + path);
        const ExpectedStream &expected = clip.streams[i];
        const AVStream *stream = input.context->streams[i];
        const AVCodecParameters &actual = *stream->codecpar;
        EXPECT_EQ(actual.codec_id, expected.codec)
            << avcodec_get_name(actual.codec_id) << " instead of " << avcodec_get_name(expected.codec);
        // Video is recognised by a non-zero width, as ExpectedStream lays down.
        if (expected.width) {
            EXPECT_EQ(actual.codec_type, AVMEDIA_TYPE_VIDEO);
            EXPECT_EQ(actual.width, expected.width);
            EXPECT_EQ(actual.height, expected.height);
            // Every video entry in the table is made at 25 frames a second.
            EXPECT_NEAR(av_q2d(stream->avg_frame_rate), 25.0, 0.01);
        } else {
            EXPECT_EQ(actual.codec_type, AVMEDIA_TYPE_AUDIO);
            EXPECT_EQ(actual.sample_rate, expected.sample_rate);
            EXPECT_EQ(actual.ch_layout.nb_channels, expected.channels);
        }
        // Not every demuxer reports a per-stream duration; the check runs only when one is known.
        if (stream->duration != AV_NOPTS_VALUE) {
            EXPECT_NEAR(stream->duration * av_q2d(stream->time_base), clip.duration, tolerance);
        }
    }

    // Runs after the header checks because it reads the demuxer to the end.
    const std::vector<int> packets = count_packets(input.context);
    for (size_t i = 0; i < clip.streams.size(); ++i) {
        if (clip.streams[i].frames) {
            EXPECT_EQ(packets[i], clip.streams[i].frames) << "video packets of stream " << i;
        } else {
            // Audio packets per second vary with the encoder, so only their presence is checked.
            EXPECT_GT(packets[i], 0) << "audio packets of stream " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TestMedia, ReadyMadeClip, testing::ValuesIn(ready_clips),
                         [](const testing::TestParamInfo<ReadyClip> &info) { return info.param.name; });

TEST(TestMedia, ReusesAClipAlreadyOnDiskAndNamesEachRecipeApart)
{
    const std::string first = clip_wav_pcm();
    // A clip made again under the same name would be a new file with a new inode, which is how
    // reuse is told apart from remaking.
    const ino_t inode = inode_of(first);
    ASSERT_NE(inode, 0u) << first;
    EXPECT_EQ(clip_wav_pcm(), first);
    // The same inode on the second call shows the file on disk was neither rewritten nor replaced.
    EXPECT_EQ(inode_of(first), inode) << "made again: " << first;

    // A recipe with the same file name but its own duration must map to its own path, so changing
    // only the duration cannot return the one-second clip.
    ClipRecipe recipe{.file_name = "pcm_s16le.wav", .streams = {AudioRecipe{.encoder = "pcm_s16le"}}};
    const std::string same = make_clip(recipe);
    recipe.duration = 0.5;
    const std::string shorter = make_clip(recipe);
    EXPECT_NE(shorter, same);
    Input input(shorter);
    ASSERT_GE(input.error, 0) << shorter;
    // PCM has no encoder delay, so a millisecond is enough here.
    EXPECT_NEAR(input.context->duration / double(AV_TIME_BASE), 0.5, 0.001);
}

TEST(TestMedia, ConcurrentRequestsForANewClipShareOneWholeFile)
{
    // A name no earlier run has used, so that the clip is really made here.
    const ClipRecipe recipe{
        .file_name = "concurrent-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                     ".mkv",
        .streams = {VideoRecipe{.encoder = "mpeg4", .width = 160, .height = 120},
                    AudioRecipe{.encoder = "flac"}},
    };
    // Each thread writes only its own slot, and the slots are read only after the joins.
    std::string paths[2];
    std::string errors[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            try {
                paths[i] = make_clip(recipe);
            } catch (const std::exception &e) {
                // Caught inside the thread because an exception leaving a thread function ends the
                // process through std::terminate.
                errors[i] = e.what();
            }
        });
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    // Both requests must end at the one shared path, with no second copy under another name.
    EXPECT_EQ(paths[0], paths[1]);
    // Whichever writer did not publish the file must have removed its temporary too.
    EXPECT_EQ(leftover_temporaries(), std::vector<std::string>{});
    {
        // Scoped so that the demuxer is closed before the file is removed below.
        Input input(paths[0]);
        ASSERT_GE(input.error, 0) << paths[0];
        EXPECT_EQ(input.context->nb_streams, 2u);
        EXPECT_NEAR(input.context->duration / double(AV_TIME_BASE), 1.0, 1 / 25.0);
    }
    // The name is new on every run, so the file is removed to keep the media folder from growing.
    fs::remove(paths[0]);
}

TEST(TestMedia, HonoursStreamOrderFormatsRatesAndMetadata)
{
    const std::string path = make_clip(ClipRecipe{
        .file_name = "custom.mkv",
        .duration = 0.5,
        .streams = {AudioRecipe{.encoder = "flac", .sample_rate = 22050, .channels = 1,
                              .sample_format = "s32"},
                    VideoRecipe{.encoder = "libx264", .width = 160, .height = 90,
                              .frame_rate_num = 30000, .frame_rate_den = 1001,
                              .pixel_format = "yuv444p", .options = {{"preset", "ultrafast"}}},
                    AudioRecipe{.encoder = "aac", .sample_rate = 48000, .channels = 6}},
        .metadata = {{"title", "Quorvane custom clip"}},
    });
    Input input(path);
    ASSERT_GE(input.error, 0) << path;
    ASSERT_EQ(input.context->nb_streams, 3u);

    // Streams come back in the order the recipe listed them, audio first here.
    const AVCodecParameters &mono = input.stream(0);
    EXPECT_EQ(mono.codec_id, AV_CODEC_ID_FLAC);
    EXPECT_EQ(mono.sample_rate, 22050);
    EXPECT_EQ(mono.ch_layout.nb_channels, 1);
    EXPECT_EQ(mono.bits_per_raw_sample, 24) << "FLAC stores s32 input as 24 bits";

    const AVCodecParameters &video = input.stream(1);
    EXPECT_EQ(video.codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 90);
    EXPECT_EQ(video.format, AV_PIX_FMT_YUV444P)
        << av_get_pix_fmt_name(static_cast<AVPixelFormat>(video.format));
    // 30000 / 1001 is about 29.97 frames a second.
    EXPECT_NEAR(av_q2d(input.context->streams[1]->avg_frame_rate), 29.97, 0.01);

    const AVCodecParameters &surround = input.stream(2);
    EXPECT_EQ(surround.codec_id, AV_CODEC_ID_AAC);
    AVChannelLayout default_six{};
    // The library's default six-channel layout; the compare gives 0 only for an equal layout.
    av_channel_layout_default(&default_six, 6);
    EXPECT_EQ(av_channel_layout_compare(&surround.ch_layout, &default_six), 0);

    const AVDictionaryEntry *title = av_dict_get(input.context->metadata, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value, "Quorvane custom clip");
    // The tolerance is one AAC frame, 1024 samples at 48000 Hz, about 0.021 s, plus 1 ms.
    EXPECT_NEAR(input.context->duration / double(AV_TIME_BASE), 0.5, 1024 / 48000.0 + 1e-3);
}

TEST(TestMedia, FormatNameOverridesTheExtension)
{
    const std::string path = make_clip(ClipRecipe{
        .file_name = "transport.bin",
        .format = "mpegts",
        .streams = {VideoRecipe{.encoder = "mpeg2video"}, AudioRecipe{.encoder = "ac3", .sample_rate = 48000}},
    });
    Input input(path);
    ASSERT_GE(input.error, 0) << path;
    // The extension says nothing, so finding the mpegts demuxer shows the format name picked the
    // container.
    EXPECT_STREQ(input.context->iformat->name, "mpegts");
    EXPECT_EQ(input.context->nb_streams, 2u);
}

struct InvalidRecipe {
    const char *name;
    ClipRecipe recipe;
    // Any substring of the exception text is enough; the text need not match whole.
    const char *message_part;  // what the error must name
};

void PrintTo(const InvalidRecipe &invalid, std::ostream *out)
{
    *out << invalid.name;
}

class InvalidClipRecipe : public testing::TestWithParam<InvalidRecipe> {};

TEST_P(InvalidClipRecipe, ThrowsNamingTheFaultAndLeavesNoFile)
{
    const InvalidRecipe &invalid = GetParam();
    try {
        // Every recipe in the table must throw; reaching the next line means a file was made.
        const std::string path = make_clip(invalid.recipe);
        ADD_FAILURE() << "made " << path;
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(invalid.message_part), std::string::npos)
            << "message: " << e.what();
    }
    // A failed make must not leave its temporary behind, whatever stage it failed at.
    EXPECT_EQ(leftover_temporaries(), std::vector<std::string>{});
}

const InvalidRecipe invalid_recipes[] = {
    {"UnknownEncoder", {.file_name = "bad.mkv", .streams = {VideoRecipe{.encoder = "no_such_encoder"}}},
     "no_such_encoder"},
    {"AudioEncoderForVideo", {.file_name = "bad.mkv", .streams = {VideoRecipe{.encoder = "aac"}}},
     "not a video encoder"},
    {"UnknownContainer", {.file_name = "bad.nosuchextension", .streams = {AudioRecipe{.encoder = "flac"}}},
     "no container"},
    {"SampleRateTheEncoderRefuses",
     {.file_name = "bad.m4a", .streams = {AudioRecipe{.encoder = "aac", .sample_rate = 12345}}},
     "sample rate 12345"},
    {"PixelFormatTheEncoderRefuses",
     {.file_name = "bad.avi", .streams = {VideoRecipe{.encoder = "mpeg4", .pixel_format = "yuv444p"}}},
     "pixel format yuv444p"},
    {"UnusedEncoderOption",
     {.file_name = "bad.mkv", .streams = {VideoRecipe{.encoder = "mpeg4", .options = {{"no_such_option", "1"}}}}},
     "no_such_option"},
    {"StreamTheContainerRefuses",
     {.file_name = "bad.wav", .streams = {VideoRecipe{.encoder = "mpeg4"}}},
     "writing the header"},
    {"NoStream", {.file_name = "empty.mkv"}, "no stream"},
    {"NameWithAFolder", {.file_name = "sub/bad.wav", .streams = {AudioRecipe{.encoder = "pcm_s16le"}}},
     "plain file name"},
};

INSTANTIATE_TEST_SUITE_P(TestMedia, InvalidClipRecipe, testing::ValuesIn(invalid_recipes),
                         [](const testing::TestParamInfo<InvalidRecipe> &info) { return info.param.name; });

TEST(TestMedia, GarbageFileOpensAsNoMedia)
{
    for (const char *name : {"garbage.mp4", "garbage.mp3"}) {
        // The same kind of file is written under two extensions, so opening must fail whatever
        // demuxer the name hints at.
        const std::string path = write_garbage_file(name);
        // More than 1000 bytes, so a failure comes from the contents rather than from too few
        // bytes to probe.
        ASSERT_TRUE(fs::file_size(path) > 1000) << path;
        Input input(path);
        // On failure the context is null, hence the "?" in place of a format name.
        EXPECT_LT(input.error, 0) << path << " opened as " << (input.context ? input.context->iformat->name : "?");
    }
}

}  // namespace
