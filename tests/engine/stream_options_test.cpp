/*
 * Tests the engine's per-stream option handling against a Matroska output context that holds an
 * H.264 video stream and an AAC audio stream. Each fixture test turns command-line words into an
 * Arguments object, splits them into file groups and applies the output group to a FileOptions. It
 * then reads back which specifier-tagged value applies to each stream. TearDown releases the
 * options, then the split, then the format context. Further tests cover per-stream codec
 * dictionaries, specifier validation and the rotation angle read from a display matrix.
 */
#include <gtest/gtest.h>

#include "arguments.h"
#include "engine/ffmpeg_opt.h"
#include "log_capture.h"

namespace {

// An output context with a video stream (index 0) and an audio stream (1),
// enough to match stream specifiers against.
class OutputWithStreams : public ::testing::Test {
protected:
    // The ASSERT stops setup if the context cannot be allocated. The streams get indices 0 and 1
    // in the order avformat_new_stream is called.
    void SetUp() override
    {
        ASSERT_GE(avformat_alloc_output_context2(&format_, nullptr, "matroska", nullptr), 0);
        AVStream *video = avformat_new_stream(format_, nullptr);
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_H264;
        AVStream *audio = avformat_new_stream(format_, nullptr);
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = AV_CODEC_ID_AAC;
    }
    void TearDown() override
    {
        // options_.group points into split_, so the options are released before the split that
        // owns the group.
        release_file_options(&options_);
        release_split(&split_);
        avformat_free_context(format_);
    }

    // Applies the options of the one output file of words.
    void apply(std::initializer_list<const char *> words)
    {
        // Held in the fixture rather than as a local, so its argv stays alive until TearDown.
        arguments_ = std::make_unique<Arguments>(words);
        // The trailing file name in each test's words closes the single output group, which
        // groups[0] then refers to.
        ASSERT_EQ(split_arguments(arguments_->argc(), arguments_->argv(), engine_options,
                                  file_group_kinds, 2, &split_),
                  0);
        init_file_options(&options_);
        options_.group = &split_.lists[OUTPUT_GROUP].groups[0];
        ASSERT_EQ(apply_option_group(&options_, options_.group), 0);
    }

    // Looks up the value of option "c" for the stream at that index, returning its text or nullptr
    // when no entry matches.
    const char *codec_for(int stream)
    {
        const SpecifierOption *value = value_for_stream(options_.codec_names, format_,
                                                        format_->streams[stream], "c", TEXT_VALUE);
        return value ? value->value.text : nullptr;
    }

    AVFormatContext *format_ = nullptr;
    std::unique_ptr<Arguments> arguments_;
    ArgumentSplit split_{};
    FileOptions options_{};
};

}  // namespace

// -c:v and -vcodec are both stored with specifier "v", so stream 0 matches two entries. The later
// one wins, and the warning names it in its -c:v form. The audio stream matches neither entry.
TEST_F(OutputWithStreams, LastMatchingValueWinsWithAWarning)
{
    LogCapture log(AV_LOG_WARNING);
    apply({"-c:v", "libx264", "-vcodec", "libx265", "out.mkv"});
    ASSERT_EQ(options_.codec_names.count, 2);
    EXPECT_STREQ(options_.codec_names.items[1].specifier, "v");
    EXPECT_STREQ(codec_for(0), "libx265");
    EXPECT_EQ(codec_for(1), nullptr);
    EXPECT_EQ(log.str(),
              "Multiple -c, -codec, -acodec, -vcodec, -scodec or -dcodec options specified for stream "
              "0, only the last option '-c:v libx265' will be used.\n");
}

// An empty specifier matches every stream. Stream 0 matches only "-c copy", so it gets no warning.
// Stream 1 matches both entries, so "-c:a aac" wins with a warning. value_for_type does not return
// the untyped entry for "v".
TEST_F(OutputWithStreams, EmptySpecifierMatchesEveryStream)
{
    LogCapture log(AV_LOG_WARNING);
    apply({"-c", "copy", "-c:a", "aac", "out.mkv"});
    EXPECT_STREQ(codec_for(0), "copy");
    // The empty log is checked before stream 1 is looked up, because only that lookup produces the
    // warning.
    EXPECT_EQ(log.str(), "");
    EXPECT_STREQ(codec_for(1), "aac");
    EXPECT_TRUE(log.contains("only the last option '-c:a aac' will be used.\n"));
    EXPECT_STREQ(value_for_type(options_.codec_names, "a")->value.text, "aac");
    EXPECT_EQ(value_for_type(options_.codec_names, "v"), nullptr);
}

// -vframes is stored as frames:v, and the untyped -q also matches stream 0, so both lookups
// resolve to the later value. The warnings print an int64 as "20" and a double as "3.500000".
TEST_F(OutputWithStreams, WarningsFormatNumbersByType)
{
    LogCapture log(AV_LOG_WARNING);
    apply({"-frames", "10", "-vframes", "20", "-q", "2", "-qscale:v", "3.5", "out.mkv"});
    const SpecifierOption *frames = value_for_stream(options_.max_frames, format_, format_->streams[0],
                                                     "frames", INT64_VALUE);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->value.int64_value, 20);
    const SpecifierOption *quality = value_for_stream(options_.quality_scales, format_,
                                                      format_->streams[0], "q", DOUBLE_VALUE);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->value.double_value, 3.5);
    EXPECT_TRUE(log.contains("Multiple -frames, -aframes, -vframes or -dframes options specified for "
                             "stream 0, only the last option '-frames:v 20' will be used.\n"))
        << log.str();
    EXPECT_TRUE(log.contains("Multiple -q or -qscale options specified for stream 0, only the last "
                             "option '-q:v 3.500000' will be used.\n"))
        << log.str();
}

// Bare -qscale is stored with specifier "v" and warns that it is ambiguous. -ab lands in the
// group's codec options as b:a, -vtag is tagged "v" and -absf is tagged "a".
TEST_F(OutputWithStreams, AliasesApplyTheirTypedForms)
{
    LogCapture log(AV_LOG_WARNING);
    apply({"-qscale", "3", "-ab", "128k", "-b:v", "1M", "-vtag", "xvid", "-absf", "aac_adtstoasc",
           "out.mkv"});
    ASSERT_EQ(options_.quality_scales.count, 1);
    EXPECT_STREQ(options_.quality_scales.items[0].specifier, "v");
    EXPECT_EQ(options_.quality_scales.items[0].value.double_value, 3);
    EXPECT_STREQ(options_.codec_tags.items[0].specifier, "v");
    EXPECT_STREQ(options_.bitstream_filters.items[0].specifier, "a");
    AVDictionary *codec_set = options_.group->codec_options;
    EXPECT_STREQ(av_dict_get(codec_set, "b:a", nullptr, 0)->value, "128k");
    EXPECT_STREQ(av_dict_get(codec_set, "b:v", nullptr, 0)->value, "1M");
    EXPECT_TRUE(log.contains("Please use -q:a or -q:v, -qscale is ambiguous\n"));
}

// The specifier on each key is matched against the stream and then dropped, so "b:v" becomes "b"
// for video. "ar" applies to audio only, and "crf" is checked only when the libx264 encoder is
// available.
TEST_F(OutputWithStreams, CodecOptionsAreSelectedPerStream)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "b:v", "1000k", 0);
    av_dict_set(&options, "b:a", "64k", 0);
    av_dict_set(&options, "crf", "20", 0);
    av_dict_set(&options, "ar", "44100", 0);

    AVDictionary *video = codec_options_for_stream(options, AV_CODEC_ID_H264, format_,
                                                   format_->streams[0], nullptr);
    EXPECT_STREQ(av_dict_get(video, "b", nullptr, 0)->value, "1000k");
    EXPECT_EQ(av_dict_get(video, "ar", nullptr, 0), nullptr);
    if (avcodec_find_encoder_by_name("libx264")) {
        EXPECT_STREQ(av_dict_get(video, "crf", nullptr, 0)->value, "20");
    }

    AVDictionary *audio = codec_options_for_stream(options, AV_CODEC_ID_AAC, format_,
                                                   format_->streams[1], nullptr);
    EXPECT_STREQ(av_dict_get(audio, "b", nullptr, 0)->value, "64k");
    EXPECT_STREQ(av_dict_get(audio, "ar", nullptr, 0)->value, "44100");
    EXPECT_EQ(av_dict_get(audio, "crf", nullptr, 0), nullptr);

    av_dict_free(&video);
    av_dict_free(&audio);
    av_dict_free(&options);
}

// A negative result with a logged error marks an invalid specifier. Otherwise the result is 1 for
// a matching stream and 0 for a non-matching one.
TEST_F(OutputWithStreams, InvalidSpecifierIsAnError)
{
    LogCapture log(AV_LOG_ERROR);
    EXPECT_LT(match_stream_spec(format_, format_->streams[0], "x:y"), 0);
    EXPECT_TRUE(log.contains("Invalid stream specifier: x:y.\n"));
    EXPECT_EQ(match_stream_spec(format_, format_->streams[0], "v"), 1);
    EXPECT_EQ(match_stream_spec(format_, format_->streams[1], "v"), 0);
}

// With no display-matrix side data the angle is 0. A matrix of nine int32 values set to -90 reads
// back as 270, reduced into the 0 to 360 range.
TEST(DisplayRotation, ReadsTheMatrixAndReducesTheAngle)
{
    AVFormatContext *format = avformat_alloc_context();
    AVStream *stream = avformat_new_stream(format, nullptr);
    EXPECT_EQ(display_rotation(stream), 0);
    auto *matrix = reinterpret_cast<int32_t *>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    // The matrix is set clockwise; the engine's angle is the clockwise one.
    av_display_rotation_set(matrix, 90);
    // EXPECT_NEAR is used because the angle is computed in floating point from the matrix.
    EXPECT_NEAR(display_rotation(stream), 90, 1e-6);
    av_display_rotation_set(matrix, -90);
    EXPECT_NEAR(display_rotation(stream), 270, 1e-6);
    avformat_free_context(format);
}
