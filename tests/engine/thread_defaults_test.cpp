// How many threads the libraries get for the work around the conversion loop
// when the command line does not say: decoders (set up by transcode_setup)
// and the filters of a simple graph (set when the first frame builds it).
// The options that say otherwise must still win.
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
}
