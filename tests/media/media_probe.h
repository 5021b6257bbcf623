// Opens a converted file again with the FFmpeg libraries and reports what a
// user would check: its streams, their codecs and sizes, and how long each
// lasts by the timestamps of its packets. Header-only, so that the engine,
// command-line and job tests can share it.
#pragma once

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ffmpeg_headers.h"

struct ProbedStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    AVRational sample_aspect_ratio{0, 1};
    int pixel_format = -1;  // AVPixelFormat
    int profile = -99;      // FF_PROFILE_*; -99 unknown
    int level = -99;
    double rotation = 0;    // degrees counter-clockwise by the display matrix; 0: none
    int sample_rate = 0;
    int channels = 0;
    int disposition = 0;
    std::string encoder_tag{};  // the stream's "encoder" metadata
    int packets = 0;
    std::vector<double> key_times{};  // seconds, of key packets with a pts
    double start = NAN;               // seconds: the smallest pts
    double end = NAN;                 // seconds: the largest pts plus its duration

    double duration() const { return end - start; }
};

struct ProbedFile {
    std::string error{};  // empty when the file opened
    std::string format{};
    double container_duration = NAN;  // seconds, as the demuxer reckons it
    std::vector<ProbedStream> streams{};

    bool opened() const { return error.empty(); }
    int count(AVMediaType type) const
    {
        int n = 0;
        for (const ProbedStream &stream : streams)
            n += stream.type == type;
        return n;
    }
    const ProbedStream *first(AVMediaType type) const
    {
        for (const ProbedStream &stream : streams)
            if (stream.type == type)
                return &stream;
        return nullptr;
    }
};

inline std::ostream &operator<<(std::ostream &out, const ProbedFile &file)
{
    if (!file.opened())
        return out << "not opened: " << file.error;
    out << file.format << ", " << file.container_duration << " s";
    for (const ProbedStream &stream : file.streams) {
        const char *type = av_get_media_type_string(stream.type);
        out << "; " << (type ? type : "?") << " " << avcodec_get_name(stream.codec) << " " << stream.packets
            << " packets " << stream.start << ".." << stream.end << " s";
        if (stream.width)
            out << " " << stream.width << "x" << stream.height;
        if (stream.sample_rate)
            out << " " << stream.sample_rate << " Hz " << stream.channels << " ch";
    }
    return out;
}

struct InputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using InputContext = std::unique_ptr<AVFormatContext, InputCloser>;

inline InputContext open_media(const std::string &path, std::string *error)
{
    AVFormatContext *context = nullptr;
    int ret = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        *error = ffmpeg_error_text(ret);
        return nullptr;
    }
    // A file of headers only has nothing to probe; its streams are known.
    avformat_find_stream_info(context, nullptr);
    return InputContext(context);
}

// A tag of an opened file: in the file's own tags or, as Ogg keeps them,
// in a stream's. Empty when there is none.
inline std::string tag_of(const AVFormatContext *context, const char *key)
{
    if (const AVDictionaryEntry *entry = av_dict_get(context->metadata, key, nullptr, 0))
        return entry->value;
    for (unsigned i = 0; i < context->nb_streams; i++)
        if (const AVDictionaryEntry *entry = av_dict_get(context->streams[i]->metadata, key, nullptr, 0))
            return entry->value;
    return {};
}

inline ProbedFile probe_media(const std::string &path)
{
    ProbedFile file;
    InputContext context = open_media(path, &file.error);
    if (!context)
        return file;
    file.format = context->iformat->name;
    if (context->duration != AV_NOPTS_VALUE)
        file.container_duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < context->nb_streams; i++) {
        const AVStream *st = context->streams[i];
        ProbedStream stream;
        stream.type = st->codecpar->codec_type;
        stream.codec = st->codecpar->codec_id;
        stream.width = st->codecpar->width;
        stream.height = st->codecpar->height;
        stream.sample_aspect_ratio = st->sample_aspect_ratio.num ? st->sample_aspect_ratio
                                                                 : st->codecpar->sample_aspect_ratio;
        if (stream.type == AVMEDIA_TYPE_VIDEO) {
            stream.pixel_format = st->codecpar->format;
            stream.profile = st->codecpar->profile;
            stream.level = st->codecpar->level;
            if (const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
                stream.rotation = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        }
        stream.sample_rate = st->codecpar->sample_rate;
        stream.channels = st->codecpar->ch_layout.nb_channels;
        stream.disposition = st->disposition;
        if (const AVDictionaryEntry *tag = av_dict_get(st->metadata, "encoder", nullptr, 0))
            stream.encoder_tag = tag->value;
        file.streams.push_back(stream);
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(context.get(), packet) >= 0) {
        const AVStream *st = context->streams[packet->stream_index];
        ProbedStream &stream = file.streams[packet->stream_index];
        stream.packets++;
        if (packet->pts != AV_NOPTS_VALUE) {
            const double start = static_cast<double>(packet->pts) * av_q2d(st->time_base);
            const double end = static_cast<double>(packet->pts + packet->duration) * av_q2d(st->time_base);
            if (std::isnan(stream.start) || start < stream.start)
                stream.start = start;
            if (std::isnan(stream.end) || end > stream.end)
                stream.end = end;
            if (packet->flags & AV_PKT_FLAG_KEY)
                stream.key_times.push_back(start);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return file;
}

// The decoded frames of the first stream of type in path, handed to visit
// one by one (the frame is only valid during the call). Returns the number
// of frames, or -1 when the file or its decoder cannot be opened.
template <typename Visit>
int decode_media(const std::string &path, AVMediaType type, Visit visit)
{
    std::string error;
    InputContext context = open_media(path, &error);
    if (!context)
        return -1;
    const int index = av_find_best_stream(context.get(), type, -1, -1, nullptr, 0);
    if (index < 0)
        return -1;
    const AVStream *st = context->streams[index];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext *decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, st->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return -1;
    }
    decoder->pkt_timebase = st->time_base;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int frames = 0;
    auto receive = [&]() {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            visit(frame, st->time_base);
            frames++;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(context.get(), packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return frames;
}

// Sign changes per channel of the decoded audio of path: a tone of twice
// the frequency changes sign twice as often.
inline std::vector<int> zero_crossings(const std::string &path)
{
    std::vector<int> crossings;
    std::vector<double> previous;
    decode_media(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame *frame, AVRational) {
        const int channels = frame->ch_layout.nb_channels;
        crossings.resize(channels);
        previous.resize(channels);
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format);
        for (int c = 0; c < channels; c++) {
            for (int i = 0; i < frame->nb_samples; i++) {
                const int plane = planar ? c : 0;
                const int at = planar ? i : i * channels + c;
                double value = 0;
                switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_S16:
                    value = reinterpret_cast<const int16_t *>(frame->extended_data[plane])[at];
                    break;
                case AV_SAMPLE_FMT_S32:
                    value = reinterpret_cast<const int32_t *>(frame->extended_data[plane])[at];
                    break;
                case AV_SAMPLE_FMT_FLT:
                    value = reinterpret_cast<const float *>(frame->extended_data[plane])[at];
                    break;
                case AV_SAMPLE_FMT_DBL:
                    value = reinterpret_cast<const double *>(frame->extended_data[plane])[at];
                    break;
                default:
                    break;
                }
                if ((value > 0 && previous[c] < 0) || (value < 0 && previous[c] > 0))
                    crossings[c]++;
                if (value != 0)
                    previous[c] = value;
            }
        }
    });
    return crossings;
}
