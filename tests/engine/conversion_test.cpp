// Whole conversions through run_engine, in this process: remuxing and
// transcoding, cuts, filters, frame-rate conversion and its counts, the
// sync methods, looping, frame limits, -shortest, aspect ratios, forced key
// frames, subtitles, two passes, channel maps, a size change in mid-stream,
// damaged inputs, the end of a run that wrote nothing, and the progress the
// host receives. Each output is opened again and checked as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ffmpeg.h"
#include "log_capture.h"
#include "media_probe.h"
#include "opened_files.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

using Words = std::vector<std::string>;

// One frame of the 25 fps test clips, in seconds.
constexpr double FRAME = 0.04;

// The process-wide settings an argument vector may change, put back after
// every test so that each starts from the values of a fresh process.
struct SavedSettings {
    // Each member copies its global when the fixture is built, before SetUp or the test body can
    // change it.
    int overwrite = overwrite_outputs;
    int interaction = stdin_interaction;
    int sync = video_sync_method;
    int timestamps = copy_timestamps;
    int audio_sync = audio_sync_method;
    float drop_threshold = frame_drop_threshold;
    int xerror = exit_on_error;
    int debug = debug_timestamps;
    int abort_flags = abort_on_flags;
    float delta_threshold = dts_delta_threshold;
    float error_threshold = dts_error_threshold;
    int stats = print_stats;
    int volume = audio_volume;

    // Writes every copied value back, so a test that sets a global directly, as SyncMethods does,
    // leaves nothing behind for the next test.
    ~SavedSettings()
    {
        overwrite_outputs = overwrite;
        stdin_interaction = interaction;
        video_sync_method = sync;
        copy_timestamps = timestamps;
        audio_sync_method = audio_sync;
        frame_drop_threshold = drop_threshold;
        exit_on_error = xerror;
        debug_timestamps = debug;
        abort_on_flags = abort_flags;
        dts_delta_threshold = delta_threshold;
        dts_error_threshold = error_threshold;
        print_stats = stats;
        audio_volume = volume;
    }
};

// A file of the bytes of the given files one after the other.
std::string concatenate(const std::string &path, const std::vector<std::string> &parts)
{
    // Copies each part in turn through its stream buffer in binary mode; used below to join
    // transport streams so that the second clip follows the first inside one file.
    std::ofstream out(path, std::ios::binary);
    for (const std::string &part : parts) {
        std::ifstream in(part, std::ios::binary);
        out << in.rdbuf();
    }
    return path;
}

// 2 s of MPEG-4 video (no B-frames, so no encoder delay) and AAC.
std::string clip_mpeg4_aac()
{
    // 2 s at the 25 fps of the test clips gives the 50 video frames several tests below count.
    return make_clip({.file_name = "mpeg4_aac.mp4",
                      .duration = 2.0,
                      .streams = {VideoRecipe{.encoder = "mpeg4"}, AudioRecipe{.encoder = "aac"}}});
}

// 1 s of the MPEG-4 clip's video with a DVD subtitle stream (bitmaps): one
// opaque white box at (20, 20), 100x40, shown from 0.2 s to 0.8 s.
std::string clip_with_bitmap_subtitles(const std::string &path)
{
    // Writes a new file whose stream 0 is a packet copy of the source's first stream and whose
    // stream 1 holds one encoded DVD subtitle.
    const std::string source = clip_mkv_mpeg4_vorbis();
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, source.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input, nullptr) < 0)
        throw std::runtime_error("cannot open " + source);
    AVFormatContext *output = nullptr;
    // No format or format name is given, so the container is chosen from the path's extension.
    avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str());
    AVStream *video = avformat_new_stream(output, nullptr);
    avcodec_parameters_copy(video->codecpar, input->streams[0]->codecpar);
    // A zero tag lets the output muxer choose its own tag instead of keeping the source
    // container's.
    video->codecpar->codec_tag = 0;
    video->time_base = input->streams[0]->time_base;

    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    // The encoder needs the size of the picture the bitmap is placed in.
    encoder->width = 320;
    encoder->height = 240;
    // Millisecond time base for the subtitle encoder and stream, so the packet times below read as
    // milliseconds.
    encoder->time_base = AVRational{1, 1000};
    if (avcodec_open2(encoder, codec, nullptr) < 0)
        throw std::runtime_error("cannot open the DVD subtitle encoder");
    // Created after the video, so it gets index 1, which the subtitle packet names.
    AVStream *subtitles = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(subtitles->codecpar, encoder);
    subtitles->time_base = AVRational{1, 1000};
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
        throw std::runtime_error("cannot write " + path);

    AVSubtitleRect rect{};
    rect.x = 20;
    rect.y = 20;
    rect.w = 100;
    rect.h = 40;
    rect.nb_colors = 4;
    rect.type = SUBTITLE_BITMAP;
    // Every pixel takes index 1, the second palette entry, which is the opaque white of the
    // comment above.
    std::vector<uint8_t> indexes(rect.w * rect.h, 1);
    uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    rect.data[0] = indexes.data();
    rect.linesize[0] = rect.w;
    rect.data[1] = reinterpret_cast<uint8_t *>(palette);
    AVSubtitleRect *rects[] = {&rect};
    AVSubtitle subtitle{};
    // end_display_time counts 600 ms from the start, and pts is in microseconds, so 200000 is 0.2
    // s: display runs from 0.2 s to 0.8 s.
    subtitle.end_display_time = 600;
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.pts = 200000;
    // 64 KiB for the encoded bitmap; a result of zero or less means encoding failed.
    std::vector<uint8_t> buffer(1 << 16);
    const int size = avcodec_encode_subtitle(encoder, buffer.data(), static_cast<int>(buffer.size()), &subtitle);
    if (size <= 0)
        throw std::runtime_error("cannot encode the subtitle");
    AVPacket *packet = av_packet_alloc();
    av_new_packet(packet, size);
    memcpy(packet->data, buffer.data(), size);
    packet->stream_index = 1;
    // In the 1/1000 stream time base, 200 and 600 are 0.2 s and 0.6 s, matching the subtitle
    // itself.
    packet->pts = packet->dts = 200;
    packet->duration = 600;
    packet->flags = AV_PKT_FLAG_KEY;
    // Written ahead of the copying loop; av_interleaved_write_frame takes over the packet's data
    // and leaves the packet blank for reuse.
    av_interleaved_write_frame(output, packet);

    // Only the source's first stream is copied; every other packet is dropped, and each is
    // unreferenced before the next read.
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == 0) {
            packet->stream_index = 0;
            av_interleaved_write_frame(output, packet);
        }
        av_packet_unref(packet);
    }
    // The trailer is written before the output I/O is closed and the contexts freed.
    av_write_trailer(output);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return path;
}

// The luma planes of the decoded video frames of path.
std::vector<std::vector<uint8_t>> luma_planes(const std::string &path, int *width)
{
    // Copies each decoded frame's first plane row by row, leaving out the line padding, so every
    // plane is width times height bytes; width receives the last frame's width.
    std::vector<std::vector<uint8_t>> planes;
    decode_media(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame *frame, AVRational) {
        *width = frame->width;
        std::vector<uint8_t> plane(static_cast<size_t>(frame->width) * frame->height);
        for (int y = 0; y < frame->height; y++)
            memcpy(&plane[static_cast<size_t>(y) * frame->width], frame->data[0] + y * frame->linesize[0],
                   frame->width);
        planes.push_back(std::move(plane));
    });
    return planes;
}

// Mean difference of two luma planes inside the box (x, y, w, h).
double mean_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width, int x, int y, int w,
                       int h)
{
    // Average absolute difference per pixel over the w by h box; the box must lie inside both
    // planes.
    double sum = 0;
    for (int row = y; row < y + h; row++)
        for (int column = x; column < x + w; column++) {
            const size_t at = static_cast<size_t>(row) * width + column;
            sum += std::abs(int{a[at]} - int{b[at]});
        }
    return sum / (w * h);
}

class Conversion : public ::testing::Test {
protected:
    // Captures messages down to the verbose level, so tests can look for them through logged().
    void SetUp() override { log_ = std::make_unique<LogCapture>(AV_LOG_VERBOSE); }

    // Runs the engine on words (element 0 "start" is added) and returns its result.
    int run(const Words &words, int packets = 1000, const EngineRunHooks &hooks = {})
    {
        // Every run gets -nostdin and -y, so it never waits for keyboard input and overwrites
        // outputs an earlier case left behind.
        Words texts{"start", "-nostdin", "-y"};
        texts.insert(texts.end(), words.begin(), words.end());
        // The pointers point into texts, which stays unchanged until run_engine returns; a null
        // pointer ends the vector.
        std::vector<char *> argv;
        for (std::string &text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        // packets is the total the progress percentages are reckoned against: 1000 unless a test
        // gives its clip's packet count.
        return run_engine(static_cast<int>(texts.size()), argv.data(), packets, 0, hooks);
    }

    std::string out(const std::string &name) const { return folder_.file(name); }
    bool logged(const std::string &text) const { return log_->contains(text); }
    std::string log() const { return log_->str(); }

    // Declared first, so the settings are saved before anything else in the fixture is built and
    // restored after everything else is gone.
    SavedSettings saved_;
    TemporaryFolder folder_;
    std::unique_ptr<LogCapture> log_;
};

// Each search restarts one character past the last match, so overlapping matches are counted too.
int count_occurrences(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

}  // namespace

TEST_F(Conversion, StreamCopyRemuxesEveryPacket)
{
    const std::string source = clip_mp4_h264_aac();
    ASSERT_EQ(run({"-i", source, "-c", "copy", out("copy.mkv")}), 0) << log();
    const ProbedFile original = probe_media(source);
    const ProbedFile copy = probe_media(out("copy.mkv"));
    ASSERT_EQ(copy.streams.size(), 2u) << copy;
    // The duration tolerance is one AAC frame, 1024 samples at 44100 Hz or about 23.2 ms, plus 2
    // ms.
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.streams[i].codec, original.streams[i].codec);
        EXPECT_EQ(copy.streams[i].packets, original.streams[i].packets);
        // Matroska keeps no shortened last audio frame: one AAC frame at most.
        EXPECT_NEAR(copy.streams[i].duration(), original.streams[i].duration(), 1024.0 / 44100 + 0.002);
    }
    // The mapping report marks a copied stream with (copy) instead of coder names.
    EXPECT_TRUE(logged("Stream #0:0 -> #0:0 (copy)"));
}

// No codec is named, so each output uses its container's default coders, which the table lists.
TEST_F(Conversion, TranscodesBetweenCommonContainers)
{
    struct Case {
        const char *name;
        AVCodecID video;
        AVCodecID audio;
    } cases[] = {
        {"out.mkv", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS}, {"out.avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3},
        {"out.mov", AV_CODEC_ID_H264, AV_CODEC_ID_AAC},    {"out.mpg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2},
        {"out.ts", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2}, {"out.flv", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3},
    };
    const std::string source = clip_mkv_mpeg4_vorbis();
    const ProbedFile original = probe_media(source);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run({"-i", source, out(c.name)}), 0) << log();
        const ProbedFile converted = probe_media(out(c.name));
        ASSERT_TRUE(converted.opened()) << converted;
        ASSERT_EQ(converted.streams.size(), 2u) << converted;
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        const ProbedStream &audio = *converted.first(AVMEDIA_TYPE_AUDIO);
        EXPECT_EQ(video.codec, c.video) << converted;
        EXPECT_EQ(audio.codec, c.audio) << converted;
        EXPECT_EQ(video.width, 320);
        // Durations may differ by two frames (0.08 s) for video and by 0.1 s for audio.
        EXPECT_NEAR(video.duration(), original.first(AVMEDIA_TYPE_VIDEO)->duration(), 2 * FRAME) << converted;
        EXPECT_NEAR(audio.duration(), original.first(AVMEDIA_TYPE_AUDIO)->duration(), 0.1) << converted;
    }
}

// Each cut applies to the 2 s clip: -ss 0.4 with -t 1 leaves 1.0 s, and -to 1.2 ends at 1.2 s
// whether it stands before or after -i.
TEST_F(Conversion, CutsOnInputAndOutput)
{
    struct Case {
        const char *name;
        Words input_options;
        Words output_options;
        double duration;  // of the 2 s clip
    } cases[] = {
        {"-ss on input", {"-ss", "0.5"}, {}, 1.5},
        {"-t on input", {"-t", "1"}, {}, 1.0},
        {"-to on input", {"-to", "1.2"}, {}, 1.2},
        {"-ss and -t on input", {"-ss", "0.4", "-t", "1"}, {}, 1.0},
        {"-ss on output", {}, {"-ss", "0.5"}, 1.5},
        {"-t on output", {}, {"-t", "1"}, 1.0},
        {"-to on output", {}, {"-to", "1.2"}, 1.2},
    };
    const std::string source = clip_mpeg4_aac();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Input options go before -i and output options after the output codecs, so the same
        // values are tried on both sides.
        Words words = c.input_options;
        words.insert(words.end(), {"-i", source, "-c:v", "mpeg4", "-c:a", "aac"});
        words.insert(words.end(), c.output_options.begin(), c.output_options.end());
        words.push_back(out("cut.mp4"));
        ASSERT_EQ(run(words), 0) << log();
        const ProbedFile cut = probe_media(out("cut.mp4"));
        ASSERT_EQ(cut.streams.size(), 2u) << cut;
        EXPECT_NEAR(cut.first(AVMEDIA_TYPE_VIDEO)->duration(), c.duration, 2 * FRAME) << cut;
        EXPECT_NEAR(cut.first(AVMEDIA_TYPE_AUDIO)->duration(), c.duration, 0.1) << cut;
        // Whatever the cut, the video must start within one frame of zero.
        EXPECT_NEAR(cut.first(AVMEDIA_TYPE_VIDEO)->start, 0, FRAME) << cut;
    }
}

TEST_F(Conversion, SimpleAndComplexFilterGraphs)
{
    const std::string source = clip_mp4_h264_aac();
    // scale halves the picture to 160x120 and pan keeps only channel 0 as mono.
    ASSERT_EQ(run({"-i", source, "-vf", "scale=160:120", "-af", "pan=mono|c0=c0", "-c:v", "mpeg4", out("vf.mkv")}),
              0)
        << log();
    ProbedFile filtered = probe_media(out("vf.mkv"));
    ASSERT_EQ(filtered.streams.size(), 2u) << filtered;
    EXPECT_EQ(filtered.first(AVMEDIA_TYPE_VIDEO)->width, 160);
    EXPECT_EQ(filtered.first(AVMEDIA_TYPE_VIDEO)->height, 120);
    EXPECT_EQ(filtered.first(AVMEDIA_TYPE_AUDIO)->channels, 1);

    // split feeds one copy to scale and one to hflip; the -map order makes the outputs the flipped
    // 320-wide video, the audio, then the 160-wide video.
    ASSERT_EQ(run({"-i", source, "-filter_complex", "[0:v]split[a][b];[a]scale=160:120[small];[b]hflip[big]", "-map",
                   "[big]", "-map", "0:a", "-map", "[small]", "-c:v", "mpeg4", out("fc.mkv")}),
              0)
        << log();
    const ProbedFile complex = probe_media(out("fc.mkv"));
    ASSERT_EQ(complex.streams.size(), 3u) << complex;
    EXPECT_EQ(complex.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(complex.streams[0].width, 320);
    EXPECT_EQ(complex.streams[1].type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(complex.streams[2].width, 160);
    for (const ProbedStream &stream : complex.streams)
        EXPECT_NEAR(stream.duration(), 2.0, 0.1) << complex;
    // The graph of the audio makes two: each graph output names its graph.
    EXPECT_TRUE(logged("  Stream #0:0 (h264) -> split (graph 0)\n  hflip (graph 0) -> Stream #0:0 (mpeg4)\n"))
        << log();
}

TEST_F(Conversion, ConstantRateDuplicatesAndDropsFrames)
{
    // 2 s at 25 fps re-timed to 50 fps: 100 packets, each of the 50 input frames sent twice.
    ASSERT_EQ(run({"-i", clip_mpeg4_aac(), "-an", "-r", "50", "-c:v", "mpeg4", out("up.mp4")}), 0) << log();
    const ProbedFile up = probe_media(out("up.mp4"));
    EXPECT_NEAR(up.streams.at(0).packets, 100, 1) << up;
    // One duplicate per input frame of the 50.
    EXPECT_NEAR(frames_duplicated, 50, 1);
    EXPECT_EQ(frames_dropped, 0);

    // The reverse: 100 frames at 50 fps brought down to 25 fps.
    const std::string fast = make_clip({.file_name = "fifty.mp4",
                                        .duration = 2.0,
                                        .streams = {VideoRecipe{.encoder = "mpeg4", .frame_rate_num = 50}}});
    ASSERT_EQ(run({"-i", fast, "-r", "25", "-c:v", "mpeg4", out("down.mp4")}), 0) << log();
    const ProbedFile down = probe_media(out("down.mp4"));
    // Every other frame of the 100, once the drift passes the 1.1 frames
    // that the rate conversion tolerates.
    EXPECT_NEAR(down.streams.at(0).packets, 50, 2) << down;
    EXPECT_NEAR(frames_dropped, 50, 2);
    EXPECT_EQ(frames_duplicated, 0);
    // The duration may differ by two frames plus 1 ms.
    EXPECT_NEAR(down.streams.at(0).duration(), 2.0, 2 * FRAME + 0.001) << down;
}

// A 32x32 picture and the null muxer keep the 2000 output frames cheap; only the duplicate count
// matters here.
TEST_F(Conversion, WarnsOnceEveryTenfoldOfDuplicates)
{
    // 2 s at 25 fps turned into 1000 fps: 1950 duplicates.
    ASSERT_EQ(run({"-i", clip_mpeg4_aac(), "-an", "-vsync", "cfr", "-r", "1000", "-s", "32x32", "-c:v", "mpeg4", "-f",
                   "null", "-"}),
              0)
        << log();
    EXPECT_GT(frames_duplicated, 1000);
    EXPECT_LT(frames_duplicated, 10000);
    // Passing 1000 logs one warning and raises the limit tenfold, so 1950 duplicates stay short of
    // the next warning.
    EXPECT_EQ(count_occurrences(log(), "More than 1000 frames duplicated\n"), 1);
    EXPECT_FALSE(logged("More than 10000 frames duplicated"));
    // After the run the global limit stands at the next threshold, 10000.
    EXPECT_EQ(duplicate_warning_limit, 10000u);
}

// Each case converts the 2 s, 25 fps clip to 50 fps: 100 packets mean every frame was doubled and
// 50 that none was; without -vsync the container decides.
TEST_F(Conversion, SyncMethods)
{
    struct Case {
        const char *name;
        Words options;
        const char *output;
        int packets;     // of the 2 s clip at 25 fps, converted at 50 fps
        int duplicates;
    } cases[] = {
        {"avi chooses vfr and never duplicates", {}, "auto.avi", 50, 0},
        {"mp4 chooses cfr", {}, "auto.mp4", 100, 50},
        {"cfr", {"-vsync", "cfr"}, "cfr.avi", 100, 50},
        {"vfr", {"-vsync", "vfr"}, "vfr.mp4", 50, 0},
        {"passthrough", {"-vsync", "passthrough"}, "pass.mp4", 50, 0},
        {"drop", {"-vsync", "drop"}, "drop.avi", 50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the automatic choice before each case, so a -vsync from an earlier case is not
        // still in force.
        video_sync_method = -1;
        Words words = c.options;
        words.insert(words.end(), {"-i", clip_mpeg4_aac(), "-an", "-r", "50", "-c:v", "mpeg4", out(c.output)});
        ASSERT_EQ(run(words), 0) << log();
        const ProbedFile converted = probe_media(out(c.output));
        ASSERT_EQ(converted.streams.size(), 1u) << converted;
        EXPECT_NEAR(converted.streams[0].packets, c.packets, 1) << converted;
        // The counter must reflect this run alone.
        EXPECT_NEAR(frames_duplicated, c.duplicates, 1);
    }
}

TEST_F(Conversion, TimestampJumpInATransportStreamIsClosedUnlessTimestampsAreCopied)
{
    // 1 s of video, then 1 s whose timestamps are 20 s further on.
    const std::string first = make_clip({.file_name = "before-jump.ts",
                                         .format = "mpegts",
                                         .duration = 1.0,
                                         .streams = {VideoRecipe{.encoder = "mpeg2video"}}});
    // output_ts_offset moves the second clip 21 s on, so its frames follow the first clip's end by
    // 20 s.
    const std::string second = make_clip({.file_name = "after-jump.ts",
                                          .format = "mpegts",
                                          .duration = 1.0,
                                          .streams = {VideoRecipe{.encoder = "mpeg2video"}},
                                          .format_options = {{"output_ts_offset", "21"}}});
    const std::string source = concatenate(out("jump.ts"), {first, second});

    // Without -copyts the jump is closed: about 2 s and 50 frames come out.
    ASSERT_EQ(run({"-i", source, "-c:v", "mpeg4", out("closed.mkv")}), 0) << log();
    const ProbedStream closed = probe_media(out("closed.mkv")).streams.at(0);
    EXPECT_NEAR(closed.duration(), 2.0, 2 * FRAME);
    EXPECT_NEAR(closed.packets, 50, 2);

    // -copyts keeps the input times and passthrough adds no frames to fill the gap: about 50
    // frames spread over 22 s, 0 to 1 s and then 21 to 22 s.
    ASSERT_EQ(run({"-copyts", "-i", source, "-c:v", "mpeg4", "-vsync", "passthrough", out("kept.mkv")}), 0) << log();
    const ProbedStream kept = probe_media(out("kept.mkv")).streams.at(0);
    EXPECT_NEAR(kept.duration(), 22.0, 0.2);
    EXPECT_NEAR(kept.packets, 50, 2);
}

TEST_F(Conversion, RateEmulationReadsNoFasterThanTheClipPlays)
{
    const auto start = std::chrono::steady_clock::now();
    // -re reads no faster than the input's timestamps; with stream copy the elapsed time then
    // follows the clip's length.
    ASSERT_EQ(run({"-re", "-i", clip_mkv_mpeg4_vorbis(), "-c", "copy", out("paced.mkv")}), 0) << log();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The last packets of the 1 s clip are due shortly before its end.
    EXPECT_GE(elapsed.count(), 0.8);
}

TEST_F(Conversion, StreamLoopPlaysTheInputAgainAfterItself)
{
    const std::string source = clip_mpeg4_aac();
    // -stream_loop 1 reads the input once more after the first pass, so the 2 s clip gives 4 s and
    // twice the video packets.
    ASSERT_EQ(run({"-stream_loop", "1", "-i", source, "-c:v", "mpeg4", out("loop.mp4")}), 0) << log();
    const ProbedFile looped = probe_media(out("loop.mp4"));
    const ProbedFile original = probe_media(source);
    ASSERT_EQ(looped.streams.size(), 2u) << looped;
    const ProbedStream &video = *looped.first(AVMEDIA_TYPE_VIDEO);
    EXPECT_NEAR(video.duration(), 2 * original.first(AVMEDIA_TYPE_VIDEO)->duration(), 2 * FRAME) << looped;
    EXPECT_NEAR(video.packets, 2 * original.first(AVMEDIA_TYPE_VIDEO)->packets, 2) << looped;
    EXPECT_NEAR(looped.first(AVMEDIA_TYPE_AUDIO)->duration(), 4.0, 0.1) << looped;
}

TEST_F(Conversion, FrameLimit)
{
    // Ten frames at 25 fps are 0.4 s; the audio must stop near the same time, within 0.1 s.
    ASSERT_EQ(run({"-i", clip_mp4_h264_aac(), "-frames:v", "10", "-c:v", "mpeg4", out("ten.mp4")}), 0) << log();
    const ProbedFile limited = probe_media(out("ten.mp4"));
    EXPECT_EQ(limited.first(AVMEDIA_TYPE_VIDEO)->packets, 10) << limited;
    EXPECT_NEAR(limited.first(AVMEDIA_TYPE_AUDIO)->duration(), 0.4, 0.1) << limited;
}

TEST_F(Conversion, ShortestEndsWithTheShortestStreamUnlessAudioIsPadded)
{
    // 2 s of video against 1 s of sound.
    const Words inputs = {"-i", clip_mpeg4_aac(), "-i", clip_flac(), "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4"};
    // The first run stops at the 1 s of sound; the second pads the sound with silence, so the
    // video sets the end.
    Words words = inputs;
    words.insert(words.end(), {"-shortest", out("short.mp4")});
    ASSERT_EQ(run(words), 0) << log();
    const ProbedFile shortest = probe_media(out("short.mp4"));
    ASSERT_EQ(shortest.streams.size(), 2u) << shortest;
    EXPECT_NEAR(shortest.first(AVMEDIA_TYPE_VIDEO)->duration(), 1.0, 2 * FRAME) << shortest;

    words = inputs;
    // -apad takes a value; the empty one asks for apad with no options, as the logged message
    // shows.
    words.insert(words.end(), {"-apad", "", "-shortest", out("padded.mp4")});
    ASSERT_EQ(run(words), 0) << log();
    const ProbedFile padded = probe_media(out("padded.mp4"));
    ASSERT_EQ(padded.streams.size(), 2u) << padded;
    EXPECT_NEAR(padded.first(AVMEDIA_TYPE_VIDEO)->duration(), 2.0, 2 * FRAME) << padded;
    // The padding runs until the video's end is known, a few frames on.
    EXPECT_NEAR(padded.first(AVMEDIA_TYPE_AUDIO)->duration(), 2.0, 0.15) << padded;
    EXPECT_TRUE(logged("-apad is forwarded to lavfi similarly to -af apad=")) << log();
}

TEST_F(Conversion, AspectRatioSetsTheSampleAspectRatio)
{
    const std::string source = clip_mp4_h264_aac();
    // -aspect sets the display ratio; the sample ratio follows as 16/9 times 240/320, which is
    // 4/3.
    ASSERT_EQ(run({"-i", source, "-aspect", "16:9", "-c:v", "mpeg4", out("wide.mp4")}), 0) << log();
    const ProbedStream encoded = probe_media(out("wide.mp4")).streams.at(0);
    // 320x240 shown at 16:9.
    EXPECT_EQ(av_cmp_q(encoded.sample_aspect_ratio, AVRational{4, 3}), 0)
        << encoded.sample_aspect_ratio.num << "/" << encoded.sample_aspect_ratio.den;

    // With stream copy the ratio still reaches the container, and a warning is logged.
    ASSERT_EQ(run({"-i", source, "-aspect", "16:9", "-c", "copy", out("wide.mkv")}), 0) << log();
    const ProbedStream copied = probe_media(out("wide.mkv")).streams.at(0);
    EXPECT_EQ(av_cmp_q(copied.sample_aspect_ratio, AVRational{4, 3}), 0)
        << copied.sample_aspect_ratio.num << "/" << copied.sample_aspect_ratio.den;
    EXPECT_TRUE(logged("Overriding aspect ratio with stream copy may produce invalid files"));
}

// -g 1000 stops the encoder from placing key frames of its own in the 50-frame clip, so only the
// first frame and the forced ones are key.
TEST_F(Conversion, ForcedKeyFrames)
{
    struct Case {
        const char *text;
        std::vector<double> keys;
    } cases[] = {
        {"0.48,1", {0, 0.48, 1.0}},
        // The first frame at or after every half second.
        {"expr:gte(t,n_forced*0.5)", {0, 0.52, 1.0, 1.52}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // n_forced counts the frames forced so far: t=0 forces frame 0, then the first frame with
        // t at least 0.5 is 0.52, frames falling at multiples of 0.04, then 1.0 and 1.52.
        ASSERT_EQ(run({"-i", clip_mpeg4_aac(), "-an", "-c:v", "mpeg4", "-g", "1000", "-force_key_frames", c.text,
                       out("keys.mp4")}),
                  0)
            << log();
        const ProbedStream video = probe_media(out("keys.mp4")).streams.at(0);
        // The number of key frames must match before their times are compared, each within 1 ms.
        ASSERT_EQ(video.key_times.size(), c.keys.size());
        for (size_t i = 0; i < c.keys.size(); i++)
            EXPECT_NEAR(video.key_times[i], c.keys[i], 0.001) << i;
    }
}

TEST_F(Conversion, InvalidForcedKeyFrameTimeEndsTheRun)
{
    // "soon" is no duration, so the run stops through the engine's exit path with status 1.
    EXPECT_EQ(run({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-force_key_frames", "0.5,soon", out("bad.mp4")}), 1);
    EXPECT_TRUE(engine_exited());
    EXPECT_TRUE(logged("Invalid duration specification for force_key_frames: soon")) << log();
}

// Five cues and the four gaps between them make the nine MP4 packets.
TEST_F(Conversion, TextSubtitlesAreCopiedAndConverted)
{
    // One cue every 200 ms of the 1 s clip; MP4 fills the gaps between them.
    struct Case {
        const char *output;
        const char *codec;
        AVCodecID expected;
        int packets;
    } cases[] = {
        {"copy.mkv", "copy", AV_CODEC_ID_SUBRIP, 5},
        {"ass.mkv", "ass", AV_CODEC_ID_ASS, 5},
        {"text.mp4", "mov_text", AV_CODEC_ID_MOV_TEXT, 9},
    };
    const std::string source = clip_with_extras();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        // Only the first video stream and the subtitle streams are mapped; the expected packet
        // counts are subtitle packets only.
        ASSERT_EQ(run({"-i", source, "-map", "0:v:0", "-map", "0:s", "-c:v", "mpeg4", "-c:s", c.codec, out(c.output)}),
                  0)
            << log();
        const ProbedFile converted = probe_media(out(c.output));
        const ProbedStream *subtitles = converted.first(AVMEDIA_TYPE_SUBTITLE);
        ASSERT_NE(subtitles, nullptr) << converted;
        EXPECT_EQ(subtitles->codec, c.expected) << converted;
        EXPECT_EQ(subtitles->packets, c.packets) << converted;
        // Subtitles must start at time zero, within 1 ms.
        EXPECT_NEAR(subtitles->start, 0, 0.001) << converted;
    }
}

TEST_F(Conversion, TextSubtitlesCannotBecomeBitmaps)
{
    // Text subtitles sent to the DVD bitmap encoder are refused, and the run returns
    // AVERROR_INVALIDDATA rather than 1.
    const int result = run({"-i", clip_with_extras(), "-map", "0:s", "-c:s", "dvdsub", out("bitmap.mkv")});
    EXPECT_EQ(result, AVERROR_INVALIDDATA);
    EXPECT_TRUE(logged("Subtitle encoding currently only possible from text to text or bitmap to bitmap\n"));
}

TEST_F(Conversion, BitmapSubtitlesAreBurnedOntoTheVideo)
{
    const std::string source = clip_with_bitmap_subtitles(out("dvdsub.mkv"));
    // overlay takes the video and the subtitle stream as its two inputs; -q:v 2 keeps coding noise
    // low, so untouched areas differ by less than 4.
    ASSERT_EQ(run({"-i", source, "-filter_complex", "[0:v][0:s]overlay[v]", "-map", "[v]", "-c:v", "mpeg4", "-q:v",
                   "2", out("burned.mkv")}),
              0)
        << log();
    // The same video without subtitles, as the reference.
    ASSERT_EQ(run({"-i", source, "-map", "0:v", "-c:v", "mpeg4", "-q:v", "2", out("plain.mkv")}), 0) << log();

    int width = 0;
    const auto burned = luma_planes(out("burned.mkv"), &width);
    // Both outputs have the same width, so the value left by this second call serves for both.
    const auto plain = luma_planes(out("plain.mkv"), &width);
    // One decoded frame per frame of the 1 s clip; frame n shows at n times 0.04 s, so frames 2
    // and 22 (0.08 s and 0.88 s) fall outside the 0.2 to 0.8 s display.
    ASSERT_EQ(burned.size(), 25u);
    ASSERT_EQ(plain.size(), 25u);
    // Before 0.2 s and after 0.8 s the pictures agree; in between the box
    // covers them, and only where it stands.
    for (int frame : {2, 22})
        EXPECT_LT(mean_difference(burned[frame], plain[frame], width, 20, 20, 100, 40), 4) << frame;
    // Frames 8, 12 and 18 (0.32, 0.48 and 0.72 s) fall inside the display; the control box,
    // columns 160 to 259 and rows 120 to 219, lies clear of the subtitle's.
    for (int frame : {8, 12, 18}) {
        EXPECT_GT(mean_difference(burned[frame], plain[frame], width, 20, 20, 100, 40), 20) << frame;
        EXPECT_LT(mean_difference(burned[frame], plain[frame], width, 160, 120, 100, 100), 4) << frame;
    }
}

TEST_F(Conversion, TwoPassesShareTheirStatistics)
{
    const std::string source = clip_mpeg4_aac();
    const std::string prefix = out("passes");
    // Pass 1 only gathers statistics, so its video goes to the null muxer; -b:v gives both passes
    // the same target rate.
    ASSERT_EQ(run({"-i", source, "-an", "-c:v", "mpeg4", "-b:v", "300k", "-pass", "1", "-passlogfile", prefix, "-f",
                   "null", "-"}),
              0)
        << log();
    // The statistics file is named from the prefix with -0.log appended; each of the clip's 50
    // frames leaves one in: record.
    const std::string statistics = read_whole_file(prefix + "-0.log");
    EXPECT_GT(statistics.size(), 0u);
    EXPECT_EQ(count_occurrences(statistics, "in:"), 50) << statistics.substr(0, 200);

    // Pass 2 reads the same prefix and must write all 50 frames.
    ASSERT_EQ(run({"-i", source, "-an", "-c:v", "mpeg4", "-b:v", "300k", "-pass", "2", "-passlogfile", prefix,
                   out("second.mp4")}),
              0)
        << log();
    const ProbedFile second = probe_media(out("second.mp4"));
    EXPECT_EQ(second.streams.at(0).packets, 50) << second;
}

TEST_F(Conversion, ChannelMapSwapsChannels)
{
    // Channel 1 of the clip carries twice the frequency of channel 0.
    const std::string source = clip_wav_pcm();
    // zero_crossings gives one count per channel; channel 1 must have about twice channel 0's,
    // within 4.
    const std::vector<int> before = zero_crossings(source);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_NEAR(before[1], 2 * before[0], 4);

    // Output channel 0 takes channel 1 of input stream 0:0 and output channel 1 takes channel 0,
    // so the counts trade places.
    ASSERT_EQ(run({"-i", source, "-map_channel", "0.0.1", "-map_channel", "0.0.0", out("swapped.wav")}), 0) << log();
    const std::vector<int> after = zero_crossings(out("swapped.wav"));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], 2 * after[1], 4);
    EXPECT_NEAR(after[1], before[0], 4);
    EXPECT_TRUE(logged("-map_channel is forwarded to lavfi similarly to -af pan=0x3|c0=c1|c1=c0.")) << log();
}

TEST_F(Conversion, SizeChangeInMidStreamRebuildsTheGraph)
{
    // Two transport streams one after the other: 1 s at 320x240, then 1 s at 160x120.
    const std::string large = make_clip({.file_name = "large.ts",
                                         .format = "mpegts",
                                         .duration = 1.0,
                                         .streams = {VideoRecipe{.encoder = "mpeg2video"}}});
    const std::string small = make_clip({.file_name = "small.ts",
                                         .format = "mpegts",
                                         .duration = 1.0,
                                         .streams = {VideoRecipe{
                                             .encoder = "mpeg2video", .width = 160, .height = 120}}});
    const std::string source = concatenate(out("joined.ts"), {large, small});

    // The output must keep the frame count and duration of a 2 s, 25 fps clip, and every frame
    // must come out at the first half's 320x240.
    ASSERT_EQ(run({"-i", source, "-c:v", "mpeg4", out("one_size.mkv")}), 0) << log();
    const ProbedFile converted = probe_media(out("one_size.mkv"));
    ASSERT_EQ(converted.streams.size(), 1u) << converted;
    EXPECT_NEAR(converted.streams[0].packets, 50, 2) << converted;
    EXPECT_NEAR(converted.streams[0].duration(), 2.0, 2 * FRAME) << converted;
    std::vector<std::pair<int, int>> sizes;
    decode_media(out("one_size.mkv"), AVMEDIA_TYPE_VIDEO, [&](const AVFrame *frame, AVRational) {
        // A size is recorded only when it differs from the one before, so a single entry means a
        // single size throughout.
        if (sizes.empty() || sizes.back() != std::make_pair(frame->width, frame->height))
            sizes.emplace_back(frame->width, frame->height);
    });
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(320, 240));
}

TEST_F(Conversion, DamagedInputsConvertAsFarAsTheyGo)
{
    const std::string source = make_clip({.file_name = "damaged.ts",
                                          .format = "mpegts",
                                          .duration = 2.0,
                                          .streams = {VideoRecipe{.encoder = "mpeg2video"},
                                                      AudioRecipe{.encoder = "mp2"}}});
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::string truncated = out("truncated.ts");
    // Only the first half of the bytes, so the stream breaks off partway through.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string scrambled = bytes;
    // From a third of the way in, every seventh byte over 20000 bytes is changed, stopping at the
    // file's end if it comes sooner.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 20000 && i < bytes.size(); i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] * 31 + 17);
    const std::string corrupt = out("corrupt.ts");
    std::ofstream(corrupt, std::ios::binary) << scrambled;

    struct Case {
        const char *name;
        std::string path;
        double least;  // seconds of video at least converted
    } cases[] = {{"truncated", truncated, 0.6}, {"corrupt", corrupt, 1.2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged file must still convert without error, at least 0.6 s or 1.2 s of video
        // coming out.
        ASSERT_EQ(run({"-i", c.path, "-c:v", "mpeg4", out("rescued.mkv")}), 0) << log();
        const ProbedFile rescued = probe_media(out("rescued.mkv"));
        ASSERT_TRUE(rescued.opened()) << rescued;
        ASSERT_NE(rescued.first(AVMEDIA_TYPE_VIDEO), nullptr) << rescued;
        EXPECT_GT(rescued.first(AVMEDIA_TYPE_VIDEO)->duration(), c.least) << rescued;
    }
}

// Regression: Ogg files often carry runs of Vorbis packets of no bytes
// between the real ones. Each was sent to the decoder, which refused it with
// an error. And the demuxer, counting them as sound, gives the real packets
// times that start seconds early, run ahead within each page and fall back
// at the next: every fall was taken for a discontinuity of the whole file
// and pushed the video on by seconds (an 8 s film came out 106 s long).
TEST_F(Conversion, EmptyAudioPacketsNeitherReachTheDecoderNorMoveTheClock)
{
    const std::string source = clip_with_empty_audio_packets();
    const ProbedFile original = probe_media(source);
    // The source must show the shape described above: audio that claims to start more than a
    // second before zero.
    ASSERT_LT(original.first(AVMEDIA_TYPE_AUDIO)->start, -1.0) << "the shape of such files: " << original;
    const double length = original.container_duration;
    ASSERT_NEAR(length, 2.0, FRAME) << original;

    // Both streams are re-encoded, so every audio packet goes through the decoding path.
    ASSERT_EQ(run({"-i", source, "-c:v", "mpeg4", "-c:a", "libvorbis", out("ogg.mkv")}), 0) << log();
    // Neither a decoding error on the audio stream nor non-monotonous timestamps may be logged.
    EXPECT_FALSE(logged("Error while decoding stream #0:1")) << log();
    EXPECT_FALSE(logged("Non-monotonous DTS")) << log();
    const ProbedFile converted = probe_media(out("ogg.mkv"));
    ASSERT_EQ(converted.streams.size(), 2u) << converted;
    const ProbedStream &audio = *converted.first(AVMEDIA_TYPE_AUDIO);
    const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
    // Both streams must start at zero and last as long as the source, so no fall in the times
    // pushed the video on.
    EXPECT_NEAR(audio.start, 0, FRAME) << converted;
    EXPECT_NEAR(audio.duration(), length, 0.1) << converted;
    EXPECT_NEAR(video.start, 0, FRAME) << converted;
    EXPECT_NEAR(video.duration(), length, 2 * FRAME) << converted;
    EXPECT_NEAR(converted.container_duration, length, 0.1) << converted;
}

// Regression: an MP3's cover picture encoded as H.264 kept its attached-
// picture mark, and the MP4 muxer then refused the file at its header.
TEST_F(Conversion, CoverArtStaysACoverOnlyAsAStillImage)
{
    struct Case {
        const char *name;
        Words options;
        AVCodecID video;
        bool cover;
    } cases[] = {
        {"song.mp4", {}, AV_CODEC_ID_H264, false},
        {"jpeg.mp4", {"-c:v", "mjpeg"}, AV_CODEC_ID_MJPEG, true},
        {"copy.mp4", {"-c", "copy"}, AV_CODEC_ID_PNG, true},
    };
    // With the MP4 default video encoder the picture stops being a cover; as JPEG, or copied as
    // PNG, it keeps the mark.
    const std::string source = clip_mp3_with_cover();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Words words = {"-i", source};
        words.insert(words.end(), c.options.begin(), c.options.end());
        words.push_back(out(c.name));
        ASSERT_EQ(run(words), 0) << log();
        const ProbedFile converted = probe_media(out(c.name));
        ASSERT_EQ(converted.streams.size(), 2u) << converted;
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(video.codec, c.video) << converted;
        // One packet: the single picture.
        EXPECT_EQ(video.packets, 1) << converted;
        // The attached-picture disposition must be set exactly in the still-image cases.
        EXPECT_EQ((video.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0, c.cover) << video.disposition;
        EXPECT_NE(converted.first(AVMEDIA_TYPE_AUDIO), nullptr) << converted;
    }
}

// Regression: FFmpeg's JPEG encoders list limited-range YUV, then refuse it
// at normal compliance, so no ordinary video converted to them.
TEST_F(Conversion, JpegEncodersTakeOrdinaryVideo)
{
    for (const char *encoder : {"mjpeg", "ljpeg"}) {
        SCOPED_TRACE(encoder);
        // -t 0.4 at 25 fps gives the ten frames expected; each encoder must accept the clip's
        // ordinary video.
        ASSERT_EQ(run({"-i", clip_mp4_h264_aac(), "-an", "-t", "0.4", "-c:v", encoder, out("jpeg.avi")}), 0)
            << log();
        const ProbedFile converted = probe_media(out("jpeg.avi"));
        ASSERT_EQ(converted.streams.size(), 1u) << converted;
        EXPECT_EQ(converted.streams[0].packets, 10) << converted;
    }
}

TEST_F(Conversion, StreamsWithoutDataStillGetTheirEncodersAtTheEnd)
{
    // No video frame at all ends every stream of the file before any data.
    // AVI keeps streams that have no packet.
    ASSERT_EQ(run({"-i", clip_mpeg4_aac(), "-frames:v", "0", "-c:v", "mpeg4", "-c:a", "mp3", out("empty.avi")}), 0)
        << log();
    // Both streams are reported as finished without data, the audio as well as the video.
    EXPECT_TRUE(logged("Finishing stream 0:0 without any data written to it.\n")) << log();
    EXPECT_TRUE(logged("Finishing stream 0:1 without any data written to it.\n")) << log();
    const ProbedFile converted = probe_media(out("empty.avi"));
    ASSERT_EQ(converted.streams.size(), 2u) << converted;
    EXPECT_EQ(converted.streams[0].codec, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(converted.streams[1].codec, AV_CODEC_ID_MP3);
    // The AVI still lists both streams with their codecs, yet holds no packet in either.
    EXPECT_EQ(converted.streams[0].packets + converted.streams[1].packets, 0);
}

// A graph whose input never decodes and whose format stays unknown can
// never be configured; the run must end instead of picking it forever.
TEST_F(Conversion, StreamThatNeverDecodesEndsTheRun)
{
    // A NUT file written by hand with one H.264 stream that is given only its type, codec and
    // size, no extradata.
    const std::string path = out("undecodable.nut");
    AVFormatContext *context = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&context, nullptr, nullptr, path.c_str()), 0);
    AVStream *stream = avformat_new_stream(context, nullptr);
    // H.264 without its parameter sets: no decoder can tell its pixel format.
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_H264;
    stream->codecpar->width = 320;
    stream->codecpar->height = 240;
    ASSERT_GE(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(context, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    // Forty packets of 417 patterned bytes, one every 1/25 s, with times rescaled into the
    // stream's time base.
    for (int i = 0; i < 40; i++) {
        ASSERT_GE(av_new_packet(packet, 417), 0);
        for (int j = 0; j < packet->size; j++)
            packet->data[j] = static_cast<uint8_t>(j * 7 + i);
        packet->pts = packet->dts = av_rescale_q(i, AVRational{1, 25}, stream->time_base);
        ASSERT_GE(av_interleaved_write_frame(context, packet), 0);
    }
    av_packet_free(&packet);
    av_write_trailer(context);
    avio_closep(&context->pb);
    avformat_free_context(context);

    // The run must end with a negative result instead of running on, and report that nothing was
    // written.
    EXPECT_LT(run({"-i", path, "-c:v", "mpeg4", out("nothing.mkv")}), 0) << log();
    EXPECT_TRUE(logged("Nothing was written into output file 0")) << log();
}

// A run whose output never got its header wrote nothing a player could open:
// it must not be reported as done.
TEST_F(Conversion, OutputThatNeverGotItsHeaderFailsTheRun)
{
    // MP2 has no 12345 Hz: its encoder cannot open, so no header is written.
    const int result = run({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-c:a", "mp2", "-ar", "12345", out("none.mkv")});
    // A negative result without going through the engine's exit path, unlike the invalid forced
    // key frame case.
    EXPECT_LT(result, 0);
    EXPECT_FALSE(engine_exited());
    EXPECT_TRUE(logged("Error initializing output stream 0:1 -- Error while opening encoder for output stream #0:1"))
        << log();
    EXPECT_TRUE(logged("Nothing was written into output file 0 (" + out("none.mkv") +
                       "), because at least one of its streams received no packets.\n"))
        << log();
    // The encoder that failed to open is neither fed nor opened again.
    EXPECT_EQ(count_occurrences(log(), "Error while opening encoder"), 1) << log();
}

TEST_F(Conversion, MappingReportNamesCodersAndCopies)
{
    // Video is re-encoded and audio copied, so the report names decoder and encoder with (native)
    // for one stream and says (copy) for the other.
    ASSERT_EQ(run({"-i", clip_mp4_h264_aac(), "-map", "0:v", "-map", "0:a", "-c:v", "mpeg4", "-c:a", "copy",
                   out("mapped.mkv")}),
              0)
        << log();
    EXPECT_TRUE(logged("Stream mapping:\n  Stream #0:0 -> #0:0 (h264 (native) -> mpeg4 (native))\n"
                       "  Stream #0:1 -> #0:1 (copy)\n"))
        << log();
}

TEST_F(Conversion, ProgressRisesWithTheStepsAgainstThePacketTotal)
{
    const std::string source = clip_mp4_h264_aac();
    std::vector<int> reported;
    // The hook collects every percentage the engine reports, in order.
    const EngineRunHooks hooks{.progress = [&](int percent) { reported.push_back(percent); }};
    const int total = 138;  // the clip's packets
    // 138, the clip's packets, is passed as the total the percentages are reckoned against.
    ASSERT_EQ(run({"-i", source, "-c:v", "mpeg4", out("progress.mp4")}, total, hooks), 0) << log();

    ASSERT_FALSE(reported.empty());
    // Starting from 0, so even the first report must be above zero and each later one above the
    // one before.
    int previous = 0;
    for (const int percent : reported) {
        EXPECT_GT(percent, previous);
        previous = percent;
    }
    // The last report equals step_count times 100 over the total in integer division; reaching 90
    // needs step_count of at least 125, since 12400/138 truncates to 89.
    EXPECT_EQ(reported.back(), step_count * 100 / total);
    EXPECT_GE(reported.back(), 90);
}
