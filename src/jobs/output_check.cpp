/*
 * Opens a finished output and tells, as one line of text, how it fails the job's expectations; an
 * empty string means it matches. One pass over all packets counts each stream's packets and finds
 * the span the sound and non-cover pictures cover. Each expected stream is then matched to a
 * distinct output stream and checked, and the span is compared with the accepted lengths. The
 * first finding is returned.
 */
#include "jobs/output_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// One per output stream, at the stream's index.
struct FoundStream {
    const AVStream *stream = nullptr;
    int packets = 0;
    bool taken = false;  // matched to an expected stream already
};

std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char *format, ...)
{
    // A finding longer than 255 bytes is cut short by vsnprintf.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

const char *name_of(const ExpectedStream &expected)
{
    if (expected.picture)
        return "cover picture";
    return expected.type == AVMEDIA_TYPE_VIDEO ? "video" : expected.type == AVMEDIA_TYPE_AUDIO ? "sound" : "stream";
}

bool is_picture(const AVStream *st)
{
    return st->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

// The output stream that stands for expected: a cover for a cover; for a
// film its first video that is no cover, else any video.
FoundStream *match(std::vector<FoundStream> &found, const ExpectedStream &expected)
{
    // Pass 0 needs a video's cover flag to equal the expected one. Pass 1 drops that need for a
    // film, so a film may match a cover when no other video is left. A cover must still be a cover
    // (655). taken keeps one stream from matching two expectations.
    for (int pass = 0; pass < 2; pass++) {
        for (FoundStream &candidate : found) {
            const AVStream *st = candidate.stream;
            if (candidate.taken || st->codecpar->codec_type != expected.type)
                continue;
            if (expected.type == AVMEDIA_TYPE_VIDEO && pass == 0 && is_picture(st) != expected.picture)
                continue;
            if (expected.picture && !is_picture(st))
                continue;
            candidate.taken = true;
            return &candidate;
        }
    }
    return nullptr;
}

std::string check_stream(const FoundStream &found, const ExpectedStream &expected)
{
    const AVCodecParameters *par = found.stream->codecpar;
    // Checked first, so an empty stream is reported before its size or sound.
    if (found.packets == 0)
        return format_text("the output's %s holds no packet", name_of(expected));
    // A width of 0 means no size is asked for; covers are never size-checked.
    if (expected.type == AVMEDIA_TYPE_VIDEO && !expected.picture && expected.width > 0 &&
        (par->width != expected.width || par->height != expected.height))
        return format_text("the output's picture is %dx%d, the job asks for %dx%d", par->width, par->height,
                           expected.width, expected.height);
    if (expected.type == AVMEDIA_TYPE_AUDIO) {
        // A count or rate of 0 in the expectation means any value passes.
        if (expected.channels > 0 && par->ch_layout.nb_channels != expected.channels)
            return format_text("the output's sound has %d channels, the job asks for %d", par->ch_layout.nb_channels,
                               expected.channels);
        if (expected.sample_rate > 0 && par->sample_rate != expected.sample_rate)
            return format_text("the output's sound is at %d Hz, the job asks for %d Hz", par->sample_rate,
                               expected.sample_rate);
    }
    return {};
}

}  // namespace

int64_t length_tolerance(int64_t asked)
{
    // Half a second or 2% of the asked length, whichever is larger: 60 s allows 1.2 s (60,000,000
    // / 50 = 1,200,000 µs), while 10 s allows 0.5 s.
    return std::max<int64_t>(AV_TIME_BASE / 2, asked / 50);
}

std::string check_output(const char *path, const OutputExpectations &expected)
{
    AVFormatContext *opened = nullptr;
    int error = avformat_open_input(&opened, path, nullptr, nullptr);
    if (error < 0)
        return format_text("the output does not open: %s", error_text(error).c_str());
    InputContextOwner context(opened);
    error = avformat_find_stream_info(opened, nullptr);
    if (error < 0)
        return format_text("the output's streams cannot be read: %s", error_text(error).c_str());

    // Every packet once: how many each stream holds, and from when to when
    // the sound and the pictures run.
    std::vector<FoundStream> found;
    PacketOwner packet(av_packet_alloc());
    if (!packet)
        return "out of memory while checking the output";
    // Both are in AV_TIME_BASE units. Their extreme starting values leave start >= end when no
    // timed packet is seen.
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    while ((error = av_read_frame(opened, packet.get())) >= 0) {
        const auto index = static_cast<size_t>(packet->stream_index);
        const AVStream *st = opened->streams[index];
        const AVMediaType type = st->codecpar->codec_type;
        // Grows to the highest stream index seen. It is resized to nb_streams after reading, so
        // streams without packets keep a count of 0.
        if (found.size() <= index)
            found.resize(index + 1);
        found[index].packets++;
        if (packet->pts != AV_NOPTS_VALUE && (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) &&
            !is_picture(st)) {
            start = std::min(start, av_rescale_q(packet->pts, st->time_base, AV_TIME_BASE_Q));
            // Adding the duration counts the last packet's own length in the span.
            end = std::max(end, av_rescale_q(packet->pts + packet->duration, st->time_base, AV_TIME_BASE_Q));
        }
        av_packet_unref(packet.get());
    }
    // The loop stops on any error; only end of file counts as a full read.
    if (error != AVERROR_EOF)
        return format_text("the output cannot be read to its end: %s", error_text(error).c_str());
    found.resize(opened->nb_streams);
    for (unsigned i = 0; i < opened->nb_streams; i++)
        found[i].stream = opened->streams[i];

    int packets = 0;
    for (const FoundStream &stream : found)
        packets += stream.packets;
    if (packets == 0)
        return "the output holds no packet";
    for (const ExpectedStream &stream : expected.streams) {
        const FoundStream *output = match(found, stream);
        if (!output)
            return format_text("the output holds no %s", name_of(stream));
        std::string finding = check_stream(*output, stream);
        if (!finding.empty())
            return finding;
    }

    // With no accepted lengths, or no timed packets, the length is not checked.
    if (expected.lengths.empty() || start >= end)
        return {};
    const int64_t lasts = end - start;
    // Matching any one accepted length within its tolerance passes; the finding names only the
    // first.
    for (int64_t length : expected.lengths)
        if (std::llabs(lasts - length) <= length_tolerance(length))
            return {};
    return format_text("the output lasts %.1f s, the source %.1f s", double(lasts) / AV_TIME_BASE,
                       double(expected.lengths.front()) / AV_TIME_BASE);
}
