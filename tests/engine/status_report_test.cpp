// The status line, the -progress block, the final statistics, the -vstats
// lines and the benchmark marks, written from output records the tests fill
// in: real muxer contexts and streams, so that sizes and end times are what
// FFmpeg reports for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ffmpeg.h"
#include "engine/ffmpeg_report.h"
#include "log_capture.h"
#include "opened_files.h"

namespace {

// Every stream these tests add uses this time base, so a tick equals a millisecond and end_ms
// values pass straight into packet times.
constexpr AVRational MILLISECONDS = {1, 1000};

// The run's records live in the engine's process-wide lists; each test starts
// with them empty and engine_cleanup releases what it added.
class StatusReport : public ::testing::Test {
protected:
    // The assertions catch records left behind by an earlier test. The globals are reset here
    // because the report functions read them.
    void SetUp() override
    {
        ASSERT_EQ(output_file_count, 0);
        ASSERT_EQ(output_stream_count, 0);
        frames_duplicated = frames_dropped = 0;
        last_report_time = -1;
        memset(qp_histogram_counts, 0, sizeof qp_histogram_counts);
        print_stats = 1;
        qp_histogram = 0;
        vstats_version = 2;
        do_benchmark_all = 0;
        statistics_file_failed = 0;
    }
    // Flags go back to the values that the saved_ members took when the fixture was built, before
    // SetUp changed them.
    void TearDown() override
    {
        engine_cleanup();
        frames_duplicated = frames_dropped = 0;
        last_report_time = -1;
        memset(qp_histogram_counts, 0, sizeof qp_histogram_counts);
        print_stats = saved_print_stats_;
        qp_histogram = saved_qp_histogram_;
        vstats_version = saved_vstats_version_;
        do_benchmark_all = saved_benchmark_all_;
        statistics_file_failed = 0;
    }

    // An output file of format whose streams the tests add; formats that
    // write a file get one in the test's folder.
    OutputFile *add_output_file(const char *format, const char *name = "out.raw")
    {
        // The record is appended to the engine's global list, so engine_cleanup frees it together
        // with its context.
        OutputFile *file = append_record(&output_files, &output_file_count);
        const std::string path = folder_.file(name);
        EXPECT_GE(avformat_alloc_output_context2(&file->context, nullptr, format, path.c_str()), 0);
        // Formats marked AVFMT_NOFILE, such as null, get no I/O context; the status line then
        // shows size=N/A.
        if (file->context && !(file->context->oformat->flags & AVFMT_NOFILE)) {
            EXPECT_GE(avio_open(&file->context->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
        }
        // stream_base is the global index of this file's first stream. It is correct only while
        // the file's streams are added right after it.
        file->stream_base = output_stream_count;
        return file;
    }

    // An encoded stream of type, 80x80 for video, zero-filled as created.
    OutputStream *add_stream(OutputFile *file, AVMediaType type)
    {
        OutputStream *stream = append_record(&output_streams, &output_stream_count);
        stream->file_index = index_of(file);
        // The count taken before avformat_new_stream is the index that the new AVStream receives
        // within its file.
        stream->index = static_cast<int>(file->context->nb_streams);
        stream->stream = avformat_new_stream(file->context, nullptr);
        stream->stream->time_base = MILLISECONDS;
        AVCodecParameters *parameters = stream->stream->codecpar;
        parameters->codec_type = type;
        // Video is raw video and every other type starts as no codec; audio is then switched to
        // 16-bit PCM, mono, at 48 kHz.
        parameters->codec_id = type == AVMEDIA_TYPE_VIDEO ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_NONE;
        stream->encoder_context = avcodec_alloc_context3(nullptr);
        stream->encoder_context->codec_type = type;
        // A 1/25 encoder time base makes each video frame last 0.04 s, which the -vstats bitrate
        // is measured against.
        stream->encoder_context->time_base = {1, 25};
        if (type == AVMEDIA_TYPE_VIDEO) {
            stream->encoder_context->width = parameters->width = 80;
            stream->encoder_context->height = parameters->height = 80;
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            parameters->codec_id = AV_CODEC_ID_PCM_S16LE;
            parameters->sample_rate = 48000;
            parameters->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        }
        stream->needs_encoding = 1;
        stream->picture_type = AV_PICTURE_TYPE_NONE;
        // -1 in every sum means the stream has no PSNR data yet, so no PSNR is written until a
        // test sets real sums.
        for (int64_t &sum : stream->error_sums)
            sum = -1;
        return stream;
    }

    // Linear search of the global list; it returns -1 for a file that is not in the list.
    static int index_of(const OutputFile *file)
    {
        for (int i = 0; i < output_file_count; i++)
            if (output_files[i] == file)
                return i;
        return -1;
    }

    // Muxes one video packet of size bytes that ends at end_ms: the muxer
    // puts a video stream's end one tick after the last packet's time.
    void mux_packet_ending_at(OutputStream *stream, int64_t end_ms, int size)
    {
        OutputFile *file = output_files[stream->file_index];
        // The header is written on the first packet only, because the muxer takes no packets
        // before its header.
        if (!file->header_written) {
            ASSERT_GE(avformat_write_header(file->context, nullptr), 0);
            file->header_written = 1;
        }
        // The pts arithmetic below holds only for millisecond ticks.
        ASSERT_EQ(av_cmp_q(stream->stream->time_base, MILLISECONDS), 0);
        AVPacket *packet = av_packet_alloc();
        ASSERT_GE(av_new_packet(packet, size), 0);
        memset(packet->data, 0, static_cast<size_t>(size));
        // One tick before the end: end_ms 1000 gives pts 999 and an end of 1000, while -2500 gives
        // pts -2501.
        packet->pts = packet->dts = end_ms - 1;
        packet->stream_index = stream->stream->index;
        packet->flags = AV_PKT_FLAG_KEY;
        EXPECT_GE(av_write_frame(file->context, packet), 0);
        av_packet_free(&packet);
        // Confirms the muxer put the end where the reports will read it.
        ASSERT_EQ(av_stream_get_end_pts(stream->stream), end_ms);
        // On disk, so that the file's size is what was written.
        if (file->context->pb)
            avio_flush(file->context->pb);
        // The engine's counters are updated by hand, because the statistics read these and not the
        // muxer.
        stream->bytes_written += static_cast<uint64_t>(size);
        stream->packets_written++;
    }

    // The status line of a report made elapsed seconds after the start, with
    // the 0.5 s rhythm satisfied.
    static std::string status_line(bool is_last, double elapsed)
    {
        // For example, 3.5 s becomes 3500000 µs, with the previous report set exactly 500000 µs
        // earlier, which is just enough for a new report.
        const int64_t now = static_cast<int64_t>(elapsed * 1000000);
        last_report_time = now - 500000;
        LogCapture log(AV_LOG_INFO);
        write_status_report(is_last, 0, now);
        std::string text = log.str();
        // The final statistics follow the last line.
        if (is_last)
            text = text.substr(0, text.find('\n') + 1);
        return text;
    }

    TemporaryFolder folder_;

private:
    int saved_print_stats_ = print_stats;
    int saved_qp_histogram_ = qp_histogram;
    int saved_vstats_version_ = vstats_version;
    int saved_benchmark_all_ = do_benchmark_all;
};

}  // namespace

TEST_F(StatusReport, StatusLineFormats)
{
    // One muxed video stream per case; the expected line follows from its bytes, end time, frame
    // count and elapsed time.
    struct Case {
        const char *name;
        int64_t end_ms;  // 0: nothing muxed yet
        int bytes;
        int frames;
        double elapsed;
        int duplicated, dropped;
        const char *expected;
    } cases[] = {
        {"no time yet", 0, 0, 0, 0.2, 0, 0,
         "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A    \r"},
        {"ten times faster than real time", 35000, 102400, 50, 3.5, 0, 0,
         "frame=   50 fps= 14 q=0.0 size=     100kB time=00:00:35.00 bitrate=  23.4kbits/s speed=  10x    \r"},
        {"slow frame rate keeps a decimal", 2000, 2048, 15, 2, 0, 0,
         "frame=   15 fps=7.5 q=0.0 size=       2kB time=00:00:02.00 bitrate=   8.2kbits/s speed=   1x    \r"},
        {"negative time", -2500, 1024, 0, 1, 0, 0,
         "frame=    0 fps=0.0 q=0.0 size=       1kB time=-00:00:02.50 bitrate=N/A speed=N/A    \r"},
        {"duplicated and dropped frames", 1000, 1024, 25, 0.5, 3, 1,
         "frame=   25 fps=0.0 q=0.0 size=       1kB time=00:00:01.00 bitrate=   8.2kbits/s dup=3 drop=1 "
         "speed=   2x    \r"},
        {"only dropped frames", 1000, 1024, 25, 0.5, 0, 2,
         "frame=   25 fps=0.0 q=0.0 size=       1kB time=00:00:01.00 bitrate=   8.2kbits/s dup=0 drop=2 "
         "speed=   2x    \r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputStream *video = add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
        video->frame_count = c.frames;
        // With end_ms 0 no packet is muxed, so the time reads N/A and so do bitrate and speed.
        if (c.end_ms)
            mux_packet_ending_at(video, c.end_ms, c.bytes);
        // The dup and drop fields appear once either counter is non-zero.
        frames_duplicated = c.duplicated;
        frames_dropped = c.dropped;
        EXPECT_EQ(status_line(false, c.elapsed), c.expected);
        // Each case begins with empty lists, so its file and stream are again index 0. For
        // example, 35 s in 3.5 s gives speed 10x, 100kB is 102400/1024, 102400 × 8 / 35 s is 23.4
        // kbit/s, and 50 frames / 3.5 s shows as fps 14 while 15 / 2 keeps 7.5.
        engine_cleanup();
        frames_duplicated = frames_dropped = 0;
    }
}

// Each encoded video stream gets its own q field in stream order; the audio quality is not shown,
// and the copied stream shows -1.0 whatever its quality.
TEST_F(StatusReport, QualityOfEachVideoStreamAndOfCopies)
{
    OutputFile *file = add_output_file("nut", "out.nut");
    OutputStream *first = add_stream(file, AVMEDIA_TYPE_VIDEO);
    OutputStream *audio = add_stream(file, AVMEDIA_TYPE_AUDIO);
    OutputStream *second = add_stream(file, AVMEDIA_TYPE_VIDEO);
    OutputStream *copied = add_stream(file, AVMEDIA_TYPE_VIDEO);
    first->quality = 2 * FF_QP2LAMBDA;
    audio->quality = 9 * FF_QP2LAMBDA;
    // 31/2 lambda steps read back as q=15.5.
    second->quality = 31 * FF_QP2LAMBDA / 2;
    copied->stream_copy = 1;
    copied->needs_encoding = 0;
    copied->quality = 5 * FF_QP2LAMBDA;
    EXPECT_EQ(status_line(false, 0.4),
              "frame=    0 fps=0.0 q=2.0 q=15.5 q=-1.0 size=       0kB time=N/A bitrate=N/A speed=N/A    \r");
}

TEST_F(StatusReport, WithoutVideoTheLineStartsWithTheSize)
{
    add_stream(add_output_file("nut", "out.nut"), AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(status_line(false, 1), "size=       0kB time=N/A bitrate=N/A speed=N/A    \r");
}

// A format without a file of its own (null) has no I/O context to measure.
TEST_F(StatusReport, AnOutputWithoutAFileHasNoSize)
{
    // The time still comes from the muxed packet: 4 s in 2 s gives 2x, while the size and the
    // bitrate stay N/A without an I/O context.
    OutputStream *video = add_stream(add_output_file("null"), AVMEDIA_TYPE_VIDEO);
    mux_packet_ending_at(video, 4000, 100);
    EXPECT_EQ(status_line(false, 2),
              "frame=    0 fps=0.0 q=0.0 size=N/A time=00:00:04.00 bitrate=N/A speed=   2x    \r");
}

// A drop pending on the stream joins frames_dropped only in the last report: 0 after the ordinary
// line, 1 after the last one. The last line also shows Lsize.
TEST_F(StatusReport, TheLastLineEndsWithALineFeedAndCountsTheLastDrop)
{
    OutputStream *video = add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    video->frame_count = 4;
    video->previous_frame_dropped = 1;
    mux_packet_ending_at(video, 1000, 1024);
    EXPECT_EQ(status_line(false, 0.5),
              "frame=    4 fps=0.0 q=0.0 size=       1kB time=00:00:01.00 bitrate=   8.2kbits/s speed=   2x    \r");
    EXPECT_EQ(frames_dropped, 0);
    EXPECT_EQ(status_line(true, 0.5),
              "frame=    4 fps=0.0 q=0.0 Lsize=       1kB time=00:00:01.00 bitrate=   8.2kbits/s dup=0 drop=1 "
              "speed=   2x    \n");
    EXPECT_EQ(frames_dropped, 1);
}

// Y: 4161600 is a hundredth of 416160000, so 20 dB. U: 104040 is a thousandth of 104040000, so 30
// dB. V: 10404 is a ten-thousandth, so 40 dB. All: 4276044 over 624240000 gives about 21.64 dB.
TEST_F(StatusReport, PsnrOfTheLastPacketAndOfTheWholeRun)
{
    OutputStream *video = add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    AVCodecContext *encoder = video->encoder_context;
    encoder->flags |= AV_CODEC_FLAG_PSNR;
    video->quality = 3 * FF_QP2LAMBDA;
    // 80x80: a picture's scale is 80 * 80 * 255 * 255 = 416160000, a quarter
    // of it for each chroma plane.
    const std::string psnr = "PSNR=Y:20.00 U:30.00 V:40.00 *:21.64 ";
    const std::string rest = "size=       0kB time=N/A bitrate=N/A speed=N/A    ";

    // No picture type yet: no PSNR.
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=3.0 " + rest + "\r");

    // PSNR is shown only once the stream has a picture type and the encoder has
    // AV_CODEC_FLAG_PSNR.
    video->picture_type = AV_PICTURE_TYPE_P;
    video->error_sums[0] = 4161600;
    video->error_sums[1] = 104040;
    video->error_sums[2] = 10404;
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=3.0 " + psnr + rest + "\r");

    // The last report takes the encoder's sums over all frames.
    video->frame_count = 2;
    video->picture_type = AV_PICTURE_TYPE_NONE;
    video->error_sums[0] = 1;
    encoder->error[0] = 2 * 4161600;
    encoder->error[1] = 2 * 104040;
    encoder->error[2] = 2 * 10404;
    EXPECT_EQ(status_line(true, 0.1), "frame=    2 fps=0.0 q=3.0 L" + psnr + rest + "\n");
}

TEST_F(StatusReport, QuantizerHistogramCountsAcrossReports)
{
    // Each report counts the current q once. Digits grow with the count's bit length: counts 1, 2
    // and 3 show 1, 1 and 2 at index 3.
    qp_histogram = 1;
    OutputStream *video = add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    const std::string rest = "size=       0kB time=N/A bitrate=N/A speed=N/A    \r";
    video->quality = 3 * FF_QP2LAMBDA;
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=3.0 00010000000000000000000000000000" + rest);
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=3.0 00010000000000000000000000000000" + rest);
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=3.0 00020000000000000000000000000000" + rest);
    // Counters 32 to 51 count without being shown; other values are not counted.
    video->quality = 40 * FF_QP2LAMBDA;
    // Index 40 is counted but lies past the 32 digits shown.
    EXPECT_EQ(status_line(false, 0.1), "frame=    0 fps=0.0 q=40.0 00020000000000000000000000000000" + rest);
    EXPECT_EQ(qp_histogram_counts[40], 1);
    video->quality = 60 * FF_QP2LAMBDA;
    status_line(false, 0.1);
    video->quality = -5 * FF_QP2LAMBDA;
    status_line(false, 0.1);
    int total = 0;
    for (int count : qp_histogram_counts)
        total += count;
    // Three reports at q 3 plus one at q 40; the q values 60 and -5 left the counters untouched.
    EXPECT_EQ(total, 4);
}

TEST_F(StatusReport, ReportsComeAtMostEveryHalfSecond)
{
    add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    struct Step {
        int64_t now;
        bool reported;
    } steps[] = {
        {1000000, false},  // the first call only starts the clock
        {1200000, false},
        {1499999, false},
        {1500000, true},
        {1900000, false},
        {2100000, true},
    };
    for (const Step &step : steps) {
        LogCapture log(AV_LOG_INFO);
        write_status_report(0, 0, step.now);
        EXPECT_EQ(!log.str().empty(), step.reported) << "at " << step.now;
    }
    // The last report does not wait.
    LogCapture log(AV_LOG_INFO);
    // The last report ignores the half-second rule and leaves last_report_time unchanged at
    // 2100000.
    write_status_report(1, 0, 2200000);
    EXPECT_TRUE(log.contains("    \n"));
    EXPECT_EQ(last_report_time, 2100000);
}

TEST_F(StatusReport, WithoutStatsOrProgressNothingIsWrittenUntilTheLastReport)
{
    print_stats = 0;
    add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    {
        LogCapture log(AV_LOG_DEBUG);
        // Without stats and without a progress sink, ordinary reports write nothing and do not
        // even start the clock.
        write_status_report(0, 0, 5000000);
        write_status_report(0, 0, 9000000);
        EXPECT_EQ(log.str(), "");
        EXPECT_EQ(last_report_time, -1);
    }
    // The last line is written even so.
    EXPECT_EQ(status_line(true, 1), "frame=    0 fps=0.0 q=0.0 Lsize=       0kB time=N/A bitrate=N/A speed=N/A    \n");
}

// -stats given explicitly while the log level hides info lines: the line
// goes to standard error all the same. The default (-1) stays in the log.
TEST_F(StatusReport, ExplicitStatsReachStandardErrorBelowInfoLevel)
{
    add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    const std::string line = "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A    \r";
    // Stats 1 writes the line to standard error while the log stays empty; -1 writes nowhere at
    // WARNING level.
    struct Case {
        int stats;
        const char *expected;
    } cases[] = {{1, line.c_str()}, {-1, ""}};
    for (const Case &c : cases) {
        print_stats = c.stats;
        LogCapture log(AV_LOG_WARNING);
        testing::internal::CaptureStderr();
        // 600000 µs after 0 satisfies the rhythm for every case.
        last_report_time = 0;
        write_status_report(0, 0, 600000);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << "-stats " << c.stats;
        EXPECT_EQ(log.str(), "");
    }
}

TEST_F(StatusReport, ProgressBlocksContinueThenEnd)
{
    // With stats off, the progress sink is the only output, so the log stays empty.
    print_stats = 0;
    const std::string path = folder_.file("progress.txt");
    ASSERT_GE(avio_open(&progress_sink, path.c_str(), AVIO_FLAG_WRITE), 0);
    OutputStream *video = add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    video->quality = 2 * FF_QP2LAMBDA;

    // Nothing muxed yet.
    LogCapture log(AV_LOG_INFO);
    // The first block shows the 2.0 q and the continue marker although nothing has been muxed.
    last_report_time = 0;
    write_status_report(0, 0, 500000);
    EXPECT_EQ(log.str(), "");
    // 35 s written in 3.5 s, with a dropped frame.
    video->frame_count = 50;
    frames_dropped = 1;
    mux_packet_ending_at(video, 35000, 102400);
    // The last report writes the end block and closes the sink, leaving progress_sink null. Its
    // fps is 50/3.5 = 14.29, and out_time_ms carries the same microsecond value as out_time_us.
    write_status_report(1, 0, 3500000);
    EXPECT_EQ(progress_sink, nullptr);

    EXPECT_EQ(read_whole_file(path),
              "frame=0\n"
              "fps=0.00\n"
              "stream_0_0_q=2.0\n"
              "bitrate=N/A\n"
              "total_size=0\n"
              "out_time_us=N/A\n"
              "out_time_ms=N/A\n"
              "out_time=N/A\n"
              "dup_frames=0\n"
              "drop_frames=0\n"
              "speed=N/A\n"
              "progress=continue\n"
              "frame=50\n"
              "fps=14.29\n"
              "stream_0_0_q=2.0\n"
              "bitrate=  23.4kbits/s\n"
              "total_size=102400\n"
              "out_time_us=35000000\n"
              "out_time_ms=35000000\n"
              "out_time=00:00:35.000000\n"
              "dup_frames=0\n"
              "drop_frames=1\n"
              "speed=  10x\n"
              "progress=end\n");
}

TEST_F(StatusReport, ProgressBlockCarriesPsnrAndNegativeTimes)
{
    const std::string path = folder_.file("progress.txt");
    ASSERT_GE(avio_open(&progress_sink, path.c_str(), AVIO_FLAG_WRITE), 0);
    OutputFile *file = add_output_file("rawvideo");
    add_stream(file, AVMEDIA_TYPE_VIDEO);
    // output_streams[0] is the stream just added, because SetUp asserted the list empty.
    OutputStream *video = output_streams[0];
    video->encoder_context->flags |= AV_CODEC_FLAG_PSNR;
    video->picture_type = AV_PICTURE_TYPE_I;
    video->error_sums[0] = 4161600;
    video->error_sums[1] = 104040;
    video->error_sums[2] = 10404;
    // A negative end keeps its sign in the time fields and leaves bitrate and speed N/A;
    // total_size is the 10 bytes written.
    mux_packet_ending_at(video, -2500, 10);
    LogCapture log(AV_LOG_INFO);
    last_report_time = 0;
    write_status_report(0, 0, 1000000);
    // An ordinary report leaves the sink open, so it is closed here before the file is read.
    avio_closep(&progress_sink);
    EXPECT_EQ(read_whole_file(path),
              "frame=0\n"
              "fps=0.00\n"
              "stream_0_0_q=0.0\n"
              "stream_0_0_psnr_y=20.00\n"
              "stream_0_0_psnr_u=30.00\n"
              "stream_0_0_psnr_v=40.00\n"
              "stream_0_0_psnr_all=21.64\n"
              "bitrate=N/A\n"
              "total_size=10\n"
              "out_time_us=-2500000\n"
              "out_time_ms=-2500000\n"
              "out_time=-00:00:02.500000\n"
              "dup_frames=0\n"
              "drop_frames=0\n"
              "speed=N/A\n"
              "progress=continue\n");
}

TEST_F(StatusReport, FinalStatisticsBySizeAndOverhead)
{
    OutputFile *file = add_output_file("nut", "out.nut");
    OutputStream *video = add_stream(file, AVMEDIA_TYPE_VIDEO);
    OutputStream *audio = add_stream(file, AVMEDIA_TYPE_AUDIO);
    OutputStream *subtitle = add_stream(file, AVMEDIA_TYPE_SUBTITLE);
    OutputStream *data = add_stream(file, AVMEDIA_TYPE_DATA);
    // 3072, 1024, 2048 and 6144 bytes give 3, 1, 2 and 6 kB; the 2048 bytes of extradata count as
    // global headers.
    video->bytes_written = 3072;
    audio->bytes_written = 1024;
    subtitle->bytes_written = 2048;
    data->bytes_written = 6144;
    video->encoder_context->extradata = static_cast<uint8_t *>(av_mallocz(2048 + AV_INPUT_BUFFER_PADDING_SIZE));
    video->encoder_context->extradata_size = 2048;
    const std::string sizes =
        "video:3kB audio:1kB subtitle:2kB other streams:6kB global headers:2kB muxing overhead: ";
    struct Case {
        int64_t total_size;
        const char *overhead;
    } cases[] = {
        {15360, "25.000000%"},
        {12288, "0.000000%"},
        {12287, "unknown"},  // smaller than what was written
        {0, "unknown"},
        {-1, "unknown"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_INFO);
        write_final_statistics(c.total_size);
        EXPECT_EQ(log.str(), sizes + c.overhead + "\n") << c.total_size;
    }
}

TEST_F(StatusReport, VerboseStatisticsPerFileAndStream)
{
    // The input records are built by hand. Only streams with a decode demand report frames
    // decoded, so the subtitle shows packets only.
    InputFile *input = append_record(&input_files, &input_file_count);
    input->context = avformat_alloc_context();
    input->context->url = av_strdup("in.mkv");
    const AVMediaType input_types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
    for (AVMediaType type : input_types) {
        InputStream *stream = append_record(&input_streams, &input_stream_count);
        stream->stream = avformat_new_stream(input->context, nullptr);
        stream->stream->codecpar->codec_type = type;
        input->stream_count++;
    }
    input_streams[0]->packets_read = 10;
    input_streams[0]->bytes_read = 5000;
    input_streams[0]->frames_decoded = 10;
    input_streams[0]->decode_demand = DECODE_FOR_OUTPUT;
    input_streams[1]->packets_read = 20;
    input_streams[1]->bytes_read = 3000;
    input_streams[1]->frames_decoded = 19;
    input_streams[1]->samples_decoded = 19456;
    input_streams[1]->decode_demand = DECODE_FOR_FILTER;
    input_streams[2]->packets_read = 1;
    input_streams[2]->bytes_read = 10;

    OutputFile *file = add_output_file("nut", "out.nut");
    OutputStream *video = add_stream(file, AVMEDIA_TYPE_VIDEO);
    OutputStream *audio = add_stream(file, AVMEDIA_TYPE_AUDIO);
    OutputStream *copied = add_stream(file, AVMEDIA_TYPE_SUBTITLE);
    video->frames_encoded = 10;
    video->packets_written = 9;
    video->bytes_written = 4000;
    audio->frames_encoded = 20;
    audio->samples_encoded = 20480;
    audio->packets_written = 20;
    audio->bytes_written = 2500;
    // Without encoding the subtitle stream reports packets muxed only.
    copied->needs_encoding = 0;
    copied->packets_written = 1;
    copied->bytes_written = 10;

    LogCapture log(AV_LOG_VERBOSE);
    // The inputs total 31 packets and 8010 bytes; the outputs total 30 packets and 6510 bytes, so
    // 7000/6510 gives 7.526882% overhead. Kilobytes round: 4000 bytes shows 4kB, 2500 shows 2kB,
    // and 10 shows 0kB.
    write_final_statistics(7000);
    EXPECT_EQ(log.str(),
              "video:4kB audio:2kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
              "7.526882%\n"
              "Input file #0 (in.mkv):\n"
              "  Input stream #0:0 (video): 10 packets read (5000 bytes); 10 frames decoded; \n"
              "  Input stream #0:1 (audio): 20 packets read (3000 bytes); 19 frames decoded (19456 samples); \n"
              "  Input stream #0:2 (subtitle): 1 packets read (10 bytes); \n"
              "  Total: 31 packets (8010 bytes) demuxed\n"
              "Output file #0 (" + folder_.file("out.nut") + "):\n"
              "  Output stream #0:0 (video): 10 frames encoded; 9 packets muxed (4000 bytes); \n"
              "  Output stream #0:1 (audio): 20 frames encoded (20480 samples); 20 packets muxed (2500 bytes); \n"
              "  Output stream #0:2 (subtitle): 1 packets muxed (10 bytes); \n"
              "  Total: 30 packets (6510 bytes) muxed\n");
}

TEST_F(StatusReport, AnEmptyOutputIsReported)
{
    // A total of 0 makes the overhead unknown and the output empty. The -ss/-t/-frames hint is
    // dropped only when every stream runs a first pass without a second.
    const std::string summary =
        "video:0kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown\n"
        "Output file is empty, nothing was encoded ";
    struct Case {
        const char *name;
        int first_stream_flags, second_stream_flags;
        std::string expected;
    } cases[] = {
        {"ordinary run", 0, 0, summary + "(check -ss / -t / -frames parameters if used)\n"},
        {"first pass of every stream", AV_CODEC_FLAG_PASS1, AV_CODEC_FLAG_PASS1, summary + "\n"},
        {"one stream not in a first pass", AV_CODEC_FLAG_PASS1, 0,
         summary + "(check -ss / -t / -frames parameters if used)\n"},
        {"first and second pass at once", AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2, AV_CODEC_FLAG_PASS1,
         summary + "(check -ss / -t / -frames parameters if used)\n"},
    };
    for (const Case &c : cases) {
        OutputFile *file = add_output_file("nut", "out.nut");
        add_stream(file, AVMEDIA_TYPE_VIDEO)->encoder_context->flags |= c.first_stream_flags;
        add_stream(file, AVMEDIA_TYPE_AUDIO)->encoder_context->flags |= c.second_stream_flags;
        LogCapture log(AV_LOG_INFO);
        write_final_statistics(0);
        EXPECT_EQ(log.str(), c.expected) << c.name;
        // The lists are emptied between cases so that each case's file is again #0.
        engine_cleanup();
    }

    // A global header alone is not an empty output.
    OutputStream *video = add_stream(add_output_file("nut", "out.nut"), AVMEDIA_TYPE_VIDEO);
    video->encoder_context->extradata = static_cast<uint8_t *>(av_mallocz(16 + AV_INPUT_BUFFER_PADDING_SIZE));
    video->encoder_context->extradata_size = 16;
    // At WARNING level, 100 bytes with 16 bytes of headers produce no empty-output warning.
    LogCapture log(AV_LOG_WARNING);
    write_final_statistics(100);
    EXPECT_EQ(log.str(), "");
}

TEST_F(StatusReport, TheLastReportClosesTheProgressSinkAndWritesTheStatistics)
{
    const std::string path = folder_.file("progress.txt");
    ASSERT_GE(avio_open(&progress_sink, path.c_str(), AVIO_FLAG_WRITE), 0);
    add_stream(add_output_file("rawvideo"), AVMEDIA_TYPE_VIDEO);
    LogCapture log(AV_LOG_INFO);
    // The last report writes its line, then the statistics after it, and closes the progress sink.
    write_status_report(1, 0, 100000);
    EXPECT_EQ(progress_sink, nullptr);
    EXPECT_TRUE(log.contains("    \nvideo:0kB audio:0kB")) << log.str();
    EXPECT_TRUE(log.contains("Output file is empty, nothing was encoded ")) << log.str();
}

// Version 1 and version 0 lines start at frame; version 2 adds the output file and stream index.
// PSNR comes from error_sums[0] alone, 20 dB here.
TEST_F(StatusReport, VideoStatisticsLinesOfBothVersions)
{
    struct Case {
        int version;
        bool psnr;
        const char *expected;
    } cases[] = {
        {1, false,
         "frame=     1 q= 3.0 f_size=   1000 s_size=        5kB time= 1.000 br=   200.0kbits/s "
         "avg_br=    40.0kbits/s type= I\n"},
        {2, false,
         "out=  1 st=  1 frame=     1 q= 3.0 f_size=   1000 s_size=        5kB time= 1.000 br=   200.0kbits/s "
         "avg_br=    40.0kbits/s type= I\n"},
        {2, true,
         "out=  1 st=  1 frame=     1 q= 3.0 PSNR=  20.00 f_size=   1000 s_size=        5kB time= 1.000 "
         "br=   200.0kbits/s avg_br=    40.0kbits/s type= I\n"},
        {0, true,
         "frame=     1 q= 3.0 PSNR=  20.00 f_size=   1000 s_size=        5kB time= 1.000 br=   200.0kbits/s "
         "avg_br=    40.0kbits/s type= I\n"},
    };
    for (const Case &c : cases) {
        vstats_version = c.version;
        const std::string path = folder_.file("vstats.log");
        statistics_file_name = av_strdup(path.c_str());
        // The stream of interest is the second of the second file.
        add_stream(add_output_file("null"), AVMEDIA_TYPE_VIDEO);
        OutputFile *file = add_output_file("null");
        OutputStream *audio = add_stream(file, AVMEDIA_TYPE_AUDIO);
        OutputStream *video = add_stream(file, AVMEDIA_TYPE_VIDEO);
        mux_packet_ending_at(video, 1000, 1000);
        // avg_br uses the stream's 5000 bytes over 1 s: 40 kbit/s. br uses the 1000-byte frame
        // over one 1/25 s frame: 200 kbit/s.
        video->bytes_written = 5000;
        video->quality = 3 * FF_QP2LAMBDA;
        video->picture_type = AV_PICTURE_TYPE_I;
        if (c.psnr) {
            video->encoder_context->flags |= AV_CODEC_FLAG_PSNR;
            video->error_sums[0] = 4161600;
        }
        // The audio call adds no line, so each file holds exactly one line.
        write_video_stats(audio, 1000);
        write_video_stats(video, 1000);
        engine_cleanup();
        EXPECT_EQ(read_whole_file(path), c.expected) << "version " << c.version << " psnr " << c.psnr;
    }
}

TEST_F(StatusReport, VideoStatisticsWithoutPsnrDataOrEndTime)
{
    statistics_file_name = av_strdup(folder_.file("vstats.log").c_str());
    OutputStream *video = add_stream(add_output_file("null"), AVMEDIA_TYPE_VIDEO);
    // The encoder computes PSNR but the packet carried no sums; nothing muxed
    // yet, so the time is the 0.01 s floor.
    video->encoder_context->flags |= AV_CODEC_FLAG_PSNR;
    // Sums left at -1 mean no PSNR field even with the flag set; -1 lambda reads back as q -0.0,
    // and a missing picture type shows as ?.
    video->quality = -1;
    // 100 bytes over one 0.04 s frame give 20 kbit/s; avg_br is 0 because no bytes were written.
    write_video_stats(video, 100);
    fflush(statistics_file);
    EXPECT_EQ(read_whole_file(folder_.file("vstats.log")),
              "out=  0 st=  0 frame=     0 q= -0.0 f_size=    100 s_size=        0kB time= 0.010 "
              "br=    20.0kbits/s avg_br=     0.0kbits/s type= ?\n");
}

TEST_F(StatusReport, AStatisticsFileThatCannotBeOpenedIsReportedOnceAndNeverWritten)
{
    statistics_file_name = av_strdup("/nonexistent-quorvane-folder/vstats.log");
    OutputStream *video = add_stream(add_output_file("null"), AVMEDIA_TYPE_VIDEO);
    testing::internal::CaptureStderr();
    // The failed open sets statistics_file_failed, so the second call does not try again and only
    // one fopen message is printed.
    write_video_stats(video, 100);
    write_video_stats(video, 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: No such file or directory\n");
    EXPECT_EQ(statistics_file, nullptr);
}

TEST_F(StatusReport, BenchmarkMarksOnlyWithBenchmarkAll)
{
    {
        LogCapture log(AV_LOG_DEBUG);
        // Without do_benchmark_all, neither a reset nor a mark writes anything.
        benchmark_mark(nullptr);
        benchmark_mark("decode_video %d.%d", 0, 1);
        EXPECT_EQ(log.str(), "");
    }
    do_benchmark_all = 1;
    LogCapture log(AV_LOG_INFO);
    // A null format only restarts the clock and writes no line.
    benchmark_mark(nullptr);
    EXPECT_EQ(log.str(), "");
    benchmark_mark("flush_%s %d.%d", "video", 1, 2);
    // "bench: %8llu user %8llu sys %8llu real %s \n", the real time unknown.
    const std::string text = log.str();
    const std::string head = "bench:        0 user        0 sys ";
    const std::string tail = " real flush_video 1.2 \n";
    ASSERT_GT(text.size(), head.size() + tail.size()) << text;
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;
    // The real field, cut out between the fixed parts, must be a right-aligned number at least 8
    // characters wide.
    const std::string real = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_GE(real.size(), 8u) << text;
    EXPECT_EQ(real.find_first_not_of(' '), real.find_first_of("0123456789")) << text;
    EXPECT_EQ(real.find_first_not_of("0123456789", real.find_first_not_of(' ')), std::string::npos) << text;
}
