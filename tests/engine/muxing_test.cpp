// The packet writer on its own: its timestamp repairs, the queue of packets
// that wait for the header with its limit, and -xerror stopping the run.
// Files are opened as a run opens them and set up by transcode_setup; the
// tests then hand packets to mux_packet.
#include <gtest/gtest.h>

#include "engine/ffmpeg_transcode.h"
#include "log_capture.h"
#include "opened_files.h"
#include "test_media.h"

namespace {

// A packet of a few bytes at the given times, in the stream's mux time base.
AVPacket *packet_at(int64_t pts, int64_t dts)
{
    AVPacket *packet = av_packet_alloc();
    if (av_new_packet(packet, 16) < 0)
        throw std::runtime_error("no packet");
    memset(packet->data, 0x5a, packet->size);
    packet->pts = pts;
    packet->dts = dts;
    packet->flags = AV_PKT_FLAG_KEY;
    return packet;
}

void write_packet(OutputStream *stream, int64_t pts, int64_t dts)
{
    AVPacket *packet = packet_at(pts, dts);
    mux_packet(output_files[stream->file_index], packet, stream, false);
    av_packet_free(&packet);
}

class Muxing : public ::testing::Test {
protected:
    // Opens the 2 s H.264/AAC clip copied into out.mp4 with extra output options.
    void open(std::vector<std::string> output_options = {})
    {
        std::vector<std::string> words = {"-i", clip_mp4_h264_aac(), "-c", "copy"};
        words.insert(words.end(), output_options.begin(), output_options.end());
        words.push_back(folder_.file("out.mp4"));
        files_ = std::make_unique<OpenedFiles>(words);
        ASSERT_TRUE(files_->opened()) << files_->description();
        video_ = files_->output_stream(0, 0);
        audio_ = files_->output_stream(0, 1);
    }

    void TearDown() override
    {
        files_.reset();
        write_failed = 0;
        exit_on_error = 0;
        run_failure = 0;
    }

    TemporaryFolder folder_;
    std::unique_ptr<OpenedFiles> files_;
    OutputStream *video_ = nullptr;
    OutputStream *audio_ = nullptr;
};

}  // namespace

TEST_F(Muxing, BackwardDecodeTimesAreMovedOnQuietlyForAudioAndWithAWarningForVideo)
{
    open();
    ASSERT_EQ(transcode_setup(), 0);
    ASSERT_TRUE(output_files[0]->header_written);
    {
        LogCapture log(AV_LOG_WARNING);
        write_packet(audio_, 100, 100);
        write_packet(audio_, 99, 99);
        EXPECT_FALSE(log.contains("Non-monotonous DTS")) << log.str();
    }
    EXPECT_EQ(audio_->last_muxed_decode_time, 101);

    LogCapture log(AV_LOG_WARNING);
    write_packet(video_, 1000, 1000);
    write_packet(video_, 999, 999);
    EXPECT_TRUE(log.contains("Non-monotonous DTS in output stream 0:0; previous: 1000, current: 999; changing to 1001. "
                             "This may result in incorrect timestamps in the output file.\n"))
        << log.str();
    EXPECT_EQ(video_->last_muxed_decode_time, 1001);
    EXPECT_EQ(write_failed, 0);
}

TEST_F(Muxing, DecodeTimeAfterPresentationTimeIsReplacedByTheMedian)
{
    open();
    ASSERT_EQ(transcode_setup(), 0);
    write_packet(video_, 40, 40);
    LogCapture log(AV_LOG_WARNING);
    write_packet(video_, 50, 60);
    EXPECT_TRUE(log.contains("Invalid DTS: 60 PTS: 50 in output stream 0:0, replacing by guess\n")) << log.str();
    // The median of 50, 60 and the last decode time plus one.
    EXPECT_EQ(video_->last_muxed_decode_time, 50);
}

TEST_F(Muxing, PacketsWaitForTheHeaderUpToTheQueueLimit)
{
    open({"-max_muxing_queue_size", "10"});
    ASSERT_FALSE(output_files[0]->header_written);
    LogCapture log(AV_LOG_ERROR);
    for (int i = 0; i < 10; i++)
        write_packet(video_, i * 512, i * 512);
    EXPECT_EQ(av_fifo_can_read(video_->pending_packets), 10u);
    EXPECT_FALSE(log.contains("Too many packets buffered")) << log.str();
    EXPECT_EQ(write_failed, 0);

    // Nothing is written past the limit, and the run ends as after a failed write.
    write_packet(video_, 10 * 512, 10 * 512);
    EXPECT_EQ(av_fifo_can_read(video_->pending_packets), 10u);
    EXPECT_TRUE(log.contains("Too many packets buffered for output stream 0:0.\n")) << log.str();
    EXPECT_EQ(write_failed, 1);
    EXPECT_EQ(video_->finished, ENCODER_FINISHED | MUXER_FINISHED);
    EXPECT_EQ(audio_->finished & ENCODER_FINISHED, ENCODER_FINISHED);
    // Queued packets keep their own reference and are counted once.
    EXPECT_EQ(video_->frame_count, 11);
}

TEST_F(Muxing, QueuedPacketsAreWrittenWithTheHeader)
{
    open();
    char error[SETUP_ERROR_SIZE] = "";
    ASSERT_EQ(init_output_stream(video_, error), 0) << error;
    for (int i = 0; i < 3; i++)
        write_packet(video_, i * 512, i * 512);
    EXPECT_FALSE(output_files[0]->header_written);
    EXPECT_EQ(video_->packets_written, 0u);
    // The last stream to be ready brings the header and the queued packets.
    ASSERT_EQ(init_output_stream(audio_, error), 0) << error;
    EXPECT_TRUE(output_files[0]->header_written);
    EXPECT_EQ(av_fifo_can_read(video_->pending_packets), 0u);
    EXPECT_EQ(video_->packets_written, 3u);
    EXPECT_EQ(video_->frame_count, 3);
}

// -xerror: a non-monotonous decode time stops the conversion, and the run
// does not end as a success.
TEST_F(Muxing, ExitOnErrorStopsAtANonMonotonousDecodeTime)
{
    open();
    ASSERT_EQ(transcode_setup(), 0);
    exit_on_error = 1;
    write_packet(video_, 1000, 1000);
    LogCapture log(AV_LOG_ERROR);
    write_packet(video_, 999, 999);
    EXPECT_TRUE(log.contains("Non-monotonous DTS in output stream 0:0; previous: 1000, current: 999; aborting.\n"))
        << log.str();
    EXPECT_FALSE(log.contains("changing to")) << log.str();
    EXPECT_EQ(video_->last_muxed_decode_time, 1000);
    EXPECT_EQ(video_->packets_written, 1u);
    EXPECT_EQ(video_->finished, ENCODER_FINISHED | MUXER_FINISHED);
    EXPECT_EQ(audio_->finished, ENCODER_FINISHED | MUXER_FINISHED);
    EXPECT_EQ(needs_more_output(), 0);
    EXPECT_LT(run_failure, 0);
}
