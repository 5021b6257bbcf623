// Filter graphs: complex graph binding and its errors, configuration with the
// source and sink chains, the rebuild on a parameter change, the queue that
// waits for every input, and end of stream. Graphs come from files opened as
// a run opens them; the tests push frames they make and pull from the sinks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg_hw.h"
#include "log_capture.h"
#include "opened_files.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

using Words = std::vector<std::string>;

// Drives the filter-graph code through the entry points a run uses, and checks the filters each
// configuration adds, the parameters the inputs and outputs record, and what the sinks hand back.
// The helpers build pictures and planar float audio with known contents and pts; tests push them
// with send_frame_to_filters, end streams with send_eof_to_filters and drain a buffersink with
// pull_frames. OpenedClip opens a test clip with given options, so the graphs exist before any
// frame arrives. A test then either configures a graph by sending its first frame, or calls
// parameters_from_stream and then configure_graph itself. Process-wide settings that shape
// configuration change only through SettingGuard, which restores them when the test ends, and
// FrameDeleter lets a unique_ptr release frames with av_frame_free.
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A picture of width x height in format, every byte of its planes set to
// value, at pts.
FramePtr video_frame(int width, int height, int64_t pts, AVPixelFormat format = AV_PIX_FMT_YUV420P,
                     uint8_t value = 100)
{
    FramePtr frame(av_frame_alloc());
    // av_frame_get_buffer sizes the planes from width, height and format, so all three are set
    // before it is called.
    frame->width = width;
    frame->height = height;
    frame->format = format;
    // An alignment of 0 lets libavutil choose the alignment for the current CPU; a negative return
    // means no planes were allocated.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no picture buffer");
    // Each reference-counted buffer is filled to its own size, so every plane and its padding gets
    // the value however the planes are spread over buffers. The loop stops at the first empty buf
    // slot.
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; plane++)
        memset(frame->buf[plane]->data, value, frame->buf[plane]->size);
    // The pts carries no time base of its own; callers pass a value already in the stream's time
    // base, usually from video_time.
    frame->pts = pts;
    return frame;
}

// Planar float audio whose channel c holds (c + 1) / 4 throughout.
FramePtr audio_frame(int samples, int64_t pts, int channels = 2, int sample_rate = 44100)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sample_rate;
    frame->nb_samples = samples;
    // Picks libavutil's default layout for the count, for example stereo for 2 and the 5.1 layout
    // the Parameters test expects for 6.
    av_channel_layout_default(&frame->ch_layout, channels);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no sample buffer");
    // Planar float keeps each channel in its own plane of extended_data. Channel 0 holds 0.25 and
    // channel 1 holds 0.5, so swaps and gains can be read straight off any sample.
    for (int c = 0; c < channels; c++) {
        auto *data = reinterpret_cast<float *>(frame->extended_data[c]);
        for (int i = 0; i < samples; i++)
            data[i] = static_cast<float>(c + 1) / 4;
    }
    frame->pts = pts;
    return frame;
}

// Frames of the 25 fps video in the time base of stream.
int64_t video_time(const InputStream *stream, int frame_number)
{
    // Converts frame_number from the 1/25 s frame clock into the stream's time base. For a time
    // base of 1/12800, frame 3 becomes 3 * 12800 / 25 = 1536.
    return av_rescale_q(frame_number, AVRational{1, 25}, stream->stream->time_base);
}

// Everything the sink of output holds now; *status gets the code that ended
// the pulling (AVERROR(EAGAIN) or AVERROR_EOF).
std::vector<FramePtr> pull_frames(const OutputFilter *output, int *status = nullptr)
{
    std::vector<FramePtr> frames;
    // Declared outside the loop so the code that ended the pulling is still available after the
    // break.
    int ret;
    for (;;) {
        // A fresh frame each round keeps every pulled frame separate. The frame from the call that
        // fails is freed by FramePtr when the round ends.
        FramePtr frame(av_frame_alloc());
        // av_buffersink_get_frame returns AVERROR(EAGAIN) when the sink has nothing more for now
        // and AVERROR_EOF once the sink has ended.
        ret = av_buffersink_get_frame(output->filter, frame.get());
        if (ret < 0)
            break;
        frames.push_back(std::move(frame));
    }
    if (status)
        *status = ret;
    return frames;
}

// Adds nb_samples over all frames, so sample counts can be compared after resampling or padding no
// matter how the sink split them into frames.
int total_samples(const std::vector<FramePtr> &frames)
{
    int total = 0;
    for (const FramePtr &frame : frames)
        total += frame->nb_samples;
    return total;
}

bool has_filter(const FilterGraph *graph, const char *instance)
{
    // graph->graph is null before the first configuration and after a failed one, so it is checked
    // first and avfilter_graph_get_filter never gets a null graph.
    return graph->graph && avfilter_graph_get_filter(graph->graph, instance);
}

// Puts a process-wide setting back when the test ends.
template <typename T>
class SettingGuard {
public:
    // setting_ is declared first, so it is bound before saved_ copies the current value; the body
    // then stores the new value.
    SettingGuard(T &setting, T value) : setting_(setting), saved_(setting) { setting_ = value; }
    // Runs on every way out of the scope, including an ASSERT that returns from the test early.
    ~SettingGuard() { setting_ = saved_; }
    // A copy would restore the saved value a second time, so copying and assignment are removed.
    SettingGuard(const SettingGuard &) = delete;
    SettingGuard &operator=(const SettingGuard &) = delete;

private:
    // A reference to the global itself, so the guard must not outlive the setting it holds.
    T &setting_;
    T saved_;
};

// The H.264 and AAC clip opened with the output options into a Matroska
// file of a folder of its own.
class OpenedClip {
public:
    // The words are laid out as input options, -i and the clip, output options, then the output
    // file. Input options therefore come before the -i they apply to, as on the ffmpeg command
    // line.
    explicit OpenedClip(const Words &output_options, const Words &input_options = {},
                        const std::string &clip = clip_mp4_h264_aac())
        : files(words_of({input_options, {"-i", clip}, output_options, {folder.file("out.mkv")}}))
    {
    }
    // Declared before files so it is constructed first: the initializer of files already calls
    // folder.file, and members are built in declaration order. They are destroyed in reverse, so
    // files goes before its folder.
    TemporaryFolder folder;
    OpenedFiles files;

    // Follows output stream stream_index of file 0 to the OutputFilter that feeds it, and from
    // there to the graph that owns that filter.
    FilterGraph *graph_of(int stream_index) const
    {
        return files.output_stream(0, stream_index)->graph_output->owner;
    }
};

// ---------------------------------------------------------------------------
// Simple graphs: sink chains

TEST(VideoSink, ScalesAndConvertsToWhatTheEncoderAsked)
{
    // The asked size and pixel format both differ from the 320x240 yuv444p picture below, so
    // configuration needs a scaler and a format filter.
    OpenedClip clip({"-an", "-c:v", "mpeg4", "-s", "160x120", "-pix_fmt", "yuv420p"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    ASSERT_EQ(graph->input_count, 1);
    ASSERT_EQ(graph->output_count, 1);
    // Set after opening but before the first frame: the graph is only configured when that frame
    // arrives, and the scaler then takes these options.
    av_dict_set(&clip.files.output_stream(0, 0)->scaler_options_copy, "flags", "neighbor", 0);

    FramePtr frame = video_frame(320, 240, 0, AV_PIX_FMT_YUV444P);
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    EXPECT_EQ(frame->buf[0], nullptr) << "the frame's reference moves into the graph";
    ASSERT_NE(graph->graph, nullptr);
    EXPECT_TRUE(graph->configured_once);
    EXPECT_TRUE(has_filter(graph, "graph 0 input from stream 0:0"));
    EXPECT_TRUE(has_filter(graph, "scaler_out_0_0"));
    EXPECT_TRUE(has_filter(graph, "format"));
    EXPECT_TRUE(has_filter(graph, "out_0_0"));
    uint8_t *flags = nullptr;
    // av_opt_get returns an allocated string that is released with av_free after the check.
    // AV_OPT_SEARCH_CHILDREN also looks in the filter's private context.
    ASSERT_GE(av_opt_get(avfilter_graph_get_filter(graph->graph, "scaler_out_0_0"), "flags",
                         AV_OPT_SEARCH_CHILDREN, &flags),
              0);
    EXPECT_STREQ(reinterpret_cast<char *>(flags), "neighbor") << "the scaler takes the stream's scaler options";
    av_free(flags);

    // One frame went in and no end of stream was sent, so exactly one frame comes out and the
    // pulling ends on AVERROR(EAGAIN).
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->width, 160);
    EXPECT_EQ(frames[0]->height, 120);
    EXPECT_EQ(frames[0]->format, AV_PIX_FMT_YUV420P);
    // Besides the frame itself, the output filter keeps the size and format the sink negotiated.
    const OutputFilter *output = graph->outputs[0];
    EXPECT_EQ(output->width, 160);
    EXPECT_EQ(output->height, 120);
    EXPECT_EQ(output->format, AV_PIX_FMT_YUV420P);
}

TEST(VideoSink, FormatsTheEncoderListsWhenNoneIsAsked)
{
    // Neither -s nor -pix_fmt is given, so the test expects no scaler but still a format filter
    // that limits the output to what the encoder takes.
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    FramePtr frame = video_frame(320, 240, 0, AV_PIX_FMT_RGB24);
    ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 0), frame.get()), 0);
    EXPECT_FALSE(has_filter(graph, "scaler_out_0_0")) << "no size was asked for";
    EXPECT_TRUE(has_filter(graph, "format"));
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    // The rgb24 input comes out as yuv420p at its own width of 320.
    EXPECT_EQ(frames[0]->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(frames[0]->width, 320);
}

TEST(VideoSink, IncompatiblePixelFormatGetsTheBestAlternativeWithAWarning)
{
    // The capture starts before opening, so it records warnings from option handling as well as
    // from configuration.
    LogCapture log(AV_LOG_WARNING);
    OpenedClip clip({"-an", "-c:v", "mpeg4", "-pix_fmt", "rgb24"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    FramePtr frame = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 0), frame.get()), 0);
    EXPECT_TRUE(log.contains("Incompatible pixel format 'rgb24' for codec 'mpeg4', auto-selecting format 'yuv420p'\n"))
        << log.str();
    EXPECT_EQ(graph->outputs[0]->format, AV_PIX_FMT_YUV420P);
}

TEST(VideoSink, KeptPixelFormatSwitchesAutomaticConversionOff)
{
    // The leading + asks for the pixel format to be kept as given, and the test expects
    // keep_pixel_format to be set.
    OpenedClip clip({"-an", "-c:v", "mpeg4", "-pix_fmt", "+yuv420p"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    ASSERT_TRUE(clip.files.output_stream(0, 0)->keep_pixel_format);

    // Another format would need a conversion, which the graph may not add.
    {
        LogCapture log(AV_LOG_ERROR);
        FramePtr other = video_frame(320, 240, 0, AV_PIX_FMT_YUV444P);
        // yuv444p would need a conversion to yuv420p, so the test expects the send to fail with a
        // negative code.
        EXPECT_LT(send_frame_to_filters(source, other.get()), 0);
        EXPECT_EQ(graph->graph, nullptr) << "a failed configuration leaves the graph unconfigured";
        EXPECT_FALSE(graph->configured_once);
        EXPECT_TRUE(log.contains("Error reinitializing filters!\n")) << log.str();
        EXPECT_TRUE(log.contains("Failed to inject frame into filter network: ")) << log.str();
    }
    // A picture in the kept format goes through as it is.
    FramePtr frame = video_frame(320, 240, video_time(source, 1));
    // With the graph left null by the failure, this frame starts a new configuration. Its format
    // matches the kept one, so no conversion is needed.
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->format, AV_PIX_FMT_YUV420P);
}

TEST(PixelFormatMatch, WantedFormatWhenTheEncoderTakesItOrListsNone)
{
    LogCapture log(AV_LOG_WARNING);
    const AVCodec *mpeg4 = avcodec_find_encoder_by_name("mpeg4");
    const AVCodec *raw = avcodec_find_encoder_by_name("rawvideo");
    ASSERT_NE(mpeg4, nullptr);
    ASSERT_NE(raw, nullptr);
    // Each wanted format is returned as it is, and the empty log checked below shows that nothing
    // was reported.
    EXPECT_EQ(best_pixel_format(nullptr, mpeg4, AV_PIX_FMT_YUV420P), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(best_pixel_format(nullptr, raw, AV_PIX_FMT_RGB24), AV_PIX_FMT_RGB24);
    EXPECT_EQ(log.str(), "");
}

TEST(PixelFormatMatch, BestOfTheListKeepsAlpha)
{
    LogCapture log(AV_LOG_WARNING);
    const AVCodec *png = avcodec_find_encoder_by_name("png");
    ASSERT_NE(png, nullptr);
    // PNG lists rgb24 and rgba among others: a picture with alpha keeps it.
    EXPECT_EQ(best_pixel_format(nullptr, png, AV_PIX_FMT_YUVA420P), AV_PIX_FMT_RGBA);
    EXPECT_TRUE(log.contains("Incompatible pixel format 'yuva420p' for codec 'png', auto-selecting format 'rgba'\n"))
        << log.str();
}

// FFmpeg's JPEG encoders list limited-range YUV but refuse it unless
// compliance is unofficial or looser: stricter levels get full range.
TEST(PixelFormatMatch, JpegEncodersGetLimitedRangeOnlyAtUnofficialCompliance)
{
    // Each row gives an encoder, a compliance level and the format expected when yuv422p is
    // wanted. At normal and strict levels the full-range yuvj422p is chosen; at unofficial and
    // experimental levels the wanted yuv422p is kept.
    struct Case {
        const char *encoder;
        int compliance;
        AVPixelFormat chosen;  // for a wanted yuv422p
    } cases[] = {
        {"mjpeg", FF_COMPLIANCE_NORMAL, AV_PIX_FMT_YUVJ422P},
        {"mjpeg", FF_COMPLIANCE_STRICT, AV_PIX_FMT_YUVJ422P},
        {"mjpeg", FF_COMPLIANCE_UNOFFICIAL, AV_PIX_FMT_YUV422P},
        {"mjpeg", FF_COMPLIANCE_EXPERIMENTAL, AV_PIX_FMT_YUV422P},
        {"ljpeg", FF_COMPLIANCE_NORMAL, AV_PIX_FMT_YUVJ422P},
        {"ljpeg", FF_COMPLIANCE_UNOFFICIAL, AV_PIX_FMT_YUV422P},
    };
    for (const Case &c : cases) {
        // Labels any failure inside the loop with the encoder and level of the current row.
        SCOPED_TRACE(testing::Message() << c.encoder << " at compliance " << c.compliance);
        const AVCodec *encoder = avcodec_find_encoder_by_name(c.encoder);
        ASSERT_NE(encoder, nullptr);
        // The context is only allocated, never opened; it carries the compliance level that
        // best_pixel_format is given.
        AVCodecContext *context = avcodec_alloc_context3(encoder);
        context->strict_std_compliance = c.compliance;
        // Created in each round, so each row's log starts empty.
        LogCapture log(AV_LOG_WARNING);
        EXPECT_EQ(best_pixel_format(context, encoder, AV_PIX_FMT_YUV422P), c.chosen);
        // The incompatibility warning is expected exactly when the chosen format differs from the
        // wanted yuv422p.
        EXPECT_EQ(log.contains("Incompatible pixel format 'yuv422p'"), c.chosen != AV_PIX_FMT_YUV422P) << log.str();
        avcodec_free_context(&context);
    }
}

TEST(AudioSink, AformatAsksForTheEncodersRateLayoutAndFormat)
{
    // The source audio is 44100 Hz stereo, as audio_frame makes it, so both the rate and the
    // layout must change on the way to the 48000 Hz mono encoder.
    OpenedClip clip({"-vn", "-c:a", "ac3", "-ar", "48000", "-ac", "1"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 1);
    FilterGraph *graph = clip.graph_of(0);

    FramePtr frame = audio_frame(1024, 0);
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    EXPECT_TRUE(has_filter(graph, "graph_0_in_0_1"));
    EXPECT_TRUE(has_filter(graph, "format_out_0_0"));
    const OutputFilter *output = graph->outputs[0];
    EXPECT_EQ(output->sample_rate, 48000);
    EXPECT_EQ(output->channel_layout, AV_CH_LAYOUT_MONO);
    EXPECT_EQ(output->format, AV_SAMPLE_FMT_FLTP);

    // The stream's time after its only frame, in units of 1,000,000 per second: 1024 * 1000000 /
    // 44100 = 23219 after integer division.
    source->presentation_time = 1024 * 1000000LL / 44100;
    ASSERT_EQ(send_eof_to_filters(source), 0);
    int status = 0;
    // After the end of stream the sink hands over everything it still holds and then reports
    // AVERROR_EOF.
    std::vector<FramePtr> frames = pull_frames(output, &status);
    EXPECT_EQ(status, AVERROR_EOF);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0]->sample_rate, 48000);
    EXPECT_EQ(frames[0]->ch_layout.nb_channels, 1);
    // 1024 samples at 44100 Hz become 1024 * 48000 / 44100 = 1114 samples at 48000 Hz. The
    // tolerance of 64 leaves room for the resampler at the edges.
    EXPECT_NEAR(total_samples(frames), 1024 * 48000 / 44100, 64);
}

TEST(AudioSink, MapChannelIsForwardedAsPan)
{
    LogCapture log(AV_LOG_INFO);
    // Maps channel 1 of input stream 0:1 to output channel 0 and channel 0 to output channel 1;
    // the log shows this as pan with c0=c1 and c1=c0 over a 0x3 (front left and right) layout.
    OpenedClip clip({"-vn", "-c:a", "aac", "-map_channel", "0.1.1", "-map_channel", "0.1.0"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 1);
    FilterGraph *graph = clip.graph_of(0);
    FramePtr frame = audio_frame(1024, 0);
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    EXPECT_TRUE(log.contains("-map_channel is forwarded to lavfi similarly to -af pan=0x3|c0=c1|c1=c0.\n"))
        << log.str();
    EXPECT_TRUE(has_filter(graph, "pan"));

    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0]->format, AV_SAMPLE_FMT_FLTP);
    ASSERT_EQ(frames[0]->ch_layout.nb_channels, 2);
    const auto *left = reinterpret_cast<const float *>(frames[0]->extended_data[0]);
    const auto *right = reinterpret_cast<const float *>(frames[0]->extended_data[1]);
    // audio_frame put 0.25 in channel 0 and 0.5 in channel 1, so after the swap the left channel
    // reads 0.5 and the right one 0.25.
    EXPECT_FLOAT_EQ(left[100], 0.5f) << "the right channel went left";
    EXPECT_FLOAT_EQ(right[100], 0.25f) << "the left channel went right";
}

TEST(AudioSink, ApadPadsTheAudioOnlyForShortestWithVideo)
{
    {
        LogCapture log(AV_LOG_INFO);
        // Both streams are mapped, so graph_of(1) is the audio output's graph. The test expects
        // -apad to be honoured here, with -shortest and a video stream present.
        OpenedClip clip({"-c:v", "mpeg4", "-c:a", "aac", "-apad", "pad_len=100", "-shortest"});
        ASSERT_TRUE(clip.files.opened()) << clip.files.description();
        InputStream *source = clip.files.input_stream(0, 1);
        FilterGraph *graph = clip.graph_of(1);
        FramePtr frame = audio_frame(1024, 0);
        ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
        EXPECT_TRUE(log.contains("-apad is forwarded to lavfi similarly to -af apad=pad_len=100.\n")) << log.str();
        EXPECT_TRUE(has_filter(graph, "apad"));
        // The end of stream is placed at the end of the single 1024-sample frame, as in the
        // AudioSink test above.
        source->presentation_time = 1024 * 1000000LL / 44100;
        ASSERT_EQ(send_eof_to_filters(source), 0);
        int status = 0;
        std::vector<FramePtr> frames = pull_frames(graph->outputs[0], &status);
        EXPECT_EQ(status, AVERROR_EOF);
        // 1024 sent samples plus pad_len=100 gives 1124.
        EXPECT_EQ(total_samples(frames), 1124);
    }
    {
        OpenedClip clip({"-c:v", "mpeg4", "-c:a", "aac", "-apad", "pad_len=100"});
        ASSERT_TRUE(clip.files.opened()) << clip.files.description();
        FilterGraph *graph = clip.graph_of(1);
        // Fills the input's parameters from the container stream so configure_graph can run
        // without any frame.
        parameters_from_stream(graph->inputs[0]);
        ASSERT_EQ(configure_graph(graph), 0);
        // The same options without -shortest are expected to configure with no apad filter.
        EXPECT_FALSE(has_filter(graph, "apad")) << "without -shortest";
    }
}

TEST(Trims, OutputDurationEndsTheStreams)
{
    // Output options -t 0.1 limit the output, so the test expects a trim on the sink side only.
    OpenedClip clip({"-c:v", "mpeg4", "-c:a", "aac", "-t", "0.1"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *video = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    // Five frames at 0, 0.04, 0.08, 0.12 and 0.16 s; the last two lie past 0.1 s.
    for (int i = 0; i < 5; i++) {
        FramePtr frame = video_frame(320, 240, video_time(video, i));
        ASSERT_EQ(send_frame_to_filters(video, frame.get()), 0);
    }
    EXPECT_TRUE(has_filter(graph, "trim_out_0_0"));
    EXPECT_FALSE(has_filter(graph, "trim_in_0_0")) << "the input has no -ss and no -t";
    int status = 0;
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0], &status);
    EXPECT_EQ(frames.size(), 3u) << "0, 0.04 and 0.08 s fall within 0.1 s";
    // The output trim ends the stream by itself: no end of stream was sent, yet the sink reports
    // AVERROR_EOF.
    EXPECT_EQ(status, AVERROR_EOF);

    // The audio graph has had no frame, so it is configured directly from the stream's parameters.
    FilterGraph *audio_graph = clip.graph_of(1);
    parameters_from_stream(audio_graph->inputs[0]);
    ASSERT_EQ(configure_graph(audio_graph), 0);
    EXPECT_TRUE(has_filter(audio_graph, "trim for output stream 0:1"));
}

TEST(Trims, InputStartAndDurationTrimTheSources)
{
    // -ss and -t are input options here, so the test expects trims on the source side of both
    // graphs and none for the output.
    OpenedClip clip({"-c:v", "mpeg4", "-c:a", "aac"}, {"-ss", "0.5", "-t", "1"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *video_graph = clip.graph_of(0);
    FilterGraph *audio_graph = clip.graph_of(1);
    parameters_from_stream(video_graph->inputs[0]);
    parameters_from_stream(audio_graph->inputs[0]);
    ASSERT_EQ(configure_graph(video_graph), 0);
    ASSERT_EQ(configure_graph(audio_graph), 0);
    EXPECT_TRUE(has_filter(video_graph, "trim_in_0_0"));
    EXPECT_TRUE(has_filter(audio_graph, "trim for input stream 0:1"));
    EXPECT_FALSE(has_filter(video_graph, "trim_out_0_0"));
}

// ---------------------------------------------------------------------------
// Source chains

struct RotationCase {
    double angle;  // degrees, as the display matrix reads
    std::vector<const char *> filters;
    int width;
    int height;
};

// Each RotationCase gives a display angle, the filters expected for it and the output size.
class Autorotation : public testing::TestWithParam<RotationCase> {};

TEST_P(Autorotation, TurnsThePictureUpright)
{
    const RotationCase &c = GetParam();
    OpenedClip clip({"-an", "-c:v", "mpeg4"}, {}, clip_rotated());
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    // Adds a display matrix of nine 32-bit entries to the stream after opening. Configuration
    // happens only with the first frame, so this matrix is still in time to be read.
    auto *matrix = reinterpret_cast<int32_t *>(
        av_stream_new_side_data(source->stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    ASSERT_NE(matrix, nullptr);
    // av_display_rotation_set takes a counterclockwise angle; the case's angle is negated on the
    // way in.
    av_display_rotation_set(matrix, -c.angle);
    FilterGraph *graph = clip.graph_of(0);

    FramePtr frame = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    for (const char *filter : c.filters)
        EXPECT_TRUE(has_filter(graph, filter)) << filter;
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->width, c.width);
    EXPECT_EQ(frames[0]->height, c.height);
}

// At 90 and 270 degrees a transpose swaps 320x240 to 240x320; at 180 degrees hflip and vflip keep
// the size; at 45 degrees the rotate filter keeps 320x240.
INSTANTIATE_TEST_SUITE_P(Angles, Autorotation,
                         testing::Values(RotationCase{90, {"transpose"}, 240, 320},
                                         RotationCase{180, {"hflip", "vflip"}, 320, 240},
                                         RotationCase{270, {"transpose"}, 240, 320},
                                         RotationCase{45, {"rotate"}, 320, 240}));

TEST(Autorotation, TheClipsOwnMatrixTurnsItAndTheOptionOffKeepsIt)
{
    {
        // The clip's own rotation is expected to turn the picture, giving a width of 240 and a
        // transpose.
        OpenedClip clip({"-an", "-c:v", "mpeg4"}, {}, clip_rotated());
        ASSERT_TRUE(clip.files.opened()) << clip.files.description();
        FramePtr frame = video_frame(320, 240, 0);
        ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 0), frame.get()), 0);
        std::vector<FramePtr> frames = pull_frames(clip.graph_of(0)->outputs[0]);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->width, 240);
        EXPECT_TRUE(has_filter(clip.graph_of(0), "transpose"));
    }
    {
        // -autorotate 0 is an input option and leaves the picture at 320 wide, with no transpose.
        OpenedClip clip({"-an", "-c:v", "mpeg4"}, {"-autorotate", "0"}, clip_rotated());
        ASSERT_TRUE(clip.files.opened()) << clip.files.description();
        FramePtr frame = video_frame(320, 240, 0);
        ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 0), frame.get()), 0);
        std::vector<FramePtr> frames = pull_frames(clip.graph_of(0)->outputs[0]);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->width, 320);
        EXPECT_FALSE(has_filter(clip.graph_of(0), "transpose"));
    }
}

TEST(VideoSource, DeinterlaceAddsYadif)
{
    // The guard puts do_deinterlace back when the test ends, so later tests configure without it.
    SettingGuard<int> deinterlace(do_deinterlace, 1);
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    parameters_from_stream(graph->inputs[0]);
    ASSERT_EQ(configure_graph(graph), 0);
    EXPECT_TRUE(has_filter(graph, "deinterlace_in_0_0"));
}

TEST(AudioSource, AsyncIsForwardedAsAresampleStartingAtZeroOnlyOnce)
{
    // Sync method 1 and a drift threshold of 0.1; the threshold shows up in the log as
    // min_hard_comp=0.100000.
    SettingGuard<int> async(audio_sync_method, 1);
    SettingGuard<float> drift(audio_drift_threshold, 0.1f);
    OpenedClip clip({"-vn", "-c:a", "aac"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    parameters_from_stream(graph->inputs[0]);
    {
        LogCapture log(AV_LOG_INFO);
        // On the graph's first configuration the log line is expected to carry first_pts=0.
        ASSERT_EQ(configure_graph(graph), 0);
        EXPECT_TRUE(log.contains("-async is forwarded to lavfi similarly to -af "
                                 "aresample=async=1:min_hard_comp=0.100000:first_pts=0.\n"))
            << log.str();
        EXPECT_TRUE(has_filter(graph, "graph_0_aresample_in_0_1"));
    }
    {
        LogCapture log(AV_LOG_INFO);
        // Configuring the same graph again is expected to log the same aresample options without
        // first_pts=0.
        ASSERT_EQ(configure_graph(graph), 0);
        EXPECT_TRUE(log.contains("-async is forwarded to lavfi similarly to -af "
                                 "aresample=async=1:min_hard_comp=0.100000.\n"))
            << log.str();
    }
}

TEST(AudioSource, VolumeIsForwardedWithADeprecationWarning)
{
    // 512 is logged as volume=2.000000, which is 512 / 256.
    SettingGuard<int> volume(audio_volume, 512);
    OpenedClip clip({"-vn", "-c:a", "aac"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    LogCapture log(AV_LOG_INFO);
    FramePtr frame = audio_frame(1024, 0);
    ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 1), frame.get()), 0);
    EXPECT_TRUE(log.contains("-vol has been deprecated. Use the volume audio filter instead.\n")) << log.str();
    EXPECT_TRUE(log.contains("-vol is forwarded to lavfi similarly to -af volume=2.000000.\n")) << log.str();
    EXPECT_TRUE(has_filter(graph, "graph_0_volume_in_0_1"));
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    // Channel 0 held 0.25 from audio_frame; doubled, it reads 0.5.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float *>(frames[0]->extended_data[0])[10], 0.5f);
}

TEST(Sources, MediaTypeMismatchIsRefused)
{
    LogCapture log(AV_LOG_ERROR);
    // -af anull makes this a simple graph with a text of its own, which the test then swaps for a
    // video filter.
    OpenedClip clip({"-vn", "-c:a", "aac", "-af", "anull"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    // A video description where the audio stream feeds the graph.
    OutputStream *stream = clip.files.output_stream(0, 0);
    // The stream holds its filter text, so the old string is freed before it is replaced with a
    // new allocated copy.
    av_free(stream->filter_text);
    stream->filter_text = av_strdup("null");
    parameters_from_stream(graph->inputs[0]);
    // A video filter fed by an audio stream is expected to fail with AVERROR(EINVAL) and to leave
    // the graph unconfigured.
    EXPECT_EQ(configure_graph(graph), AVERROR(EINVAL));
    EXPECT_TRUE(log.contains("Cannot connect video filter to audio input\n")) << log.str();
    EXPECT_EQ(graph->graph, nullptr);
}

// ---------------------------------------------------------------------------
// Feeding frames

TEST(Rebuild, ASizeChangeRebuildsAndScalesBackToTheFirstSize)
{
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);

    FramePtr first = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(source, first.get()), 0);
    // Kept only to compare addresses after the second frame; it is never followed.
    const AVFilterGraph *first_graph = graph->graph;
    // The first frame matches what the encoder takes, so no scaler is needed.
    EXPECT_FALSE(has_filter(graph, "scaler_out_0_0"));
    // Draining the first frame here means the pull below sees only what the second frame produced.
    ASSERT_EQ(pull_frames(graph->outputs[0]).size(), 1u);

    FramePtr smaller = video_frame(160, 120, video_time(source, 1));
    ASSERT_EQ(send_frame_to_filters(source, smaller.get()), 0);
    EXPECT_NE(graph->graph, first_graph) << "the graph was rebuilt";
    EXPECT_EQ(graph->inputs[0]->width, 160);
    // After the rebuild the output still asks for the 320x240 it negotiated first, so a scaler
    // turns the 160x120 picture back into 320x240.
    EXPECT_TRUE(has_filter(graph, "scaler_out_0_0")) << "the first negotiated size is asked for again";
    std::vector<FramePtr> frames = pull_frames(graph->outputs[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->width, 320);
    EXPECT_EQ(frames[0]->height, 240);
}

TEST(Rebuild, ReinitFilterOffKeepsAConfiguredGraph)
{
    // -reinit_filter 0 is an input option, and the test checks that it reached the input stream as
    // reinit_filters.
    OpenedClip clip({"-an", "-c:v", "mpeg4"}, {"-reinit_filter", "0"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    ASSERT_EQ(source->reinit_filters, 0);
    FilterGraph *graph = clip.graph_of(0);

    FramePtr first = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(source, first.get()), 0);
    const AVFilterGraph *first_graph = graph->graph;
    pull_frames(graph->outputs[0]);
    FramePtr smaller = video_frame(160, 120, video_time(source, 1));
    // The size change is sent with -reinit_filter off; only the graph and the input's parameters
    // are checked afterwards.
    send_frame_to_filters(source, smaller.get());
    EXPECT_EQ(graph->graph, first_graph);
    // Without a rebuild, the input keeps the 320 width of the first frame.
    EXPECT_EQ(graph->inputs[0]->width, 320) << "the input keeps its parameters";
}

TEST(Rebuild, AnAudioRateChangeRebuilds)
{
    // -ar 44100 fixes the output rate, so the rebuild below may change only the input side.
    OpenedClip clip({"-vn", "-c:a", "aac", "-ar", "44100"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 1);
    FilterGraph *graph = clip.graph_of(0);
    FramePtr first = audio_frame(1024, 0);
    ASSERT_EQ(send_frame_to_filters(source, first.get()), 0);
    const AVFilterGraph *first_graph = graph->graph;
    pull_frames(graph->outputs[0]);
    // The frame pts 2048 follows the first frame, and its 22050 Hz rate differs from the first
    // frame's 44100 Hz.
    FramePtr other = audio_frame(1024, 2048, 2, 22050);
    ASSERT_EQ(send_frame_to_filters(source, other.get()), 0);
    EXPECT_NE(graph->graph, first_graph);
    EXPECT_EQ(graph->inputs[0]->sample_rate, 22050);
    // The input takes the new 22050 Hz rate while the output stays at the asked 44100 Hz.
    EXPECT_EQ(graph->outputs[0]->sample_rate, 44100);
}

// A frames context of some hardware type that this build knows; it is only
// allocated, which needs no device.
AVBufferRef *unused_frames_context()
{
    // Starting from AV_HWDEVICE_TYPE_NONE gives the first hardware type this build knows, or NONE
    // when it knows none.
    AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    if (type == AV_HWDEVICE_TYPE_NONE)
        return nullptr;
    // The device context is allocated but never initialized, so no hardware has to be present.
    AVBufferRef *device = av_hwdevice_ctx_alloc(type);
    if (!device)
        return nullptr;
    // The frames context keeps its own reference to the device, so dropping the local reference
    // next leaves the device alive as long as the frames context.
    AVBufferRef *frames = av_hwframe_ctx_alloc(device);
    av_buffer_unref(&device);
    // The caller owns the returned reference, or gets null when no type or allocation is
    // available.
    return frames;
}

TEST(FilterDevice, TheDescriptionsFiltersGetIt)
{
    const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    if (type == AV_HWDEVICE_TYPE_NONE)
        GTEST_SKIP() << "this FFmpeg build knows no hardware type";
    // Allocated only: the filters here take a reference and never open it.
    HardwareDevice device{nullptr, type, av_hwdevice_ctx_alloc(type)};
    // The third field holds the only reference the test has, and it is released at the end of the
    // test.
    ASSERT_NE(device.device, nullptr);
    OpenedClip clip({"-an", "-c:v", "mpeg4", "-s", "160x120"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    parameters_from_stream(graph->inputs[0]);
    {
        // filter_device points at the local device only while the graph is configured; the guard
        // resets it before the device can go away.
        SettingGuard<HardwareDevice *> chosen(filter_device, &device);
        ASSERT_EQ(configure_graph(graph), 0);
    }
    // The description's filters, which are all the graph holds when the
    // device is handed out.
    const AVFilterContext *described = avfilter_graph_get_filter(graph->graph, "Parsed_null_0");
    ASSERT_NE(described, nullptr);
    ASSERT_NE(described->hw_device_ctx, nullptr);
    // Comparing data shows that the filter's reference points at the same device context as the
    // test's.
    EXPECT_EQ(described->hw_device_ctx->data, device.device->data);
    av_buffer_unref(&device.device);
}

TEST(Rebuild, AChangedHardwareFramesContextAlwaysRebuilds)
{
    // Once stored in the second frame at 645, this reference belongs to that frame and is released
    // when the frame is freed.
    AVBufferRef *frames_context = unused_frames_context();
    if (!frames_context)
        GTEST_SKIP() << "this FFmpeg build knows no hardware type";
    OpenedClip clip({"-an", "-c:v", "mpeg4"}, {"-reinit_filter", "0"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    FramePtr first = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(source, first.get()), 0);
    const AVFilterGraph *first_graph = graph->graph;
    pull_frames(graph->outputs[0]);

    FramePtr second = video_frame(320, 240, video_time(source, 1));
    // The frame keeps the picture and its size but now names a hardware frames context, which is
    // the change that must force a rebuild.
    second->hw_frames_ctx = frames_context;
    send_frame_to_filters(source, second.get());
    EXPECT_NE(graph->graph, first_graph) << "rebuilt although -reinit_filter is 0";
    ASSERT_NE(graph->inputs[0]->hw_frames, nullptr);
    // frames_context is still valid here because the frame second still holds it.
    EXPECT_EQ(graph->inputs[0]->hw_frames->data, frames_context->data) << "the input holds its own reference";
}

TEST(Feeding, OneDecodedFrameReachesEveryGraphByReference)
{
    // The video is mapped twice, so two output streams each get a simple graph fed by the same
    // input stream.
    OpenedClip clip({"-map", "0:v", "-map", "0:v", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    ASSERT_EQ(source->filter_input_count, 2);
    // Configured beforehand: configuring one on the first frame would first
    // hand what the other already filtered to its encoder.
    for (int i = 0; i < 2; i++) {
        parameters_from_stream(clip.graph_of(i)->inputs[0]);
        ASSERT_EQ(configure_graph(clip.graph_of(i)), 0);
    }
    FramePtr frame = video_frame(320, 240, 0);
    // The address of the first plane, kept to show that both graphs get this very buffer.
    const uint8_t *pixels = frame->data[0];
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    for (int i = 0; i < 2; i++) {
        std::vector<FramePtr> frames = pull_frames(clip.graph_of(i)->outputs[0]);
        ASSERT_EQ(frames.size(), 1u) << "graph " << i;
        // Equal plane addresses mean each graph got a reference to the sent buffer, not a copied
        // picture.
        EXPECT_EQ(frames[0]->data[0], pixels) << "graph " << i << " got a copy";
    }
}

TEST(Feeding, FramesWaitUntilEveryInputKnowsItsFormat)
{
    // The complex graph has a video and an audio input and labelled outputs [v] and [a], mapped to
    // output streams 0 and 1.
    OpenedClip clip({"-c:v", "mpeg4", "-c:a", "aac", "-map", "[v]", "-map", "[a]"},
                    {"-filter_complex", "[0:v]null[v];[0:a]anull[a]"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    ASSERT_EQ(filter_graph_count, 1);
    FilterGraph *graph = filter_graphs[0];
    ASSERT_EQ(graph->input_count, 2);
    InputStream *video = clip.files.input_stream(0, 0);
    InputStream *audio = clip.files.input_stream(0, 1);
    // No frame has arrived yet, so neither input's format is known.
    EXPECT_FALSE(inputs_all_known(graph));

    // More than the queue's first room of 8.
    for (int i = 0; i < 12; i++) {
        FramePtr frame = video_frame(320, 240, video_time(video, i));
        ASSERT_EQ(send_frame_to_filters(video, frame.get()), 0);
        // The frame's buffer reference moved into the queue, leaving the test's frame empty.
        EXPECT_EQ(frame->buf[0], nullptr) << "queued by reference";
    }
    EXPECT_EQ(graph->graph, nullptr);
    // All 12 frames wait in the video input's queue because the graph cannot be configured while
    // the audio format is unknown.
    EXPECT_EQ(av_fifo_can_read(graph->inputs[0]->frame_queue), 12u);

    FramePtr sound = audio_frame(1024, 0);
    // The audio frame makes every input's format known, so the graph is configured and the queued
    // video frames are fed in, emptying the queue.
    ASSERT_EQ(send_frame_to_filters(audio, sound.get()), 0);
    ASSERT_NE(graph->graph, nullptr);
    EXPECT_TRUE(inputs_all_known(graph));
    EXPECT_EQ(av_fifo_can_read(graph->inputs[0]->frame_queue), 0u);
    // The description's open outputs need not come in the order of their
    // labels: each is found through the stream it feeds.
    std::vector<FramePtr> frames = pull_frames(clip.files.output_stream(0, 0)->graph_output);
    ASSERT_EQ(frames.size(), 12u);
    // The twelfth frame comes out with the pts it was sent with, so the queue kept both order and
    // timing.
    EXPECT_EQ(frames[11]->pts, video_time(video, 11));
    // The audio side gives back exactly the 1024 samples sent.
    EXPECT_EQ(total_samples(pull_frames(clip.files.output_stream(0, 1)->graph_output)), 1024);
}

// ---------------------------------------------------------------------------
// End of stream

TEST(EndOfStream, EndsTheSinkAfterTheLastFrame)
{
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    for (int i = 0; i < 3; i++) {
        FramePtr frame = video_frame(320, 240, video_time(source, i));
        ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    }
    // 120000 units of 1/1000000 s is 0.12 s, the end of the third frame: 0.08 s plus one 0.04 s
    // frame.
    source->presentation_time = 120000;
    ASSERT_EQ(send_eof_to_filters(source), 0);
    // The input records its end of stream, and the three frames then come out before AVERROR_EOF.
    EXPECT_TRUE(graph->inputs[0]->eof);
    int status = 0;
    EXPECT_EQ(pull_frames(graph->outputs[0], &status).size(), 3u);
    EXPECT_EQ(status, AVERROR_EOF);
}

TEST(EndOfStream, BeforeAnyFrameTakesTheContainersParametersAndIsResentAtConfiguration)
{
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    FilterGraph *graph = clip.graph_of(0);
    // An end of stream before any frame is expected to take the container's parameters: yuv420p at
    // 320x240.
    ASSERT_EQ(send_eof_to_filters(source), 0);
    const InputFilter *input = graph->inputs[0];
    EXPECT_EQ(input->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(input->width, 320);
    EXPECT_EQ(input->height, 240);
    ASSERT_TRUE(inputs_all_known(graph));
    // Configuring after the end of stream is expected to pass the end on at once, so the sink is
    // empty and already at AVERROR_EOF.
    ASSERT_EQ(configure_graph(graph), 0);
    int status = 0;
    EXPECT_TRUE(pull_frames(graph->outputs[0], &status).empty());
    EXPECT_EQ(status, AVERROR_EOF);
}

TEST(EndOfStream, UnknownFormatAfterEndIsAnError)
{
    OpenedClip clip({"-an", "-c:v", "mpeg4"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *source = clip.files.input_stream(0, 0);
    // A format of -1 leaves the container with no usable format for the input to take at the end
    // of stream.
    source->stream->codecpar->format = -1;
    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(send_eof_to_filters(source), AVERROR_INVALIDDATA);
    EXPECT_TRUE(log.contains("Cannot determine format of input stream 0:0 after EOF\n")) << log.str();
}

// ---------------------------------------------------------------------------
// Complex graphs

TEST(ComplexGraphBinding, LabelledInputsAndOutputsAreNamedAndBound)
{
    // One video input is split into two labelled outputs, both mapped, so each becomes its own
    // output stream.
    OpenedClip clip({"-c:v", "mpeg4", "-map", "[left]", "-map", "[right]"},
                    {"-filter_complex", "[0x0:v]split[left][right]"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    ASSERT_EQ(filter_graph_count, 1);
    FilterGraph *graph = filter_graphs[0];
    ASSERT_EQ(graph->input_count, 1);
    ASSERT_EQ(graph->output_count, 2);
    // Names include a pad name only where the filter has several pads on that side: split has one
    // input, named split, and two outputs, named split:output0 and split:output1.
    EXPECT_STREQ(graph->inputs[0]->name, "split");
    const OutputFilter *left = clip.files.output_stream(0, 0)->graph_output;
    const OutputFilter *right = clip.files.output_stream(0, 1)->graph_output;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->owner, graph);
    EXPECT_STREQ(left->name, "split:output0");
    EXPECT_STREQ(right->name, "split:output1");
    EXPECT_EQ(left->media_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(left->pending_link, nullptr) << "bound outputs keep no link";

    InputStream *source = clip.files.input_stream(0, 0);
    EXPECT_EQ(graph->inputs[0]->source_stream, source);
    EXPECT_EQ(graph->inputs[0]->media_type, AVMEDIA_TYPE_VIDEO);
    // Binding is expected to mark the source stream as feeding a filter, to make it decoded for
    // filtering and to keep it from being discarded.
    EXPECT_FALSE(source->no_output_yet);
    EXPECT_TRUE(source->decode_demand & DECODE_FOR_FILTER);
    EXPECT_EQ(source->stream->discard, AVDISCARD_NONE);
    // Both outputs are taken by a stream, so the check of graph outputs passes with 0.
    EXPECT_EQ(check_graph_outputs(), 0);

    FramePtr frame = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(source, frame.get()), 0);
    EXPECT_TRUE(has_filter(graph, "out_0_0"));
    EXPECT_TRUE(has_filter(graph, "out_0_1"));
    EXPECT_EQ(pull_frames(left).size(), 1u);
    EXPECT_EQ(pull_frames(right).size(), 1u);
}

TEST(ComplexGraphBinding, PadNamesTellTheInputsOfAFilterApart)
{
    // Two inputs of overlay are told apart by their pad names main and overlay; its single output
    // is named overlay alone.
    OpenedClip clip({"-c:v", "mpeg4"}, {"-filter_complex", "[0:v][0:v]overlay"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = filter_graphs[0];
    ASSERT_EQ(graph->input_count, 2);
    EXPECT_STREQ(graph->inputs[0]->name, "overlay:main");
    EXPECT_STREQ(graph->inputs[1]->name, "overlay:overlay");
    EXPECT_STREQ(graph->outputs[0]->name, "overlay");
    EXPECT_EQ(clip.files.input_stream(0, 0)->filter_input_count, 2);
    // The output has no label, yet it is expected to have been given a stream of the first output
    // file.
    ASSERT_NE(graph->outputs[0]->output_stream, nullptr) << "an unlabelled output goes to the first file";
}

TEST(ComplexGraphBinding, UnlabelledInputTakesTheFirstUnusedStreamOfItsType)
{
    // anull has no label, so its input is expected to take audio stream 0:1, the first unused
    // audio stream.
    OpenedClip clip({"-c:a", "aac"}, {"-filter_complex", "anull"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = filter_graphs[0];
    ASSERT_EQ(graph->input_count, 1);
    EXPECT_EQ(graph->inputs[0]->source_stream, clip.files.input_stream(0, 1));
    EXPECT_EQ(graph->inputs[0]->media_type, AVMEDIA_TYPE_AUDIO);
}

TEST(ComplexGraphBinding, SubtitleStreamFeedsAVideoInputThroughItsCanvas)
{
    // Stream 0:2 of this clip is a subtitle stream, fed into overlay's second input.
    OpenedClip clip({"-c:v", "mpeg4", "-map", "[v]"}, {"-filter_complex", "[0:v][0:s]overlay[v]"},
                    clip_with_extras());
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = filter_graphs[0];
    ASSERT_EQ(graph->input_count, 2);
    InputStream *subtitles = clip.files.input_stream(0, 2);
    EXPECT_EQ(graph->inputs[1]->source_stream, subtitles);
    EXPECT_EQ(graph->inputs[1]->media_type, AVMEDIA_TYPE_SUBTITLE);

    FramePtr frame = video_frame(320, 240, 0);
    ASSERT_EQ(send_frame_to_filters(clip.files.input_stream(0, 0), frame.get()), 0)
        << "a subtitle input does not hold the configuration back";
    ASSERT_NE(graph->graph, nullptr);
    // The subtitle input is expected to take RGB32 and the canvas to take the size of the 320x240
    // video.
    EXPECT_EQ(graph->inputs[1]->format, AV_PIX_FMT_RGB32);
    EXPECT_NE(subtitles->canvas_frame, nullptr);
    EXPECT_EQ(subtitles->canvas_width, 320);
    EXPECT_EQ(subtitles->canvas_height, 240);
}

// One row per error case: input options, output options and the message the run must log.
struct ComplexErrorCase {
    Words input_options;
    Words output_options;
    std::string message;
};

class ComplexGraphErrors : public testing::TestWithParam<ComplexErrorCase> {};

TEST_P(ComplexGraphErrors, EndTheRunWithTheirMessage)
{
    const ComplexErrorCase &c = GetParam();
    // The capture starts before opening, since each of these errors happens while the files are
    // opened.
    LogCapture log(AV_LOG_ERROR);
    OpenedClip clip(c.output_options, c.input_options);
    // The run is expected to end with status 1, not with a return code.
    EXPECT_TRUE(clip.files.exited) << clip.files.description();
    EXPECT_EQ(clip.files.exit_status, 1);
    EXPECT_TRUE(log.contains(c.message)) << clip.files.description() << "\nlogged:\n" << log.str();
}

// In order: file 1 does not exist; [0x1:a] is also read as file 1; the clip has no sixth audio
// stream; -an disables the audio input; the second unlabelled anull, Parsed_anull_2, finds no
// audio stream left after the first one took it.
INSTANTIATE_TEST_SUITE_P(
    Bindings, ComplexGraphErrors,
    testing::Values(
        ComplexErrorCase{{"-filter_complex", "[1:a]anull"},
                         {"-c:a", "aac"},
                         "Invalid file index 1 in filtergraph description [1:a]anull.\n"},
        ComplexErrorCase{{"-filter_complex", "[0x1:a]anull"},
                         {"-c:a", "aac"},
                         "Invalid file index 1 in filtergraph description [0x1:a]anull.\n"},
        ComplexErrorCase{{"-filter_complex", "[0:a:5]anull"},
                         {"-c:a", "aac"},
                         "Stream specifier 'a:5' in filtergraph description [0:a:5]anull matches no streams.\n"},
        ComplexErrorCase{{"-an", "-filter_complex", "[0:a]anull"},
                         {"-c:a", "aac"},
                         "Stream specifier 'a' in filtergraph description [0:a]anull matches a disabled input "
                         "stream.\n"},
        ComplexErrorCase{{"-filter_complex", "[0:v]null[o];anull;anull"},
                         {"-c:a", "aac", "-map", "[o]"},
                         "Cannot find a matching stream for unlabeled input pad 0 on filter Parsed_anull_2\n"}));

TEST(ComplexGraphBinding, AnOutputNoStreamTakesIsFatal)
{
    // [b] is not mapped, so one output of split has no stream.
    OpenedClip clip({"-c:v", "mpeg4", "-map", "[a]"}, {"-filter_complex", "[0:v]split[a][b]"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    // Started after opening, so only the check's own messages are recorded.
    LogCapture log(AV_LOG_ERROR);
    try {
        // The check is expected to throw EngineExit with status 1 instead of returning.
        check_graph_outputs();
        ADD_FAILURE() << "an unconnected output passed";
    } catch (const EngineExit &exit) {
        EXPECT_EQ(exit.status, 1);
    }
    EXPECT_TRUE(log.contains("Filter split:output1 has an unconnected output\n")) << log.str();
}

TEST(ComplexGraphBinding, ADescriptionThatDoesNotParseIsReturned)
{
    OpenedClip clip({"-c:v", "mpeg4"}, {"-filter_complex", "no_such_filter_here"});
    // A description that does not parse is expected to give a negative result and not end the run.
    EXPECT_FALSE(clip.files.exited);
    EXPECT_LT(clip.files.result, 0);
}

TEST(SimpleGraphs, TwoOutputsAreRefused)
{
    // A simple graph must have one input and one output, and split has two outputs.
    OpenedClip clip({"-an", "-c:v", "mpeg4", "-vf", "split"});
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    FilterGraph *graph = clip.graph_of(0);
    parameters_from_stream(graph->inputs[0]);
    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(configure_graph(graph), AVERROR(EINVAL));
    EXPECT_TRUE(log.contains("Simple filtergraph 'split' was expected to have exactly 1 input and 1 output. However, "
                             "it had 1 input(s) and >1 output(s). Please adjust, or use a complex filtergraph "
                             "(-filter_complex) instead.\n"))
        << log.str();
    // The test expects the failed configuration to leave the graph, its output filter and its
    // input filter all null.
    EXPECT_EQ(graph->graph, nullptr);
    EXPECT_EQ(graph->outputs[0]->filter, nullptr);
    EXPECT_EQ(graph->inputs[0]->filter, nullptr);
}

// ---------------------------------------------------------------------------
// Subtitle canvas

TEST(Canvas, TakesTheLargestVideoOfItsFile)
{
    // -sn leaves the subtitle stream unmapped, so prepare_canvas is called directly on a hand-made
    // input.
    OpenedClip clip({"-an", "-sn", "-c:v", "mpeg4"}, {}, clip_with_extras());
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *subtitles = clip.files.input_stream(0, 2);
    ASSERT_EQ(subtitles->stream->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
    // Value-initialized, so width and height are 0 and the canvas size has to be searched for.
    InputFilter input{};
    input.format = -1;
    LogCapture log(AV_LOG_INFO);
    ASSERT_EQ(prepare_canvas(subtitles, &input), 0);
    EXPECT_TRUE(log.contains("sub2video: using 320x240 canvas\n")) << log.str();
    EXPECT_EQ(input.width, 320);
    EXPECT_EQ(input.height, 240);
    EXPECT_EQ(input.format, AV_PIX_FMT_RGB32);
    ASSERT_NE(subtitles->canvas_frame, nullptr);
    // The test expects both canvas times to start at INT64_MIN and canvas_initialize to be 1 on a
    // fresh canvas.
    EXPECT_EQ(subtitles->canvas_last_time, INT64_MIN);
    EXPECT_EQ(subtitles->canvas_end_time, INT64_MIN);
    EXPECT_EQ(subtitles->canvas_initialize, 1);
}

TEST(Canvas, WithoutVideoIsPalSized)
{
    // An audio-only clip with two subtitle lines, so the file has no video to take a canvas size
    // from.
    const std::string clip = make_rich_clip(RichClipRecipe{
        .file_name = "tone-with-subtitles.mkv",
        .source = ClipRecipe{.file_name = "tone-for-subtitles.mkv",
                             .duration = 0.4,
                             .streams = {AudioRecipe{.encoder = "aac"}}},
        .subtitles = {"One", "Two"},
    });
    TemporaryFolder folder;
    OpenedFiles files({"-i", clip, "-sn", "-c:a", "aac", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened()) << files.description();
    InputStream *subtitles = files.input_stream(0, 1);
    InputFilter input{};
    LogCapture log(AV_LOG_INFO);
    ASSERT_EQ(prepare_canvas(subtitles, &input), 0);
    // With no video in the file, the canvas is expected to fall back to 720x576.
    EXPECT_TRUE(log.contains("sub2video: using 720x576 canvas\n")) << log.str();
    EXPECT_EQ(subtitles->canvas_width, 720);
    EXPECT_EQ(subtitles->canvas_height, 576);

    // Prepared again at a rebuild, the canvas replaces the old one.
    ASSERT_EQ(prepare_canvas(subtitles, &input), 0);
    EXPECT_NE(subtitles->canvas_frame, nullptr);
}

TEST(Canvas, AGivenSizeNeedsNoSearch)
{
    OpenedClip clip({"-an", "-sn", "-c:v", "mpeg4"}, {}, clip_with_extras());
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    InputStream *subtitles = clip.files.input_stream(0, 2);
    InputFilter input{};
    // A size already on the input is expected to be used as it is, with no search and no log line.
    input.width = 640;
    input.height = 480;
    LogCapture log(AV_LOG_INFO);
    ASSERT_EQ(prepare_canvas(subtitles, &input), 0);
    EXPECT_FALSE(log.contains("sub2video")) << log.str();
    EXPECT_EQ(subtitles->canvas_width, 640);
    EXPECT_EQ(input.width, 640);
}

// ---------------------------------------------------------------------------
// Small parts

TEST(Parameters, FromAFrameTakeEverythingTheSourceNeeds)
{
    InputFilter input{};
    FramePtr sound = audio_frame(16, 0, 6, 48000);
    // Six channels at 48000 Hz; the input takes format, rate, channel count and layout from the
    // frame.
    ASSERT_EQ(parameters_from_frame(&input, sound.get()), 0);
    EXPECT_EQ(input.format, AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(input.sample_rate, 48000);
    EXPECT_EQ(input.channels, 6);
    EXPECT_EQ(input.channel_layout, AV_CH_LAYOUT_5POINT1_BACK) << "FFmpeg's default layout for 6";
    // A software frame names no hardware frames context, so hw_frames stays null.
    EXPECT_EQ(input.hw_frames, nullptr);

    FramePtr picture = video_frame(64, 48, 0, AV_PIX_FMT_NV12);
    // A 4:3 sample aspect ratio set on the picture is expected to reach the input unchanged.
    picture->sample_aspect_ratio = AVRational{4, 3};
    ASSERT_EQ(parameters_from_frame(&input, picture.get()), 0);
    EXPECT_EQ(input.format, AV_PIX_FMT_NV12);
    EXPECT_EQ(input.width, 64);
    EXPECT_EQ(input.height, 48);
    EXPECT_EQ(input.sample_aspect_ratio.num, 4);
    EXPECT_EQ(input.sample_aspect_ratio.den, 3);
}

TEST(Parameters, InputsAllKnownIgnoresSubtitleInputs)
{
    // Both inputs start with an unknown format of -1.
    InputFilter video{}, subtitles{};
    video.media_type = AVMEDIA_TYPE_VIDEO;
    video.format = -1;
    subtitles.media_type = AVMEDIA_TYPE_SUBTITLE;
    subtitles.format = -1;
    InputFilter *inputs[] = {&video, &subtitles};
    // Only inputs and input_count are filled; inputs_all_known reads nothing else here.
    FilterGraph graph{};
    graph.inputs = inputs;
    graph.input_count = 2;
    // The video format is still unknown, so not all inputs are known.
    EXPECT_FALSE(inputs_all_known(&graph));
    video.format = AV_PIX_FMT_YUV420P;
    // Once the video format is set the graph counts as known, even though the subtitle input's
    // format is still -1.
    EXPECT_TRUE(inputs_all_known(&graph));
}

}  // namespace
