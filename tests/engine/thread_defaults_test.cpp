// How many threads the libraries get for the work around the conversion loop
// when the command line does not say: decoders (set up by transcode_setup)
// and the filters of a simple graph (set when the first frame builds it).
// The options that say otherwise must still win. A decoder decoding in
// software lets its callbacks run on its own threads, so that the loop never
// waits for one of them to start a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ffmpeg_filter.h"
#include "opened_files.h"
#include "test_media.h"

namespace {

using Words = std::vector<std::string>;

// The input opened with its options and converted into a file of a folder of
// its own, decoders and encoders set up as a run sets them up.
class SetUpConversion {
public:
    SetUpConversion(const Words &input_options, const std::string &clip, const Words &output_options,
                    const std::string &output_name)
        : files(words_of({input_options, {"-i", clip}, output_options, {folder.file(output_name)}}))
    {
    }
    TemporaryFolder folder;
    OpenedFiles files;
};

}  // namespace

TEST(DecoderThreads, AudioDecodesOnTheLoopsThreadUnlessTheInputAsks)
{
    {
        SetUpConversion flac({}, clip_flac(), {"-c:a", "pcm_s16le"}, "out.wav");
        ASSERT_TRUE(flac.files.opened()) << flac.files.description();
        ASSERT_EQ(transcode_setup(), 0);
        const AVCodecContext *decoder = flac.files.input_stream(0, 0)->decoder_context;
        EXPECT_EQ(decoder->thread_count, 1);
        EXPECT_EQ(decoder->active_thread_type, 0);
    }
    if (av_cpu_count() < 2)
        GTEST_SKIP() << "one core: the library makes no decoder threads of its own accord";
    SetUpConversion asked({"-threads", "2"}, clip_flac(), {"-c:a", "pcm_s16le"}, "out.wav");
    ASSERT_TRUE(asked.files.opened()) << asked.files.description();
    ASSERT_EQ(transcode_setup(), 0);
    EXPECT_EQ(asked.files.input_stream(0, 0)->decoder_context->active_thread_type, FF_THREAD_FRAME)
        << "the FLAC decoder takes frame threads when the input's options ask for them";
}

TEST(DecoderThreads, VideoTakesTheLibrarysAutomaticCount)
{
    if (av_cpu_count() < 2)
        GTEST_SKIP() << "one core: the automatic count is one thread";
    SetUpConversion clip({}, clip_mp4_h264_aac(), {"-an", "-c:v", "mpeg4"}, "out.mkv");
    ASSERT_TRUE(clip.files.opened()) << clip.files.description();
    ASSERT_EQ(transcode_setup(), 0);
    const AVCodecContext *decoder = clip.files.input_stream(0, 0)->decoder_context;
    EXPECT_GT(decoder->thread_count, 1);
    EXPECT_NE(decoder->active_thread_type, 0);
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(decoder->thread_safe_callbacks, 1) << "its get_format callback may run on the decoder's threads";
#pragma GCC diagnostic pop
#endif
}

TEST(FilterThreads, SimpleGraphsScaleOnTheLoopsThreadOnSmallMachinesUnlessAsked)
{
    const int by_default = std::max(1, av_cpu_count() / 4);
    // 0 asks for the library's own count, which the graph holds once built:
    // more than one thread on a machine of several cores.
    const int automatic = -1;
    const struct {
        Words global_options;
        Words output_options;
        int threads;
    } cases[] = {
        {{}, {}, by_default},
        {{"-filter_threads", "3"}, {}, 3},
        {{"-filter_threads", "0"}, {}, automatic},
        {{}, {"-threads", "2"}, 2},  // the encoder's threads, as before
    };
    for (const auto &c : cases) {
        Words output_options = {"-an", "-c:v", "mpeg4", "-s", "160x120"};
        output_options.insert(output_options.end(), c.output_options.begin(), c.output_options.end());
        SetUpConversion clip(c.global_options, clip_mp4_h264_aac(), output_options, "out.mkv");
        ASSERT_TRUE(clip.files.opened()) << clip.files.description();
        InputStream *source = clip.files.input_stream(0, 0);
        AVFrame *frame = av_frame_alloc();
        ASSERT_NE(frame, nullptr);
        frame->width = 320;
        frame->height = 240;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->pts = 0;
        int sent = av_frame_get_buffer(frame, 0);
        if (sent >= 0)
            sent = send_frame_to_filters(source, frame);
        av_frame_free(&frame);
        ASSERT_EQ(sent, 0);
        const FilterGraph *graph = clip.files.output_stream(0, 0)->graph_output->owner;
        ASSERT_NE(graph->graph, nullptr);
        if (c.threads != automatic) {
            EXPECT_EQ(graph->graph->nb_threads, c.threads) << clip.files.description();
        } else if (av_cpu_count() > 1) {
            EXPECT_GT(graph->graph->nb_threads, 1) << clip.files.description();
        }
    }
}
