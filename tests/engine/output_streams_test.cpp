// Output streams: encoder choice, the per-stream settings of the output
// options by media type, channel layouts, passes and bitstream filters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_capture.h"
#include "opened_files.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

using Words = std::vector<std::string>;

struct FatalCase {
    Words output_options;
    std::string message;
};

// Opens the MPEG-4 and Vorbis clip into a Matroska file with options, and
// expects the run to end with status 1 after message.
void expect_fatal_output(const FatalCase &c, const std::string &clip = clip_mkv_mpeg4_vorbis())
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_WARNING);
    OpenedFiles files(words_of({{"-i", clip}, c.output_options, {folder.file("out.mkv")}}));
    EXPECT_TRUE(files.exited) << files.description();
    EXPECT_EQ(files.exit_status, 1) << files.description();
    EXPECT_TRUE(log.contains(c.message)) << files.description() << "\nlogged:\n" << log.str();
}

}  // namespace

// Each row runs the clip with the audio re-encoded to AAC, with the row's host layout passed as
// the second argument of OpenedFiles. The test then checks the channel count the encoder gets and
// the layout the filter graph is asked for. A host layout of 0 stands for no host layout.
TEST(AudioChannels, HostLayoutRulesEveryEncodedAudioStream)
{
    // In this clip the video is output stream 0 and the audio is output stream 1, so every lookup
    // below uses output_stream(0, 1).
    const std::string clip = clip_mkv_mpeg4_vorbis();
    struct Case {
        uint64_t host_layout;
        Words options;
        int channels;
        uint64_t wished_layout;
    } cases[] = {
        {AV_CH_FRONT_CENTER, {}, 1, AV_CH_LAYOUT_MONO},
        {AV_CH_FRONT_CENTER, {"-ac", "2"}, 1, AV_CH_LAYOUT_MONO},  // -ac gives way to the host
        {AV_CH_LAYOUT_STEREO, {"-ac", "1"}, 2, AV_CH_LAYOUT_STEREO},
        // Without a host layout, -ac gives the count.
        {0, {"-ac", "1"}, 1, AV_CH_LAYOUT_MONO},
        {0, {"-ac", "6"}, 6, AV_CH_LAYOUT_5POINT1_BACK},  // FFmpeg's default for six
        {0, {}, 0, 0},
    };
    // Take the second row as a trace: the host is mono and -ac 2 is asked for, yet 1 channel and a
    // mono layout are expected. When the host gives a layout, it beats -ac. The last row, with
    // neither, leaves the channel count and the wished layout both 0.
    for (const Case &c : cases) {
        TemporaryFolder folder;
        // -c:a aac forces the audio through the encoder and the filters. Without it the stream
        // could be copied and no channel settings would apply.
        OpenedFiles files(words_of({{"-i", clip, "-c:a", "aac"}, c.options, {folder.file("out.mkv")}}),
                          c.host_layout);
        ASSERT_TRUE(files.opened()) << files.description();
        const OutputStream *audio = files.output_stream(0, 1);
        EXPECT_EQ(audio->encoder_context->ch_layout.nb_channels, c.channels)
            << "host " << c.host_layout << ": " << files.description();
        EXPECT_EQ(audio->graph_output->channel_layout, c.wished_layout)
            << "host " << c.host_layout << ": " << files.description();
    }
}

// The host's "Surround" is front left, right and centre (mask 7). FFmpeg's
// default layout for three channels is 2.1 (left, right, low frequency):
// asking the filters for that would lose the centre channel.
TEST(AudioChannels, SurroundReachesTheFiltersAsThreePointZero)
{
    TemporaryFolder folder;
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:a", "aac", folder.file("out.mkv")},
                      AV_CH_LAYOUT_SURROUND);
    ASSERT_TRUE(files.opened());
    const OutputStream *audio = files.output_stream(0, 1);
    // mask_of turns the encoder's channel layout back into a mask. This lets it be compared with
    // the host's mask of 7 as is, not with the default layout for three channels.
    EXPECT_EQ(mask_of(audio->encoder_context->ch_layout), AV_CH_LAYOUT_SURROUND);
    EXPECT_EQ(audio->graph_output->channel_layout, AV_CH_LAYOUT_SURROUND);
}

// With -c:a copy, both the -ac 1 option and the mono host layout are ignored. The stream keeps its
// own channels and never gets a filter graph output.
TEST(AudioChannels, CopiedAudioKeepsItsOwnChannels)
{
    TemporaryFolder folder;
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:a", "copy", "-ac", "1", folder.file("out.mkv")},
                      AV_CH_FRONT_CENTER);
    ASSERT_TRUE(files.opened());
    const OutputStream *audio = files.output_stream(0, 1);
    EXPECT_EQ(audio->stream_copy, 1);
    // A copied stream has an encoder context whose channel count stays 0, because no layout is
    // ever set on it.
    EXPECT_EQ(audio->encoder_context->ch_layout.nb_channels, 0);
    EXPECT_EQ(audio->graph_output, nullptr);
}

// Without a host layout, -ch_layout and its alias -channel_layout set the encoder layout. In this
// table a host layout, when present, still wins.
TEST(AudioChannels, LayoutOptionGivesTheLayoutWithoutAHostLayout)
{
    struct Case {
        uint64_t host_layout;
        Words options;
        int channels;
        uint64_t layout;  // 0: none in particular
    } cases[] = {
        {0, {"-ch_layout", "3.0"}, 3, AV_CH_LAYOUT_SURROUND},
        {0, {"-channel_layout", "3.0"}, 3, AV_CH_LAYOUT_SURROUND},
        {0, {"-ch_layout", "3.0", "-ac", "3"}, 3, AV_CH_LAYOUT_SURROUND},
        {0, {"-ch_layout", "3.0", "-ac", "2"}, 2, 0},  // -ac wins over a layout of another count
        {AV_CH_FRONT_CENTER, {"-ch_layout", "3.0"}, 1, AV_CH_FRONT_CENTER},
    };
    // The fourth row shows that -ac 2 with a 3.0 layout gives 2 channels and a mask of 0. The last
    // row shows that a mono host overrides -ch_layout 3.0 and gives 1 channel with the
    // front-centre mask.
    for (const Case &c : cases) {
        TemporaryFolder folder;
        OpenedFiles files(
            words_of({{"-i", clip_mkv_mpeg4_vorbis(), "-c:a", "aac"}, c.options, {folder.file("out.mkv")}}),
            c.host_layout);
        ASSERT_TRUE(files.opened()) << files.description();
        const AVCodecContext *enc = files.output_stream(0, 1)->encoder_context;
        EXPECT_EQ(enc->ch_layout.nb_channels, c.channels) << files.description();
        EXPECT_EQ(mask_of(enc->ch_layout), c.layout) << files.description();
    }
}

TEST(EncoderSelection, ByNameByDescriptorOrByFormat)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    struct Case {
        const char *file_name;
        Words options;
        // null means the stream is expected to be copied, so no encoder is chosen.
        const char *video_encoder;  // null: copied
        // The text that must appear in the verbose log, or null when the log is not checked.
        const char *verbose;
    } cases[] = {
        {"out.mp4", {}, "libx264", nullptr},
        {"out.avi", {}, "mpeg4", nullptr},
        {"out.mkv", {"-c:v", "h264"}, "libx264", "Matched encoder 'libx264' for codec 'h264'.\n"},
        {"out.mkv", {"-vcodec", "mpeg2video"}, "mpeg2video", nullptr},
        {"out.mkv", {"-c:v", "copy"}, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        TemporaryFolder folder;
        // The capture is at verbose level because the "Matched encoder" line is logged below
        // warning level.
        LogCapture log(AV_LOG_VERBOSE);
        OpenedFiles files(words_of({{"-i", clip}, c.options, {folder.file(c.file_name)}}));
        ASSERT_TRUE(files.opened()) << files.description();
        const OutputStream *video = files.output_stream(0, 0);
        if (c.video_encoder) {
            ASSERT_NE(video->encoder, nullptr) << files.description();
            EXPECT_STREQ(video->encoder->name, c.video_encoder) << files.description();
            EXPECT_EQ(video->needs_encoding, 1);
            // The muxer's codec parameters carry the id of the chosen encoder, so an h264 name
            // resolved to libx264 still gives the codec id of libx264.
            EXPECT_EQ(video->stream->codecpar->codec_id, video->encoder->id);
        } else {
            EXPECT_EQ(video->encoder, nullptr);
            EXPECT_EQ(video->stream_copy, 1);
            EXPECT_EQ(video->needs_encoding, 0);
        }
        if (c.verbose) {
            EXPECT_TRUE(log.contains(c.verbose)) << log.str();
        }
    }
}

// An encoder name that does not exist is fatal. So is an audio encoder named for video. A preset
// that cannot be opened is fatal, and the message names the first stream that takes the preset:
// 0:0 when video is encoded, 0:1 once video is copied.
TEST(EncoderSelection, FatalChoices)
{
    const FatalCase cases[] = {
        {{"-c:v", "nosuch"}, "Unknown encoder 'nosuch'\n"},
        {{"-c:v", "aac"}, "Invalid encoder type 'aac'\n"},
        {{"-pre", "slow"}, "Preset slow specified for stream 0:0, but could not be opened.\n"},
        // A copied stream has no encoder to take a preset; the audio stream does.
        {{"-c:v", "copy", "-pre", "slow"},
         "Preset slow specified for stream 0:1, but could not be opened.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal_output(c);
}

// The test looks for a muxer in this build whose default video codec has no encoder. When none
// exists, it skips rather than fails.
TEST(EncoderSelection, FormatWhoseDefaultEncoderIsMissing)
{
    // A muxer of this build whose default video codec has no encoder here.
    const AVOutputFormat *format = nullptr;
    // av_muxer_iterate keeps its position in this opaque pointer, which must start as null.
    void *iterator = nullptr;
    while (const AVOutputFormat *candidate = av_muxer_iterate(&iterator)) {
        // Formats flagged NOFILE or NEEDNUMBER are passed over, because expect_fatal_output always
        // writes to a plain out.mkv path.
        if (candidate->video_codec != AV_CODEC_ID_NONE && !avcodec_find_encoder(candidate->video_codec) &&
            !(candidate->flags & (AVFMT_NOFILE | AVFMT_NEEDNUMBER))) {
            format = candidate;
            break;
        }
    }
    if (!format)
        GTEST_SKIP() << "every muxer's default video codec has an encoder";
    // The expected text is two log lines built from the muxer's own name and the name of its
    // default codec. The first line asks the user to choose an encoder, and the second reports the
    // failure for stream 0:0.
    expect_fatal_output(
        {{"-f", format->name},
         std::string("Automatic encoder selection failed for output stream #0:0. Default encoder for "
                     "format ") +
             format->name + " (codec " + avcodec_get_name(format->video_codec) +
             ") is probably disabled. Please choose an encoder manually.\nError selecting an encoder "
             "for stream 0:0\n"});
}

// One run sets many per-stream options at once, some scoped to :v or :a. It checks that each lands
// only on the stream its specifier names and that the other stream keeps its default.
TEST(StreamSettings, CommonSettings)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_WARNING);
    OpenedFiles files({"-i",        clip_mkv_mpeg4_vorbis(),
                       "-c:v",      "mpeg4",
                       "-c:a",      "mp2",
                       "-bitexact", "-time_base:v",
                       "1:1000",    "-enc_time_base:a",
                       "-1",        "-frames:v",
                       "50",        "-copypriorss:a",
                       "1",         "-tag:v",
                       "xvid",      "-q:v",
                       "3",         "-disposition:a",
                       "default",   "-max_muxing_queue_size:a",
                       "400",       "-streamid",
                       "1:5",       folder.file("out.mkv")});
    ASSERT_TRUE(files.opened()) << log.str();
    const OutputStream *video = files.output_stream(0, 0);
    const OutputStream *audio = files.output_stream(0, 1);
    // index is the position among the output streams, and follows the input order: video first,
    // audio second.
    EXPECT_EQ(video->index, 0);
    EXPECT_EQ(audio->index, 1);
    // -streamid 1:5 sets the container id of output stream 1 to 5.
    EXPECT_EQ(audio->stream->id, 5);
    EXPECT_EQ(video->source_index, 0);
    // With one input, the video syncs to input stream 0, taken from the global input_streams
    // array.
    EXPECT_EQ(video->sync_stream, input_streams[0]);
    EXPECT_NE(video->reference_parameters, nullptr);
    EXPECT_NE(video->pending_packets, nullptr);
    // Both timestamps start unset, as AV_NOPTS_VALUE, until packets are muxed or a key frame is
    // forced.
    EXPECT_EQ(video->last_muxed_decode_time, AV_NOPTS_VALUE);
    EXPECT_EQ(video->forced_key_frame_reference, AV_NOPTS_VALUE);
    EXPECT_TRUE(video->encoder_context->flags & AV_CODEC_FLAG_BITEXACT);
    EXPECT_TRUE(video->encoder_context->flags & AV_CODEC_FLAG_GLOBAL_HEADER)
        << "Matroska wants global headers";
    // -time_base:v 1:1000 is applied to the muxer stream's time base.
    EXPECT_EQ(av_cmp_q(video->stream->time_base, AVRational{1, 1000}), 0);
    // -enc_time_base:a -1 is kept as the rational -1/1, not rejected as a negative time base.
    EXPECT_EQ(av_cmp_q(audio->encoder_time_base, AVRational{-1, 1}), 0);
    EXPECT_EQ(video->max_frames, 50);
    // A stream given no -frames limit gets INT64_MAX, which means no limit.
    EXPECT_EQ(audio->max_frames, INT64_MAX);
    // copy_prior_start stays -1 unless -copypriorss is given for that stream.
    EXPECT_EQ(video->copy_prior_start, -1);
    EXPECT_EQ(audio->copy_prior_start, 1);
    // -tag:v xvid is packed with MKTAG and set on both the muxer parameters and the encoder
    // context.
    EXPECT_EQ(video->stream->codecpar->codec_tag, MKTAG('x', 'v', 'i', 'd'));
    EXPECT_EQ(video->encoder_context->codec_tag, MKTAG('x', 'v', 'i', 'd'));
    EXPECT_TRUE(video->encoder_context->flags & AV_CODEC_FLAG_QSCALE);
    // -q:v 3 sets the QSCALE flag and scales the quality by FF_QP2LAMBDA. The audio stream, given
    // no -q, stays without the flag.
    EXPECT_EQ(video->encoder_context->global_quality, 3 * FF_QP2LAMBDA);
    EXPECT_FALSE(audio->encoder_context->flags & AV_CODEC_FLAG_QSCALE);
    EXPECT_STREQ(audio->disposition, "default");
    EXPECT_EQ(video->disposition, nullptr);
    // The byte limit is the queue size times 72. The video falls back to a queue size of 128,
    // giving 9216, while the audio's 400 gives 28800.
    EXPECT_EQ(video->pending_packets_limit, 128 * 72);
    EXPECT_EQ(audio->pending_packets_limit, 400 * 72);
    // -frames:v is scoped to video, so the warning about an unscoped -frames must not appear.
    EXPECT_FALSE(log.contains("Applying unspecific -frames")) << log.str();
}

// The muxing queue limit is counted in 64 bits and capped, instead of
// wrapping round to a negative number of bytes.
TEST(StreamSettings, HugeMuxingQueueLimitIsCapped)
{
    // A single unscoped queue size of 100000000 applies to every stream.
    TemporaryFolder folder;
    OpenedFiles files(
        {"-i", clip_mkv_mpeg4_vorbis(), "-max_muxing_queue_size", "100000000", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    // 100000000 × 72 is 7.2 billion, which is more than INT_MAX (2147483647), so the limit stops
    // at INT_MAX.
    EXPECT_EQ(files.output_stream(0, 0)->pending_packets_limit, INT_MAX);
}

// An unscoped -frames applies to every stream, and the warning is logged only for the non-video
// one.
TEST(StreamSettings, UnspecificFramesWarnsForNonVideoStreams)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_WARNING);
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-frames", "100", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    const std::string warning =
        "Applying unspecific -frames to non video streams, maybe you meant -vframes ?\n";
    const std::string text = log.str();
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    // A second search, started just past the first match, must fail: the warning appears once, for
    // the single audio stream.
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "once, for the audio stream";
    EXPECT_EQ(files.output_stream(0, 1)->max_frames, 100);
}

// A time base of 0, a negative one and one with a zero denominator are all rejected with the text
// as typed. An unknown bitstream filter is fatal, and so is a bad option value for a known one.
TEST(StreamSettings, FatalCommonSettings)
{
    const FatalCase cases[] = {
        {{"-time_base", "0"}, "Invalid time base: 0\n"},
        {{"-time_base", "-1:25"}, "Invalid time base: -1:25\n"},
        {{"-enc_time_base", "1:0"}, "Invalid time base: 1:0\n"},
        {{"-bsf:v", "nosuch"}, "Unknown bitstream filter nosuch\n"},
        {{"-bsf:v", "null,dump_extra=sometimes"}, "Error parsing options for bitstream filter dump_extra\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal_output(c);
}

// Bitstream filters are given as a comma-separated list and kept in order. -absf is the audio
// form.
TEST(StreamSettings, BitstreamFilterLists)
{
    TemporaryFolder folder;
    // Stream copy is used here, so the filters act on the copied packets; no encoder is involved.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c", "copy", "-bsf:v", "dump_extra=e,null", "-absf",
                       "null", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    const OutputStream *video = files.output_stream(0, 0);
    ASSERT_EQ(video->bitstream_filter_count, 2);
    EXPECT_STREQ(video->bitstream_filter_contexts[0]->filter->name, "dump_extra");
    EXPECT_STREQ(video->bitstream_filter_contexts[1]->filter->name, "null");
    // "e" went to the first option, freq, without its key.
    int64_t frequency = 0;
    // av_opt_get_int reads the option from the filter's private data and returns a negative value
    // on failure. The assert guards the read.
    ASSERT_GE(av_opt_get_int(video->bitstream_filter_contexts[0]->priv_data, "freq", 0, &frequency), 0);
    EXPECT_EQ(frequency, 1) << "e: every packet, not only key frames";
    // The audio stream receives only its own -absf list, not the video's two filters.
    ASSERT_EQ(files.output_stream(0, 1)->bitstream_filter_count, 1);
    EXPECT_STREQ(files.output_stream(0, 1)->bitstream_filter_contexts[0]->filter->name, "null");
}

// With 24-bit PCM output, the stream's copy of the resampler options gains output_sample_bits=24.
TEST(StreamSettings, ResamplerCopiesAndTwentyFourBitOutput)
{
    TemporaryFolder folder;
    // -vn drops the video, so the audio becomes output stream 0.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-vn", "-c:a", "pcm_s24le", folder.file("out.wav")});
    ASSERT_TRUE(files.opened());
    const OutputStream *audio = files.output_stream(0, 0);
    const AVDictionaryEntry *bits =
        av_dict_get(audio->resampler_options_copy, "output_sample_bits", nullptr, 0);
    ASSERT_NE(bits, nullptr);
    EXPECT_STREQ(bits->value, "24");
    // Every group starts with the bicubic scaler.
    const AVDictionaryEntry *flags = av_dict_get(audio->scaler_options_copy, "flags", nullptr, 0);
    ASSERT_NE(flags, nullptr);
    EXPECT_STREQ(flags->value, "bicubic");
}

TEST(VideoStreams, EncodedVideoSettings)
{
    TemporaryFolder folder;
    std::string matrix;
    // The matrix string lists 64 coefficients, "1,2,…,64", so entry i holds i+1. Below, that gives
    // 1 at index 0, 64 at index 63 and 11 at index 10.
    for (int i = 0; i < 64; i++) {
        if (i)
            matrix += ',';
        matrix += std::to_string(i + 1);
    }
    OpenedFiles files({"-i",
                       clip_mkv_mpeg4_vorbis(),
                       "-c:v",
                       "mpeg4",
                       "-r",
                       "10",
                       "-aspect",
                       "16:9",
                       "-s",
                       "160x120",
                       "-pix_fmt",
                       "+yuv420p",
                       "-intra",
                       "-psnr",
                       "-bits_per_raw_sample",
                       "8",
                       "-intra_matrix",
                       matrix,
                       "-inter_matrix",
                       matrix,
                       "-chroma_intra_matrix",
                       matrix,
                       "-force_key_frames",
                       "0,0.5",
                       "-force_fps",
                       "-top",
                       "1",
                       "-vf",
                       "hflip",
                       folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    const OutputStream *video = files.output_stream(0, 0);
    const AVCodecContext *enc = video->encoder_context;
    // -r 10 is stored as the stream frame rate 10/1, and -aspect 16:9 as the frame aspect ratio.
    EXPECT_EQ(av_cmp_q(video->frame_rate, AVRational{10, 1}), 0);
    EXPECT_EQ(av_cmp_q(video->frame_aspect_ratio, AVRational{16, 9}), 0);
    EXPECT_EQ(enc->width, 160);
    EXPECT_EQ(enc->height, 120);
    // The leading "+" on -pix_fmt sets keep_pixel_format. The format after it, yuv420p, still goes
    // to the encoder.
    EXPECT_EQ(video->keep_pixel_format, 1);
    EXPECT_EQ(enc->pix_fmt, AV_PIX_FMT_YUV420P);
    // -intra sets the GOP size to 0, so every frame is an intra frame.
    EXPECT_EQ(enc->gop_size, 0);
    EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_PSNR);
    EXPECT_EQ(enc->bits_per_raw_sample, 8);
    ASSERT_NE(enc->intra_matrix, nullptr);
    ASSERT_NE(enc->inter_matrix, nullptr);
    ASSERT_NE(enc->chroma_intra_matrix, nullptr);
    EXPECT_EQ(enc->intra_matrix[0], 1);
    EXPECT_EQ(enc->inter_matrix[63], 64);
    EXPECT_EQ(enc->chroma_intra_matrix[10], 11);
    EXPECT_STREQ(video->forced_key_frames, "0,0.5");
    EXPECT_EQ(video->force_fps, 1);
    EXPECT_EQ(video->top_field_first, 1);
    // The -vf text is kept both as the option given and as the filter text the graph will use.
    EXPECT_STREQ(video->filter_option, "hflip");
    EXPECT_STREQ(video->filter_text, "hflip");
}

// A bare "+" keeps the pixel format without naming one, so the encoder's format stays NONE.
// Streams with no filter option get the pass-through graphs null and anull. Without -top,
// top_field_first stays -1.
TEST(VideoStreams, DefaultFilterTextsAndKeptPixelFormat)
{
    TemporaryFolder folder;
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-pix_fmt", "+", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    EXPECT_STREQ(files.output_stream(0, 0)->filter_text, "null");
    EXPECT_STREQ(files.output_stream(0, 1)->filter_text, "anull");
    EXPECT_EQ(files.output_stream(0, 0)->keep_pixel_format, 1);
    EXPECT_EQ(files.output_stream(0, 0)->encoder_context->pix_fmt, AV_PIX_FMT_NONE);
    EXPECT_EQ(files.output_stream(0, 0)->top_field_first, -1);
}

// Each row is a video or filter setting that ends the run. A short quantiser matrix is rejected,
// with its message naming coefficient 2. An rc_override entry missing its third field is rejected.
// Filtering a copied stream is fatal, and the check for that runs before the script file is
// opened: f.txt does not exist, yet the copy message is the one logged.
TEST(VideoStreams, FatalVideoSettings)
{
    const FatalCase cases[] = {
        {{"-r", "fast"}, "Invalid framerate value: fast\n"},
        {{"-aspect", "0"}, "Invalid aspect ratio: 0\n"},
        {{"-aspect", "-4:3"}, "Invalid aspect ratio: -4:3\n"},
        {{"-s", "huge"}, "Invalid frame size: huge.\n"},
        {{"-pix_fmt", "nosuch"}, "Unknown pixel format requested: nosuch.\n"},
        {{"-intra_matrix", "1,2,3"}, "Syntax error in matrix \"1,2,3\" at coeff 2\n"},
        {{"-rc_override", "0,100"}, "error parsing rc_override\n"},
        {{"-c:v", "copy", "-vf", "scale=10:10"},
         "Filtergraph 'scale=10:10' was defined for video output stream 0:0 but codec copy was selected.\n"
         "Filtering and streamcopy cannot be used together.\n"},
        {{"-c:a", "copy", "-filter_script:a", "f.txt"},
         "Filtergraph script 'f.txt' was defined for audio output stream 0:1 but codec copy was selected.\n"
         "Filtering and streamcopy cannot be used together.\n"},
        {{"-filter_script:v", "/nonexistent/f.txt"}, "Error opening file /nonexistent/f.txt.\n"},
        {{"-filter:v", "hflip", "-filter_script:v", "/nonexistent/f.txt"},
         "Both -filter and -filter_script set for output stream #0:0.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal_output(c);
}

// -vsync placed before -i is a global option. Combining passthrough with -r logs an error-level
// warning, but the files still open.
TEST(VideoStreams, PassThroughAndFrameRateWarns)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_ERROR);
    OpenedFiles files(
        {"-vsync", "passthrough", "-i", clip_mkv_mpeg4_vorbis(), "-r", "10", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    EXPECT_TRUE(log.contains("Using -vsync 0 and -r can produce invalid output files\n")) << log.str();
}

TEST(VideoStreams, FilterScriptIsRead)
{
    TemporaryFolder folder;
    // The script is 3000 spaces followed by hflip. The filter text must equal the whole file,
    // leading spaces included.
    write_text_file(folder.file("filters.txt"), std::string(3000, ' ') + "hflip");
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-filter_script:v", folder.file("filters.txt"),
                       folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    EXPECT_EQ(std::string(files.output_stream(0, 0)->filter_text), std::string(3000, ' ') + "hflip");
}

TEST(Passes, RateControlOverridesAndPassLogFiles)
{
    TemporaryFolder folder;
    const std::string prefix = folder.file("log");
    {
        // Overrides are separated by '/', each as start,end,value. A positive value is a fixed
        // qscale, and a negative one is a percentage for the quality factor.
        OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:v", "mpeg4", "-rc_override",
                           "0,100,2/101,200,-50", "-pass", "1", "-passlogfile", prefix,
                           folder.file("out.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputStream *video = files.output_stream(0, 0);
        const AVCodecContext *enc = video->encoder_context;
        ASSERT_EQ(enc->rc_override_count, 2);
        EXPECT_EQ(enc->rc_override[0].start_frame, 0);
        EXPECT_EQ(enc->rc_override[0].end_frame, 100);
        // For 0,100,2 the value 2 is positive, so it becomes qscale 2 and the quality factor stays
        // 1.0.
        EXPECT_EQ(enc->rc_override[0].qscale, 2);
        EXPECT_FLOAT_EQ(enc->rc_override[0].quality_factor, 1.0f);
        EXPECT_EQ(enc->rc_override[1].start_frame, 101);
        EXPECT_EQ(enc->rc_override[1].end_frame, 200);
        // For 101,200,-50 the value is negative, so qscale is 0 and the quality factor is 50/100 =
        // 0.5.
        EXPECT_EQ(enc->rc_override[1].qscale, 0);
        EXPECT_FLOAT_EQ(enc->rc_override[1].quality_factor, 0.5f);
        EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_PASS1);
        EXPECT_STREQ(video->log_file_prefix, prefix.c_str());
        EXPECT_NE(video->pass_log_file, nullptr);
        // Pass 1 is also passed on to the encoder as a "+pass1" flags entry in its options.
        const AVDictionaryEntry *flags = av_dict_get(video->encoder_options, "flags", nullptr, 0);
        ASSERT_NE(flags, nullptr);
        EXPECT_STREQ(flags->value, "+pass1");
    }
    // The number in the name is the count of rate-control overrides.
    EXPECT_TRUE(std::filesystem::exists(prefix + "-2.log"));
    {
        // Pass 2 reads prefix-0.log and hands its text to the encoder as stats_in, byte for byte.
        write_text_file(prefix + "-0.log", "statistics of pass 1");
        OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:v", "mpeg4", "-pass", "2", "-passlogfile",
                           prefix, folder.file("second.mkv")});
        ASSERT_TRUE(files.opened());
        const AVCodecContext *enc = files.output_stream(0, 0)->encoder_context;
        EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_PASS2);
        ASSERT_NE(enc->stats_in, nullptr);
        EXPECT_STREQ(enc->stats_in, "statistics of pass 1");
    }
    {
        // libx264 keeps its statistics itself, under the same name.
        OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:v", "libx264", "-pass", "3", "-passlogfile",
                           prefix, folder.file("third.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputStream *video = files.output_stream(0, 0);
        const AVDictionaryEntry *stats = av_dict_get(video->encoder_options, "stats", nullptr, 0);
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(std::string(stats->value), prefix + "-0.log");
        EXPECT_EQ(video->pass_log_file, nullptr);
        EXPECT_EQ(video->encoder_context->stats_in, nullptr);
        const AVDictionaryEntry *flags = av_dict_get(video->encoder_options, "flags", nullptr, 0);
        ASSERT_NE(flags, nullptr);
        EXPECT_STREQ(flags->value, "+pass1+pass2");
    }
}

TEST(Passes, DefaultLogNameAndMissingPassTwoLog)
{
    TemporaryFolder folder;
    // WorkingFolder makes the temporary folder the current directory, so the default log name
    // ffmpeg2pass is written inside it.
    WorkingFolder inside(folder.path());
    {
        OpenedFiles files(
            {"-i", clip_mkv_mpeg4_vorbis(), "-c:v", "mpeg4", "-pass", "1", folder.file("out.mkv")});
        ASSERT_TRUE(files.opened());
    }
    EXPECT_TRUE(std::filesystem::exists(folder.file("ffmpeg2pass-0.log")));
    // Pass 2 with a log file that does not exist is fatal, and the message names the full path
    // with -0.log appended.
    expect_fatal_output({{"-c:v", "mpeg4", "-pass", "2", "-passlogfile", folder.file("none")},
                         "Error reading log file '" + folder.file("none") + "-0.log' for pass-2 encoding\n"});
    // Pass 1 cannot create its log in a directory that does not exist, and the system error text
    // is appended to the message.
    expect_fatal_output(
        {{"-c:v", "mpeg4", "-pass", "1", "-passlogfile", "/nonexistent/log"},
         "Cannot write log file '/nonexistent/log-0.log' for pass-1 encoding: No such file or "
         "directory\n"});
}

TEST(AudioStreams, EncodedAudioSettings)
{
    {
        TemporaryFolder folder;
        // -apad has no stream specifier, yet only the audio stream keeps it; the video's audio_pad
        // stays null.
        OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-c:a", "mp2", "-sample_fmt", "s16", "-ar", "22050",
                           "-apad", "pad_len=10", "-af", "volume=2", folder.file("out.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputStream *audio = files.output_stream(0, 1);
        EXPECT_EQ(audio->encoder_context->sample_fmt, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(audio->encoder_context->sample_rate, 22050);
        EXPECT_STREQ(audio->audio_pad, "pad_len=10");
        EXPECT_STREQ(audio->filter_text, "volume=2");
        EXPECT_EQ(files.output_stream(0, 0)->audio_pad, nullptr);
    }

    // A sample format name that does not exist is fatal.
    const FatalCase cases[] = {
        {{"-sample_fmt", "bogus"}, "Invalid sample format 'bogus'\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal_output(c);
}

TEST(AudioStreams, ChannelMaps)
{
    TemporaryFolder folder;
    // Output channel 0 muted, 1 from input channel 1 of stream 0:1; an entry
    // for another input stream, and one for another output stream, are left out.
    OpenedFiles files(
        {"-i", clip_mkv_mpeg4_vorbis(), folder.file("out.mkv")}, 0,
        {.channel_maps = {{-1, -1, -1, -1, -1}, {0, 1, 1, 0, 1}, {0, 0, 0, -1, -1}, {0, 1, 0, 0, 0}}});
    ASSERT_TRUE(files.opened());
    const OutputStream *audio = files.output_stream(0, 1);
    ASSERT_EQ(audio->channel_map_count, 2);
    EXPECT_EQ(audio->channel_map[0], -1);
    EXPECT_EQ(audio->channel_map[1], 1);
}

TEST(SubtitleStreams, SizeOfEncodedSubtitlesAndCopiedKeyFrames)
{
    TemporaryFolder folder;
    {
        OpenedFiles files(
            {"-i", clip_with_extras(), "-c:s", "ass", "-s:s", "640x480", folder.file("out.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputStream *subtitles = files.output_stream(0, 2);
        EXPECT_EQ(subtitles->stream->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
        EXPECT_EQ(subtitles->encoder_context->width, 640);
        EXPECT_EQ(subtitles->encoder_context->height, 480);
    }
    // With everything copied, -copyinkf is kept for the video and subtitle streams but left at 0
    // for the audio.
    OpenedFiles copied({"-i", clip_with_extras(), "-c", "copy", "-copyinkf", folder.file("copied.mkv")});
    ASSERT_TRUE(copied.opened());
    EXPECT_EQ(copied.output_stream(0, 0)->copy_initial_nonkeyframes, 1);
    EXPECT_EQ(copied.output_stream(0, 2)->copy_initial_nonkeyframes, 1);
    EXPECT_EQ(copied.output_stream(0, 1)->copy_initial_nonkeyframes, 0) << "audio takes no -copyinkf";
}

TEST(SubtitleStreams, FatalSize)
{
    // A size that cannot be parsed is fatal for subtitles as well, with the same message as for
    // video.
    expect_fatal_output({{"-c:s", "ass", "-s:s", "huge"}, "Invalid frame size: huge.\n"}, clip_with_extras());
}
