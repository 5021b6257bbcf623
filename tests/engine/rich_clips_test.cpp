// The rich fixtures read back with what they promise; the other tests rely
// on it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/ffmpeg_libs.h"
#include "rich_clips.h"

namespace {

// Opens the file with libavformat and probes its streams; a failure is recorded as a non-fatal
// test failure, so each test must still assert on context before using it.
struct Probed {
    AVFormatContext *context = nullptr;
    explicit Probed(const std::string &path)
    {
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(context, nullptr) < 0)
            ADD_FAILURE() << "cannot open " << path;
    }
    // Runs whether or not opening worked; avformat_close_input frees the context and leaves the
    // pointer null.
    ~Probed() { avformat_close_input(&context); }
    // Copying is deleted so that one context is never closed twice.
    Probed(const Probed &) = delete;
    Probed &operator=(const Probed &) = delete;

    // Indexes streams without a bounds check, so callers assert nb_streams before asking for a
    // stream.
    const AVCodecParameters *parameters(unsigned i) const { return context->streams[i]->codecpar; }
    std::string tag(AVDictionary *metadata, const char *key) const
    {
        // Flags 0 ask for an exact key rather than a prefix match. A missing tag comes back as the
        // empty string, so an absent tag fails the comparison instead of dereferencing null.
        const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
        return entry ? entry->value : "";
    }
};

}  // namespace

// Builds the clip twice: -1 asks for no default stream and 2 for the stereo audio stream.
TEST(RichClips, StreamScoreClipHasItsStreamsAndDefaultMarks)
{
    for (int default_stream : {-1, 2}) {
        Probed clip(clip_for_stream_scores(default_stream));
        ASSERT_TRUE(clip.context);
        ASSERT_EQ(clip.context->nb_streams, 4u);
        EXPECT_EQ(clip.parameters(0)->width, 1280);
        EXPECT_EQ(clip.parameters(1)->width, 640);
        EXPECT_EQ(clip.parameters(2)->ch_layout.nb_channels, 2);
        EXPECT_EQ(clip.parameters(3)->ch_layout.nb_channels, 6);
        // !! turns the disposition bit into 0 or 1, so that it can be compared with the bool; with
        // default 2 only stream 2 may carry the mark, and with -1 none of the four may.
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(!!(clip.context->streams[i]->disposition & AV_DISPOSITION_DEFAULT),
                      static_cast<int>(i) == default_stream)
                << "stream " << i << " with default " << default_stream;
    }
}

// The stream order is fixed: 2 subtitles, 3 a cover picture, 4 an attached font whose 32 bytes
// arrive as extradata.
TEST(RichClips, ExtrasClipCarriesSubtitlesCoverArtAttachmentAndChapters)
{
    Probed clip(clip_with_extras());
    ASSERT_TRUE(clip.context);
    ASSERT_EQ(clip.context->nb_streams, 5u);
    EXPECT_EQ(clip.parameters(2)->codec_type, AVMEDIA_TYPE_SUBTITLE);
    EXPECT_EQ(clip.parameters(3)->codec_type, AVMEDIA_TYPE_VIDEO);
    // The attached-picture mark is what tells the cover apart from the real video at index 0.
    EXPECT_TRUE(clip.context->streams[3]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_EQ(clip.parameters(4)->codec_type, AVMEDIA_TYPE_ATTACHMENT);
    EXPECT_EQ(clip.parameters(4)->extradata_size, 32);
    EXPECT_EQ(clip.tag(clip.context->streams[4]->metadata, "filename"), "notes.ttf");
    EXPECT_EQ(clip.tag(clip.context->streams[1]->metadata, "language"), "eng");
    EXPECT_EQ(clip.tag(clip.context->metadata, "title"), "Rich clip");
    ASSERT_EQ(clip.context->nb_chapters, 3u);
    EXPECT_EQ(clip.tag(clip.context->chapters[1]->metadata, "title"), "Middle");
}

TEST(RichClips, RotatedClipHasADisplayMatrix)
{
    Probed clip(clip_rotated());
    ASSERT_TRUE(clip.context);
    // The size pointer is null because only the presence of the matrix and its angle are checked.
    const uint8_t *matrix =
        av_stream_get_side_data(clip.context->streams[0], AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    ASSERT_NE(matrix, nullptr);
    // Counter-clockwise, as the matrix reads: the picture turns 90 degrees clockwise.
    EXPECT_DOUBLE_EQ(av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix)), -90.0);
}

// Program 0 groups two streams and program 1 one stream, which is how the clip's programs are told
// apart.
TEST(RichClips, ProgramsClipHasTwoPrograms)
{
    Probed clip(clip_with_programs());
    ASSERT_TRUE(clip.context);
    ASSERT_EQ(clip.context->nb_programs, 2u);
    EXPECT_EQ(clip.context->programs[0]->nb_stream_indexes, 2u);
    EXPECT_EQ(clip.context->programs[1]->nb_stream_indexes, 1u);
    EXPECT_EQ(clip.tag(clip.context->programs[1]->metadata, "service_name"), "Program 2");
}

TEST(RichClips, EmptyPacketsClipReadsBackWithEmptyVorbisPackets)
{
    Probed clip(clip_with_empty_audio_packets());
    ASSERT_TRUE(clip.context);
    ASSERT_EQ(clip.context->nb_streams, 2u);
    EXPECT_EQ(clip.parameters(0)->codec_id, AV_CODEC_ID_THEORA);
    EXPECT_EQ(clip.parameters(1)->codec_id, AV_CODEC_ID_VORBIS);
    const AVRational time_base = clip.context->streams[1]->time_base;
    int empty = 0;
    int audio = 0;
    int falls = 0;  // real packets timed more than 1 s before the one before
    double first = NAN;
    double last_real = NAN;
    AVPacket *packet = av_packet_alloc();
    // Reads every packet and counts only stream 1's: all audio packets, the empty ones, and real
    // packets that jump backwards in time.
    while (av_read_frame(clip.context, packet) >= 0) {
        if (packet->stream_index == 1) {
            const double time = packet->pts * av_q2d(time_base);
            // first keeps the time of the first audio packet, whether it is empty or not.
            if (audio++ == 0)
                first = time;
            empty += packet->size == 0;
            if (packet->size > 0) {
                // last_real starts as NaN, and any comparison with NaN is false, so the first real
                // packet can never count as a fall.
                falls += time < last_real - 1.0;
                last_real = time;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Fifteen after every one of about 86 real ones.
    EXPECT_EQ(empty, (audio - empty) * 15) << "of " << audio << " audio packets";
    EXPECT_LT(first, -1.0) << "the audio starts seconds before the stream";
    EXPECT_GE(falls, 2);
}

TEST(RichClips, CoverClipIsAnMp3WithAnAttachedPicture)
{
    Probed clip(clip_mp3_with_cover());
    ASSERT_TRUE(clip.context);
    EXPECT_STREQ(clip.context->iformat->name, "mp3");
    ASSERT_EQ(clip.context->nb_streams, 2u);
    EXPECT_EQ(clip.parameters(0)->codec_id, AV_CODEC_ID_MP3);
    EXPECT_EQ(clip.parameters(1)->codec_id, AV_CODEC_ID_PNG);
    EXPECT_TRUE(clip.context->streams[1]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_GT(clip.context->streams[1]->attached_pic.size, 0);
}

TEST(RichClips, LateAudioClipStartsItsSoundAfterThePicture)
{
    Probed clip(clip_with_late_audio());
    ASSERT_TRUE(clip.context);
    ASSERT_EQ(clip.context->nb_streams, 2u);
    // -1 means no timed packet has been seen yet; indexing by stream_index relies on the assertion
    // of two streams above.
    double first[2] = {-1, -1};
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(clip.context, packet) >= 0) {
        double &start = first[packet->stream_index];
        const AVStream *st = clip.context->streams[packet->stream_index];
        // Only the first packet of each stream that carries a pts sets its start.
        if (start < 0 && packet->pts != AV_NOPTS_VALUE)
            start = static_cast<double>(packet->pts) * av_q2d(st->time_base);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    EXPECT_DOUBLE_EQ(first[0], 0);
    // The sound must begin between 0.04 and 0.1 s after the first picture at 0.
    EXPECT_GE(first[1] - first[0], 0.04);
    EXPECT_LE(first[1] - first[0], 0.1);
}
