// Opening input files: demuxer settings, opening and probing, the start
// seek, the input streams and their per-stream settings.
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

// The pts, in microseconds, of the next packet of stream index that the
// opened input gives.
int64_t next_packet_time(AVFormatContext *context, int index)
{
    // The one packet is reused for every read; if end of file or a read error comes before any
    // packet of the stream, the result stays AV_NOPTS_VALUE.
    AVPacket *packet = av_packet_alloc();
    int64_t time = AV_NOPTS_VALUE;
    // No output takes the stream, so the demuxer would drop its packets.
    context->streams[index]->discard = AVDISCARD_DEFAULT;
    // Reads in file order, passing over other streams' packets until the first one of index; each
    // read moves the context on, so a second call gives the following packet of the stream, not
    // the same one.
    while (av_read_frame(context, packet) >= 0) {
        const bool wanted = packet->stream_index == index;
        if (wanted)
            time = av_rescale_q(packet->pts, context->streams[index]->time_base, AV_TIME_BASE_Q);
        // Unreferencing comes before the break test so that every packet read, wanted or not,
        // gives back its data and only the computed time leaves the loop.
        av_packet_unref(packet);
        if (wanted)
            break;
    }
    av_packet_free(&packet);
    return time;
}

}  // namespace

// A -to without -ss counts from zero, so 0.5 gives a duration of 500000 while the start stays
// AV_NOPTS_VALUE; with -ss 10 -to 15 the duration is 15 - 10 = 5 s, and no limit at all shows as
// INT64_MAX.
TEST(InputFiles, StartAndDurationFromSsTAndTo)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    struct Case {
        Words options;
        int64_t start_time;
        int64_t recording_time;
        const char *warning;
    } cases[] = {
        {{"-ss", "10", "-t", "5"}, 10000000, 5000000, nullptr},
        {{"-ss", "10", "-to", "15"}, 10000000, 5000000, nullptr},
        {{"-to", "0.5"}, AV_NOPTS_VALUE, 500000, nullptr},
        {{"-t", "5", "-to", "3"}, AV_NOPTS_VALUE, 5000000, "-t and -to cannot be used together; using -t.\n"},
        {{}, AV_NOPTS_VALUE, INT64_MAX, nullptr},
    };
    // Each case builds its own OpenedFiles in the loop body and reads input_files[0] as the file
    // of that case.
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        OpenedFiles files(words_of({c.options, {"-i", clip}}));
        // An ASSERT here stops the whole test at the first case that fails to open, not only that
        // case.
        ASSERT_TRUE(files.opened()) << files.description() << "\n" << log.str();
        EXPECT_EQ(input_files[0]->start_time, c.start_time) << files.description();
        EXPECT_EQ(input_files[0]->recording_time, c.recording_time) << files.description();
        // Cases with a null warning check nothing in the log; only the -t and -to clash expects a
        // line.
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning)) << files.description() << "\n" << log.str();
        }
    }
}

// The expected starts depend on the clip's length, so a plain open measures it first; with a
// duration D, -sseof -0.5 must give D - 500000, -30 lands before the start and leaves the start
// unset, and -ss wins over -sseof.
TEST(InputFiles, StartFromTheEnd)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    int64_t duration = 0;
    {
        OpenedFiles files({"-i", clip});
        ASSERT_TRUE(files.opened());
        // The context duration is in microseconds, the same unit as start_time, so the cases
        // subtract from it without rescaling.
        duration = input_files[0]->context->duration;
        // More than half a second keeps D - 500000 inside the file, so the first case cannot turn
        // into the before-start case.
        ASSERT_GT(duration, 500000);
    }
    struct Case {
        Words options;
        int64_t start_time;
        const char *warning;
    } cases[] = {
        {{"-sseof", "-0.5"}, duration - 500000, nullptr},
        {{"-sseof", "-30"}, AV_NOPTS_VALUE, "-sseof value seeks to before start of file "},
        {{"-ss", "0.2", "-sseof", "-0.5"}, 200000, "Cannot use -ss and -sseof both, using -ss for "},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        OpenedFiles files(words_of({c.options, {"-i", clip}}));
        ASSERT_TRUE(files.opened()) << files.description() << "\n" << log.str();
        EXPECT_EQ(input_files[0]->start_time, c.start_time) << files.description();
        if (c.warning) {
            // Both warnings end with the input's name, so the expected text is the fixed part
            // followed by the clip path.
            EXPECT_TRUE(log.contains(std::string(c.warning) + clip)) << files.description() << "\n"
                                                                     << log.str();
        }
    }
}

TEST(InputFiles, FatalOpeningErrorsEndTheRunWithStatusOne)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    // Its open is expected to fail with the invalid data message below.
    const std::string garbage = write_garbage_file("garbage.mkv");
    struct Case {
        Words words;
        std::string message;
    } cases[] = {
        {{"-ss", "15", "-to", "10", "-i", clip}, "-to value smaller than -ss; aborting.\n"},
        {{"-sseof", "5", "-i", clip}, "-sseof value must be negative; aborting\n"},
        {{"-f", "nosuch", "-i", clip}, "Unknown input format: 'nosuch'\n"},
        {{"-i", "/nonexistent/in.mkv"}, "/nonexistent/in.mkv: No such file or directory\n"},
        {{"-i", "nosuchproto://in.mkv"},
         "nosuchproto://in.mkv: Protocol not found\nDid you mean file:nosuchproto://in.mkv?\n"},
        {{"-i", garbage}, garbage + ": Invalid data found when processing input\n"},
        {{"-discard:v", "bogus", "-i", clip}, "Error parsing discard bogus.\n"},
        {{"-r", "fast", "-i", clip}, "Error parsing framerate fast.\n"},
        {{"-hwaccel", "nosuch", "-i", clip}, "Unrecognized hwaccel: nosuch.\nSupported hwaccels: "},
        {{"-maxrate:v", "1000", "-i", clip},
         "Codec AVOption maxrate (maximum bitrate (in bits/s). Used for VBV together with bufsize.) "
         "specified for input file #0 (" +
             clip + ") is not a decoding option.\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_WARNING);
        OpenedFiles files(c.words);
        // Each case must leave files.exited set with status 1; contains is used because other
        // lines may be logged too, such as the list that follows the unrecognized hwaccel.
        EXPECT_TRUE(files.exited) << files.description();
        EXPECT_EQ(files.exit_status, 1) << files.description();
        EXPECT_TRUE(log.contains(c.message)) << files.description() << "\nlogged:\n" << log.str();
    }
}

// An option no demuxer takes is only reported: the run goes on and the file is still counted.
TEST(InputFiles, UnknownDemuxerOptionIsReportedAndTheInputStillOpens)
{
    LogCapture log(AV_LOG_WARNING);
    // framerate belongs to other demuxers (image sequences), not to Matroska.
    OpenedFiles files({"-framerate", "5", "-i", clip_mkv_mpeg4_vorbis()});
    EXPECT_TRUE(files.opened()) << log.str();
    EXPECT_TRUE(log.contains("Option framerate not found.\n")) << log.str();
    EXPECT_EQ(input_file_count, 1);
}

TEST(InputFiles, ForcedFormatTakesSizeRateAndPixelFormatAsDemuxerOptions)
{
    TemporaryFolder folder;
    const std::string raw = folder.file("grey.raw");
    // 32 x 24 pixels of one byte each, five times over: five grey frames at the forced size and
    // gray format.
    write_text_file(raw, std::string(32 * 24 * 5, '\x80'));
    {
        OpenedFiles files({"-f", "rawvideo", "-s", "32x24", "-pix_fmt", "gray", "-r", "5", "-i", raw});
        ASSERT_TRUE(files.opened());
        const AVStream *st = input_files[0]->context->streams[0];
        EXPECT_EQ(st->codecpar->width, 32);
        EXPECT_EQ(st->codecpar->height, 24);
        EXPECT_EQ(st->codecpar->format, AV_PIX_FMT_GRAY8);
        // av_cmp_q compares values, so any rational equal to 5/1 passes.
        EXPECT_EQ(av_cmp_q(st->r_frame_rate, AVRational{5, 1}), 0);
    }
    const std::string pcm = folder.file("tone.raw");
    // 8000 samples of two bytes: one second of mono 16-bit silence at the forced rate.
    write_text_file(pcm, std::string(8000 * 2, '\0'));
    OpenedFiles audio({"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", pcm});
    ASSERT_TRUE(audio.opened());
    EXPECT_EQ(input_files[0]->context->streams[0]->codecpar->sample_rate, 8000);
    EXPECT_EQ(input_files[0]->context->streams[0]->codecpar->ch_layout.nb_channels, 1);
}

// The stream column picks the stream of the option's type in the MP4 clip (0 video, 1 audio);
// amr_nb is matched to the decoder amrnb with a verbose note, h264 is refused for audio as the
// wrong type, and copy and libx264 are not found as decoders.
TEST(InputFiles, ForcedDecodersAndTheirTypeChecks)
{
    const std::string clip = clip_mp4_h264_aac();
    struct Case {
        Words options;
        bool opens;
        const char *decoder;  // of the stream of the option's type
        int stream;
        const char *message;
    } cases[] = {
        {{"-c:v", "h264"}, true, "h264", 0, nullptr},
        {{"-vcodec", "h264"}, true, "h264", 0, nullptr},
        {{"-c:a", "mp3"}, true, "mp3", 1, nullptr},
        {{"-c:a", "amr_nb"}, true, "amrnb", 1, "Matched decoder 'amrnb' for codec 'amr_nb'.\n"},
        {{"-c:a", "h264"}, false, nullptr, 0, "Invalid decoder type 'h264'\n"},
        {{"-c", "copy"}, false, nullptr, 0, "Unknown decoder 'copy'\n"},
        {{"-c:v", "libx264"}, false, nullptr, 0, "Unknown decoder 'libx264'\n"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_VERBOSE);
        OpenedFiles files(words_of({c.options, {"-i", clip}}));
        EXPECT_EQ(files.opened(), c.opens) << files.description() << "\n" << log.str();
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << files.description() << "\n" << log.str();
        }
        // A refused decoder ends the run with status 1 and leaves no streams to inspect, so the
        // case stops here.
        if (!c.opens) {
            EXPECT_EQ(files.exit_status, 1);
            continue;
        }
        const InputStream *ist = files.input_stream(0, c.stream);
        ASSERT_NE(ist->decoder, nullptr) << files.description();
        EXPECT_STREQ(ist->decoder->name, c.decoder) << files.description();
        // Forcing a decoder also rewrites the stream's codec id: with -c:a mp3 the AAC stream's
        // parameters name mp3.
        EXPECT_EQ(ist->stream->codecpar->codec_id, ist->decoder->id) << files.description();
    }
}

TEST(InputFiles, DisabledAndDiscardedStreams)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    struct Case {
        Words options;
        int video_discard;
        int audio_discard;
    } cases[] = {
        {{}, AVDISCARD_NONE, AVDISCARD_NONE},
        {{"-vn"}, AVDISCARD_ALL, AVDISCARD_NONE},
        {{"-an"}, AVDISCARD_NONE, AVDISCARD_ALL},
        {{"-discard:a", "noref"}, AVDISCARD_NONE, AVDISCARD_NONREF},
        {{"-discard", "nokey"}, AVDISCARD_NONKEY, AVDISCARD_NONKEY},
        {{"-vn", "-discard:v", "default"}, AVDISCARD_DEFAULT, AVDISCARD_NONE},
    };
    // -vn and -an set the user discard to AVDISCARD_ALL, a later -discard:v default overrides -vn
    // for video, and -discard with no specifier reaches both streams.
    for (const Case &c : cases) {
        OpenedFiles files(words_of({c.options, {"-i", clip}}));
        ASSERT_TRUE(files.opened()) << files.description();
        EXPECT_EQ(files.input_stream(0, 0)->user_set_discard, c.video_discard) << files.description();
        EXPECT_EQ(files.input_stream(0, 1)->user_set_discard, c.audio_discard) << files.description();
        // Until an output takes a stream, the demuxer drops its packets.
        EXPECT_EQ(files.input_stream(0, 0)->stream->discard, AVDISCARD_ALL) << files.description();
        EXPECT_EQ(files.input_stream(0, 1)->stream->discard, AVDISCARD_ALL) << files.description();
    }
}

// Options without a stream specifier, such as -r and -top, still end up only on streams where they
// apply; reinit_filters of -1 on video shows the value left unset when only :a was given.
TEST(InputFiles, PerStreamSettings)
{
    OpenedFiles files({"-itsscale:v", "2", "-autorotate", "0", "-reinit_filter:a", "0", "-r", "30", "-top",
                       "1", "-guess_layout_max", "1", "-tag:v", "xvid", "-tag:a", "0x1234", "-i",
                       clip_mkv_mpeg4_vorbis()});
    ASSERT_TRUE(files.opened());
    const InputStream *video = files.input_stream(0, 0);
    const InputStream *audio = files.input_stream(0, 1);
    EXPECT_EQ(video->file_index, 0);
    EXPECT_EQ(video->no_output_yet, 1);
    EXPECT_DOUBLE_EQ(video->timestamp_scale, 2.0);
    EXPECT_DOUBLE_EQ(audio->timestamp_scale, 1.0);
    EXPECT_EQ(video->autorotate, 0);
    EXPECT_EQ(video->reinit_filters, -1);
    EXPECT_EQ(audio->reinit_filters, 0);
    EXPECT_EQ(av_cmp_q(video->forced_frame_rate, AVRational{30, 1}), 0);
    EXPECT_EQ(video->top_field_first, 1);
    EXPECT_EQ(audio->guess_layout_max, 1);
    // A four-character tag is read as letters, a 0x value as a number.
    EXPECT_EQ(video->stream->codecpar->codec_tag, MKTAG('x', 'v', 'i', 'd'));
    EXPECT_EQ(audio->stream->codecpar->codec_tag, 0x1234u);
    // These start values let the first timestamp seen replace both bounds.
    EXPECT_EQ(video->min_pts, INT64_MAX);
    EXPECT_EQ(video->max_pts, INT64_MIN);
    EXPECT_EQ(video->filter_rescale_last, AV_NOPTS_VALUE);
    ASSERT_NE(video->decoder, nullptr);
    EXPECT_STREQ(video->decoder->name, "mpeg4");
    ASSERT_NE(video->decoder_context, nullptr);
    EXPECT_EQ(video->decoder_context->width, 320);
    // The decoder's frame rate comes from the stream's average rate, not from -r 30, which is kept
    // apart in forced_frame_rate.
    EXPECT_EQ(av_cmp_q(video->decoder_context->framerate, video->stream->avg_frame_rate), 0);
}

TEST(InputFiles, RotatedVideoKeepsItsDisplayMatrixForAutorotation)
{
    // The 90 degree display matrix stays on the stream whether or not autorotation is on;
    // autorotate[0] - '0' turns "1" and "0" into 1 and 0.
    for (const char *autorotate : {"1", "0"}) {
        OpenedFiles files({"-autorotate", autorotate, "-i", clip_rotated()});
        ASSERT_TRUE(files.opened());
        const InputStream *video = files.input_stream(0, 0);
        EXPECT_EQ(video->autorotate, autorotate[0] - '0');
        EXPECT_DOUBLE_EQ(display_rotation(video->stream), 90.0);
    }
}

// A tag shorter than four characters is read from a zero-filled copy, not
// from beyond the end of the text.
TEST(InputFiles, ShortCodecTagIsZeroPadded)
{
    // "ab" reads as 'a', 'b' and two zero bytes.
    EXPECT_EQ(parse_codec_tag("ab"), MKTAG('a', 'b', 0, 0));
    EXPECT_EQ(parse_codec_tag("x"), MKTAG('x', 0, 0, 0));
    // A 0x prefix makes the text a hexadecimal number rather than four characters.
    EXPECT_EQ(parse_codec_tag("0x10"), 16u);
    EXPECT_EQ(parse_codec_tag("DX50"), MKTAG('D', 'X', '5', '0'));
}

// -threads:v reaches only the video decoder's options, -skip_frame:a never reaches video, and
// drc_scale is reported unused because no stream of this AVI clip takes it.
TEST(InputFiles, DecoderOptionsOnlyForTheStreamsTheyMatch)
{
    LogCapture log(AV_LOG_WARNING);
    OpenedFiles files(
        {"-threads:v", "3", "-skip_frame:a", "nokey", "-drc_scale", "0.5", "-i", clip_avi_mpeg4()});
    ASSERT_TRUE(files.opened()) << log.str();
    const InputStream *video = files.input_stream(0, 0);
    const AVDictionaryEntry *threads = av_dict_get(video->decoder_options, "threads", nullptr, 0);
    ASSERT_NE(threads, nullptr);
    EXPECT_STREQ(threads->value, "3");
    EXPECT_EQ(av_dict_get(video->decoder_options, "skip_frame", nullptr, 0), nullptr);
    // An AC-3 decoder option where there is no AC-3 stream.
    EXPECT_TRUE(log.contains("Codec AVOption drc_scale (percentage of dynamic range compression to apply) "
                             "specified for input file #0 (" +
                             clip_avi_mpeg4() + ") has not been used for any stream."))
        << log.str();
}

TEST(InputFiles, SubtitleCanvasAndDurationSettings)
{
    const std::string clip = clip_with_extras();
    {
        // Stream 2 of this clip is the SubRip subtitle; -canvas_size sets the width and height on
        // both its decoder context and its codec parameters.
        OpenedFiles files({"-canvas_size", "640x480", "-fix_sub_duration", "-i", clip});
        ASSERT_TRUE(files.opened());
        const InputStream *subtitles = files.input_stream(0, 2);
        EXPECT_EQ(subtitles->decoder_context->width, 640);
        EXPECT_EQ(subtitles->decoder_context->height, 480);
        EXPECT_EQ(subtitles->stream->codecpar->width, 640);
        EXPECT_EQ(subtitles->fix_sub_duration, 1);
        ASSERT_NE(subtitles->decoder, nullptr);
        EXPECT_EQ(subtitles->decoder->id, AV_CODEC_ID_SUBRIP);
    }

    LogCapture log(AV_LOG_FATAL);
    // A size that does not parse ends the run instead of being ignored.
    OpenedFiles bad({"-canvas_size", "wide", "-i", clip});
    EXPECT_TRUE(bad.exited);
    EXPECT_TRUE(log.contains("Invalid canvas size: wide.\n")) << log.str();
}

TEST(InputFiles, HardwareSettingsOfVideoStreams)
{
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        // auto gives HWACCEL_AUTO and the device text is kept as written; no pixel format is
        // chosen until decoding.
        OpenedFiles files({"-hwaccel", "auto", "-hwaccel_device", "/dev/dri/renderD128",
                           "-hwaccel_output_format", "nv12", "-i", clip});
        ASSERT_TRUE(files.opened());
        const InputStream *video = files.input_stream(0, 0);
        EXPECT_EQ(video->hwaccel_kind, HWACCEL_AUTO);
        EXPECT_STREQ(video->hwaccel_device, "/dev/dri/renderD128");
        EXPECT_EQ(video->hwaccel_output_format, AV_PIX_FMT_NV12);
        EXPECT_EQ(video->hwaccel_pixel_format, AV_PIX_FMT_NONE);
        EXPECT_EQ(files.input_stream(0, 1)->hwaccel_device, nullptr)
            << "audio streams take no hardware settings";
    }
    {
        LogCapture log(AV_LOG_FATAL);
        // An unknown output format is logged at fatal level yet the file still opens, with the
        // format left as AV_PIX_FMT_NONE.
        OpenedFiles files({"-hwaccel", "none", "-hwaccel_output_format", "bogus", "-i", clip});
        ASSERT_TRUE(files.opened()) << "an unknown output format is reported, not fatal";
        EXPECT_TRUE(log.contains("Unrecognised hwaccel output format: bogus")) << log.str();
        EXPECT_EQ(files.input_stream(0, 0)->hwaccel_kind, HWACCEL_NONE);
        EXPECT_EQ(files.input_stream(0, 0)->hwaccel_output_format, AV_PIX_FMT_NONE);
    }
    // The first device type this build knows; builds without any skip this case.
    const AVHWDeviceType first = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    // A type name given to -hwaccel selects HWACCEL_DEVICE_TYPE with that type.
    if (first != AV_HWDEVICE_TYPE_NONE) {
        OpenedFiles files({"-hwaccel", av_hwdevice_get_type_name(first), "-i", clip});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(files.input_stream(0, 0)->hwaccel_kind, HWACCEL_DEVICE_TYPE);
        EXPECT_EQ(files.input_stream(0, 0)->hwaccel_device_type, first);
    }
    {
        // The old "cuvid" name still asks for CUDA frames, with a warning.
        LogCapture log(AV_LOG_WARNING);
        OpenedFiles files({"-hwaccel", "cuvid", "-i", clip});
        EXPECT_TRUE(log.contains("WARNING: defaulting hwaccel_output_format to cuda")) << log.str();
        // Where the build has no cuda type, the renamed accel fails as unknown, so only the log is
        // checked and opening is not.
        if (av_hwdevice_find_type_by_name("cuda") == AV_HWDEVICE_TYPE_NONE) {
            EXPECT_TRUE(log.contains("Unrecognized hwaccel: cuda.\n")) << log.str();
        } else {
            ASSERT_TRUE(files.opened());
            EXPECT_EQ(files.input_stream(0, 0)->hwaccel_output_format, AV_PIX_FMT_CUDA);
        }
    }
}

// Every case expects the applied offset to be -itsoffset minus whichever starts are taken away;
// with the 1.4 s start, -itsoffset 2 applies 600000, adding -ss 0.5 gives 100000, -seek_timestamp
// keeps the file start in, -copyts keeps the full 2 s, and -start_at_zero takes the file start
// away again.
TEST(InputFiles, TimestampOffsets)
{
    // MPEG-TS starts at 1.4 s, which shows which start time is taken away.
    const std::string clip = clip_with_programs();
    int64_t file_start = 0;
    {
        OpenedFiles files({"-i", clip});
        ASSERT_TRUE(files.opened());
        file_start = input_files[0]->context->start_time;
        ASSERT_GT(file_start, 0);
    }
    struct Case {
        Words options;
        int64_t applied;
    } cases[] = {
        {{"-itsoffset", "2"}, 2000000 - file_start},
        {{"-itsoffset", "2", "-ss", "0.5"}, 2000000 - 500000 - file_start},
        {{"-itsoffset", "2", "-ss", "0.5", "-seek_timestamp", "1"}, 2000000 - 500000},
        {{"-copyts", "-itsoffset", "2", "-ss", "0.5"}, 2000000},
        {{"-copyts", "-start_at_zero", "-itsoffset", "2"}, 2000000 - file_start},
    };
    for (const Case &c : cases) {
        OpenedFiles files(words_of({c.options, {"-i", clip}}));
        ASSERT_TRUE(files.opened()) << files.description();
        EXPECT_EQ(input_files[0]->user_timestamp_offset, 2000000) << files.description();
        EXPECT_EQ(input_files[0]->applied_timestamp_offset, c.applied) << files.description();
    }
}

// Input options go to the next -i only, so -noaccurate_seek reaches the WAV file alone; the second
// file's streams start at 2, the stream count of the first, and global stream 2 belongs to file 1.
TEST(InputFiles, FileRecordAndFormatDump)
{
    LogCapture log(AV_LOG_INFO);
    const std::string first = clip_mkv_mpeg4_vorbis();
    const std::string second = clip_wav_pcm();
    OpenedFiles files({"-stream_loop", "2", "-re", "-i", first, "-noaccurate_seek", "-i", second});
    ASSERT_TRUE(files.opened());
    ASSERT_EQ(input_file_count, 2);
    ASSERT_EQ(input_stream_count, 3);
    EXPECT_EQ(input_files[0]->stream_base, 0);
    EXPECT_EQ(input_files[0]->stream_count, 2);
    EXPECT_EQ(input_files[0]->loop_count, 2);
    EXPECT_EQ(input_files[0]->native_rate, 1);
    EXPECT_EQ(input_files[0]->accurate_seek, 1);
    // A loop duration time base of 1/1 is what the record holds at open.
    EXPECT_EQ(av_cmp_q(input_files[0]->loop_duration_time_base, AVRational{1, 1}), 0);
    EXPECT_EQ(input_files[1]->stream_base, 2);
    EXPECT_EQ(input_files[1]->accurate_seek, 0);
    EXPECT_EQ(input_streams[2]->file_index, 1);
    EXPECT_EQ(input_stream_possible, 1);
    EXPECT_TRUE(log.contains("Input #0, matroska,webm, from '" + first + "':")) << log.str();
    EXPECT_TRUE(log.contains("Input #1, wav, from '" + second + "':")) << log.str();
}

// Decoding starts at the key frame at or before the seek target. With
// reordered (B-frame) video the target backs off by 3/23 s, so that the
// frames at the requested start decode whole.
TEST(InputFiles, SeekBacksOffForDelayedVideo)
{
    // Key frames every 0.2 s; H.264 timestamps run 0.08 s ahead for the
    // reordering, so its key frames show at 0.08, 0.28, ...
    struct Case {
        // The encoder decides whether the video reorders frames, which is what triggers the
        // back-off.
        const char *encoder;
        const char *start;
        int64_t first_packet;
    } cases[] = {
        {"libx264", "0.36", 80000},  // target 0.36 - 0.13 s: the key frame at 0.08, not 0.28
        {"mpeg4", "0.3", 200000},    // no delay, no back-off: the key frame at 0.2, not 0
    };
    // keyframe_interval 5 puts a key frame every fifth frame, which the comment above gives as
    // every 0.2 s.
    for (const Case &c : cases) {
        const std::string clip = make_clip(ClipRecipe{
            .file_name = std::string("keys-") + c.encoder + ".mkv",
            .streams = {VideoRecipe{.encoder = c.encoder, .keyframe_interval = 5}},
        });
        // For libx264 the target becomes 0.36 - 3/23, about 0.23 s, so the key frame at 0.08 is
        // the last one at or before it; for mpeg4 the target stays 0.3 and the key frame at 0.2 is
        // taken.
        OpenedFiles files({"-ss", c.start, "-i", clip});
        ASSERT_TRUE(files.opened()) << c.encoder;
        AVFormatContext *context = input_files[0]->context;
        // Asserted as a precondition of the expected first packet times.
        ASSERT_FALSE(context->iformat->flags & AVFMT_SEEK_TO_PTS);
        // Only the libx264 clip reports a video delay, which is what tells the two cases apart.
        EXPECT_EQ(context->streams[0]->codecpar->video_delay > 0, std::string(c.encoder) == "libx264");
        EXPECT_EQ(next_packet_time(context, 0), c.first_packet) << c.encoder;
    }
}

TEST(InputFiles, AttachmentDumps)
{
    const std::string clip = clip_with_extras();
    TemporaryFolder folder;
    // While inside lives, relative names such as notes.ttf resolve in the temporary folder.
    WorkingFolder inside(folder.path());
    {
        // An empty name takes the stream's own "filename" tag.
        OpenedFiles files({"-dump_attachment:t", "", "-i", clip});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(read_whole_file(folder.file("notes.ttf")), "Quorvane attachment, 32 bytes.\n!");
    }
    {
        // A stream-indexed dump with an explicit path writes the whole 32-byte attachment there.
        OpenedFiles files({"-dump_attachment:t:0", folder.file("copy.bin"), "-i", clip});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(read_whole_file(folder.file("copy.bin")).size(), 32u);
    }
    {
        LogCapture log(AV_LOG_WARNING);
        // The WAV audio stream has no extradata, so the dump is only warned about and no file
        // appears.
        OpenedFiles files({"-dump_attachment:a", folder.file("audio.bin"), "-i", clip_wav_pcm()});
        ASSERT_TRUE(files.opened());
        EXPECT_TRUE(log.contains("No extradata to dump in stream #0:0.\n")) << log.str();
        EXPECT_FALSE(std::filesystem::exists(folder.file("audio.bin")));
    }
    {
        // An existing file is not overwritten without -y.
        LogCapture log(AV_LOG_FATAL);
        // notes.ttf is left by the first block; -nostdin means no question can be asked, so the
        // run ends with the message below.
        OpenedFiles files({"-nostdin", "-dump_attachment:t", "", "-i", clip});
        EXPECT_TRUE(files.exited);
        EXPECT_TRUE(log.contains("File 'notes.ttf' already exists. Exiting.\n")) << log.str();
    }
}
