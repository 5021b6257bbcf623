/*
 * Reads a media file once with FFmpeg and fills a SourceMedia with what a job needs of it.
 * probe_source_media opens the file through open_source, analyses its streams, copies the
 * container's tags and chapters, and builds one SourceStream per stream with describe_stream. It
 * then reads every packet to find each audio or video stream's first and last time stamps and its
 * forward jumps. The SourceMedia methods later choose streams from that list: film and audio score
 * them through best_of, video falls back to cover, and span joins the packet ranges of the chosen
 * streams.
 */
#include "jobs/source_media.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

#include "ffmpeg_owners/ffmpeg_owners.h"
#include "jobs/listener_tags.h"

namespace {

// FFmpeg's interrupt callback: a nonzero return makes the blocking call in progress give up, so
// setting the flag cuts short an open or a read.
int stop_requested(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load();
}

// Opens path with the stop flag as its interrupt check; null on failure.
InputContextOwner open_source(const char *path, const std::atomic<bool> *stop)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    // Without a stop flag the context keeps no interrupt callback, and the reading can only end
    // with the file.
    if (stop)
        context->interrupt_callback = {stop_requested, const_cast<std::atomic<bool> *>(stop)};
    // Frees the context itself when it fails.
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0)
        return nullptr;
    return InputContextOwner(context);
}

// Turns the stream's display matrix into clockwise quarter turns from 0 to 3. Negating the
// counter-clockwise angle gives clockwise degrees: a rotation of -90 yields angle 90, which is 1
// quarter.
int quarter_turns_of(const AVStream *st)
{
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // Counter-clockwise degrees; NaN for a matrix of no rotation at all.
    const double angle = -av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 0;
    const double quarters = angle / 90;
    // An angle more than 1 degree away from a multiple of 90 counts as no turn: 45 degrees gives
    // 0.5 quarters, which is 45 degrees off, so the result is 0.
    if (std::fabs(quarters - std::round(quarters)) * 90 > 1.0)
        return 0;
    // The double modulo folds any whole number into 0..3. An angle of -90 gives ((-1 % 4) + 4) % 4
    // = 3, and 450 gives 5 % 4 = 1.
    return ((static_cast<int>(std::lround(quarters)) % 4) + 4) % 4;
}

SourceStream describe_stream(const AVStream *st)
{
    const AVCodecParameters *par = st->codecpar;
    SourceStream stream;
    stream.index = st->index;
    stream.type = par->codec_type;
    stream.codec = par->codec_id;
    stream.picture = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
    stream.is_default = st->disposition & AV_DISPOSITION_DEFAULT;
    stream.tagged = holds_listener_tags(st->metadata);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        stream.width = par->width;
        stream.height = par->height;
        // The stream's own sample aspect wins when its numerator is nonzero; otherwise the codec
        // parameters' value is used, which may itself be 0/1.
        stream.sample_aspect = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : par->sample_aspect_ratio;
        stream.quarter_turns = quarter_turns_of(st);
        stream.frame_rate = st->avg_frame_rate;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        stream.channels = par->ch_layout.nb_channels;
        stream.sample_rate = par->sample_rate;
    }
    return stream;
}

// The engine's own preference: a default stream beats any size or channel
// count; the first of equals wins.
const SourceStream *best_of(const std::vector<SourceStream> &streams, AVMediaType type, bool pictures,
                            int64_t (*size)(const SourceStream &))
{
    const SourceStream *best = nullptr;
    int64_t best_score = 0;
    for (const SourceStream &stream : streams) {
        if (stream.type != type || stream.picture != pictures)
            continue;
        // The +1 lifts every matching stream above the starting score of 0, so even a 0x0 picture
        // or a zero-channel stream can be chosen. A default 1280x720 stream scores 921600 +
        // 5000000 + 1 = 5921601 and beats a non-default 1920x1080 one at 2073601. The strict >
        // keeps the first of equal scores.
        const int64_t score = size(stream) + (stream.is_default ? 5000000 : 0) + 1;
        if (score > best_score) {
            best = &stream;
            best_score = score;
        }
    }
    return best;
}

int64_t picture_size(const SourceStream &stream)
{
    return int64_t{stream.width} * stream.height;
}

int64_t channel_count(const SourceStream &stream)
{
    return stream.channels;
}

}  // namespace

const SourceStream *SourceMedia::film() const
{
    return best_of(streams, AVMEDIA_TYPE_VIDEO, false, picture_size);
}

// A cover is returned only when no stream qualifies as a film.
const SourceStream *SourceMedia::video() const
{
    const SourceStream *film_stream = film();
    return film_stream ? film_stream : cover();
}

const SourceStream *SourceMedia::audio() const
{
    return best_of(streams, AVMEDIA_TYPE_AUDIO, false, channel_count);
}

// Takes the first attached picture in file order, whatever its media type, without scoring.
const SourceStream *SourceMedia::cover() const
{
    for (const SourceStream &stream : streams)
        if (stream.picture)
            return &stream;
    return nullptr;
}

// Takes the earliest start and the latest end over the given streams that have time stamps, and
// subtracts the largest jump of any one of them, not the sum. Streams running 0–60 s and 1–61 s
// with jumps of 0 and 15 s give 61 − 0 − 15 = 46 s, in microseconds.
int64_t SourceMedia::span(std::initializer_list<const SourceStream *> streams)
{
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    int64_t jumps = 0;
    for (const SourceStream *stream : streams) {
        if (!stream || stream->start == AV_NOPTS_VALUE)
            continue;
        start = std::min(start, stream->start);
        end = std::max(end, stream->end);
        jumps = std::max(jumps, stream->jumps);
    }
    // When every stream was skipped, start is still INT64_MAX and end is INT64_MIN, so the test
    // fails and AV_NOPTS_VALUE comes back.
    return start < end ? end - start - jumps : AV_NOPTS_VALUE;
}

SourceMedia probe_source_media(const char *path, const std::atomic<bool> *stop)
{
    SourceMedia media;
    InputContextOwner context = open_source(path, stop);
    // A failure to open or analyse returns the empty media, with packets left at -1.
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return media;
    PacketOwner packet(av_packet_alloc());
    if (!packet)
        return media;

    AVFormatContext *ic = context.get();
    media.duration = ic->duration;
    media.tagged = holds_listener_tags(ic->metadata);
    if (const AVDictionaryEntry *created = av_dict_get(ic->metadata, "creation_time", nullptr, 0))
        media.creation_time = created->value;
    for (unsigned i = 0; i < ic->nb_chapters; i++) {
        const AVChapter *chapter = ic->chapters[i];
        const AVDictionaryEntry *title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        // Each chapter start is rescaled from the chapter's time base to microseconds; a chapter
        // without a title gets an empty one.
        media.chapters.push_back(
            {av_rescale_q(chapter->start, chapter->time_base, AV_TIME_BASE_Q), title ? title->value : ""});
    }
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        media.streams.push_back(describe_stream(ic->streams[i]));
        const AVPacket &picture = ic->streams[i]->attached_pic;
        // Only the first attached picture with packet bytes is copied; later covers are described
        // but their bytes are not kept.
        if (media.picture_data.empty() && media.streams.back().picture && picture.size > 0)
            media.picture_data.assign(reinterpret_cast<const char *>(picture.data), picture.size);
    }

    // The engine closes larger forward jumps in such containers.
    const bool jumps_closed = ic->iformat->flags & AVFMT_TS_DISCONT;
    // Ten seconds in AV_TIME_BASE units, which are microseconds; only a gap larger than this
    // counts as a jump.
    const int64_t largest_gap = 10 * int64_t{AV_TIME_BASE};
    int count = 0;
    // Every packet adds to count, whatever its stream. Only audio and video streams that are not
    // pictures, and whose packet has a pts, widen their start and end.
    while (av_read_frame(ic, packet.get()) >= 0) {
        count++;
        const auto index = static_cast<size_t>(packet->stream_index);
        if (index < media.streams.size() && packet->pts != AV_NOPTS_VALUE) {
            SourceStream &stream = media.streams[index];
            const AVRational time_base = ic->streams[index]->time_base;
            if ((stream.type == AVMEDIA_TYPE_AUDIO || stream.type == AVMEDIA_TYPE_VIDEO) && !stream.picture) {
                const int64_t start = av_rescale_q(packet->pts, time_base, AV_TIME_BASE_Q);
                const int64_t end = av_rescale_q(packet->pts + packet->duration, time_base, AV_TIME_BASE_Q);
                // The gap is measured from the largest end so far. With an end at 20 s and the
                // next packet starting at 35 s, 15 s is added to jumps; a packet arriving out of
                // order gives a negative gap and adds nothing.
                if (stream.end != AV_NOPTS_VALUE && jumps_closed && start - stream.end > largest_gap)
                    stream.jumps += start - stream.end;
                stream.start = stream.start == AV_NOPTS_VALUE ? start : std::min(stream.start, start);
                stream.end = stream.end == AV_NOPTS_VALUE ? end : std::max(stream.end, end);
            }
        }
        // Unreferencing releases this packet's data before av_read_frame refills the same packet.
        av_packet_unref(packet.get());
    }
    // After a stop, the streams and ranges gathered so far stay filled, but packets stays -1,
    // which marks the reading as unfinished.
    if (stop && stop->load())
        return media;
    media.packets = count;
    return media;
}
