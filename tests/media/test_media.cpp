/*
 * Generates synthetic test clips from ClipRecipe descriptions and caches them in the media folder
 * under names that carry a fingerprint of the recipe. write_clip opens one Track per stream, each
 * owning an encoder, a frame and, for video in formats other than yuv420p, a conversion filter
 * graph. Video frames are a drawn moving pattern and audio frames are sine waves. Each turn, the
 * track with the earliest next_pts gets its next frame encoded, and a track is flushed once it
 * reaches end_pts. Files are written under a temporary name and renamed when complete;
 * write_garbage_file uses the same path for a plain text file.
 */
#include "test_media.h"
#include "muxer_guard.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "ffmpeg_headers.h"

namespace fs = std::filesystem;

namespace {

// Bumped whenever the bytes a recipe makes change, so that a build folder's
// clips from an older generator are made again rather than reused.
constexpr int generator_version = 1;

// Every failure ends here as a std::runtime_error with this prefix.
[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error("test media: " + what);
}

// Throws with what and FFmpeg's text when error is negative.
void check(int error, const std::string &what)
{
    if (error < 0)
        fail(what + ": " + ffmpeg_error_text(error));
}

// An AVDictionary filled from options, freed on scope exit. Whatever FFmpeg
// leaves in it after an open is an option nobody took.
struct Options {
    AVDictionary *dictionary = nullptr;

    // Entries are copied in key order; a failing av_dict_set throws from the constructor.
    explicit Options(const std::map<std::string, std::string> &options)
    {
        for (const auto &[key, value] : options)
            check(av_dict_set(&dictionary, key.c_str(), value.c_str(), 0), "option " + key);
    }
    ~Options() { av_dict_free(&dictionary); }
    Options(const Options &) = delete;
    Options &operator=(const Options &) = delete;

    // With an empty key and AV_DICT_IGNORE_SUFFIX, av_dict_get returns the first remaining entry
    // of any name. A single untaken option therefore fails the call, and the message names that
    // option.
    void require_all_used(const std::string &user) const
    {
        if (const AVDictionaryEntry *left = av_dict_get(dictionary, "", nullptr, AV_DICT_IGNORE_SUFFIX))
            fail(user + " takes no option " + left->key);
    }
};

// One stream being written, with everything it owns.
struct Track {
    const VideoRecipe *video = nullptr;  // exactly one of video and audio is set
    const AudioRecipe *audio = nullptr;
    AVStream *stream = nullptr;  // owned by the format context
    AVCodecContext *codec = nullptr;
    AVFrame *frame = nullptr;  // drawn or filled: yuv420p for video
    // Video only, when the encoder wants another pixel format than yuv420p.
    AVFilterGraph *graph = nullptr;
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    AVFrame *converted = nullptr;
    // Samples per frame sent to the audio encoder.
    int audio_frame_size = 0;
    bool short_last_frame = false;  // the audio encoder takes a shorter last frame
    int64_t next_pts = 0;  // in the codec's time base
    int64_t end_pts = 0;   // the pts of the first frame not generated
    // Set once the encoder has been sent its null frame; write_clip skips flushed tracks and stops
    // when every track is flushed.
    bool flushed = false;

    Track() = default;
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;
    // The stream is not freed here; the format context owns it.
    ~Track()
    {
        av_frame_free(&converted);
        avfilter_graph_free(&graph);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }

    // Relies on exactly one of video and audio being set.
    std::string encoder_name() const { return video ? video->encoder : audio->encoder; }
};

// Merges the lambdas into one visitor for std::visit. C++20 aggregate deduction lets
// Overloaded{...} be written without a deduction guide.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Key order, so equal maps always print the same.
void describe_options(std::ostringstream &out, const std::map<std::string, std::string> &options)
{
    out << '{';
    for (const auto &[key, value] : options)
        out << key << '=' << value << ';';
    out << '}';
}

// Every field of the recipe, so that any change to it names another file.
std::string describe(const ClipRecipe &recipe)
{
    std::ostringstream out;
    // Seventeen significant digits tell every double duration apart.
    out.precision(17);
    out << generator_version << '|' << recipe.file_name << '|' << recipe.format << '|'
        << recipe.duration << '|';
    // Each stream is tagged "video:" or "audio:" and closed by '|', so the order and kind of
    // streams both change the text.
    for (const StreamRecipe &stream : recipe.streams) {
        std::visit(Overloaded{
                       [&](const VideoRecipe &v) {
                           out << "video:" << v.encoder << ',' << v.width << ',' << v.height
                               << ',' << v.frame_rate_num << '/' << v.frame_rate_den << ','
                               << v.pixel_format << ',' << v.keyframe_interval << ','
                               << v.bit_rate;
                           describe_options(out, v.options);
                       },
                       [&](const AudioRecipe &a) {
                           out << "audio:" << a.encoder << ',' << a.sample_rate << ','
                               << a.channels << ',' << a.sample_format << ',' << a.frequency
                               << ',' << a.bit_rate;
                           describe_options(out, a.options);
                       },
                   },
                   stream);
        out << '|';
    }
    describe_options(out, recipe.metadata);
    describe_options(out, recipe.format_options);
    return out.str();
}

// 32 bits of FNV-1a over the description, as 8 hex digits.
std::string fingerprint(const ClipRecipe &recipe)
{
    // The 64-bit hash is folded to 32 bits by XORing in its high half before printing.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : describe(recipe)) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return text;
}

// A name in the media folder's directory for a file that becomes path by
// rename, unique across processes and threads.
std::string temporary_name(const std::string &path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Looks the encoder up by name and checks its media type, so asking for "aac" as a video encoder
// fails with a clear message.
const AVCodec *find_encoder(const std::string &name, AVMediaType type)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        fail("no encoder named \"" + name + "\"");
    if (codec->type != type)
        fail("\"" + name + "\" is not " +
             (type == AVMEDIA_TYPE_VIDEO ? "a video" : "an audio") + " encoder");
    return codec;
}

// With no name, the encoder's first listed format is used, or yuv420p when the encoder lists none.
// A named format must exist and, if the encoder has a list, appear in it.
AVPixelFormat pick_pixel_format(const AVCodec *codec, const std::string &name)
{
    if (name.empty())
        return codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    AVPixelFormat format = av_get_pix_fmt(name.c_str());
    if (format == AV_PIX_FMT_NONE)
        fail("no pixel format named \"" + name + "\"");
    if (codec->pix_fmts) {
        const AVPixelFormat *p = codec->pix_fmts;
        while (*p != AV_PIX_FMT_NONE && *p != format)
            ++p;
        if (*p == AV_PIX_FMT_NONE)
            fail(std::string(codec->name) + " takes no pixel format " + name);
    }
    return format;
}

// Same rules as pick_pixel_format, with S16 when the encoder lists no sample formats.
AVSampleFormat pick_sample_format(const AVCodec *codec, const std::string &name)
{
    if (name.empty())
        return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    AVSampleFormat format = av_get_sample_fmt(name.c_str());
    if (format == AV_SAMPLE_FMT_NONE)
        fail("no sample format named \"" + name + "\"");
    if (codec->sample_fmts) {
        const AVSampleFormat *p = codec->sample_fmts;
        while (*p != AV_SAMPLE_FMT_NONE && *p != format)
            ++p;
        if (*p == AV_SAMPLE_FMT_NONE)
            fail(std::string(codec->name) + " takes no sample format " + name);
    }
    return format;
}

// The default layout for channels when the encoder takes it, else the first
// layout of that many channels the encoder lists.
void pick_layout(const AVCodec *codec, int channels, AVChannelLayout *layout)
{
    // The encoder's layout list ends at an entry with zero channels. For 6 channels the default
    // layout is kept if the encoder lists it; otherwise the first listed 6-channel layout is
    // copied over it.
    av_channel_layout_default(layout, channels);
    if (!codec->ch_layouts)
        return;
    const AVChannelLayout *same_count = nullptr;
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
        if (av_channel_layout_compare(l, layout) == 0)
            return;
        if (!same_count && l->nb_channels == channels)
            same_count = l;
    }
    if (!same_count)
        fail(std::string(codec->name) + " takes no layout of " + std::to_string(channels) +
             " channels");
    check(av_channel_layout_copy(layout, same_count), "channel layout");
}

void open_encoder(Track &track, const AVCodec *codec, const std::map<std::string, std::string> &options,
                  const AVFormatContext *muxer)
{
    AVCodecContext *c = track.codec;
    // One thread each: the whole suite shares two cores, and output stays
    // the same from one machine to the next.
    c->thread_count = 1;
    // Containers with this flag want codec headers in extradata rather than in the stream, and the
    // encoder writes them there only if asked before opening.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Options dictionary(options);
    // avcodec_open2 removes the options it takes; any left means an option the encoder does not
    // know.
    check(avcodec_open2(c, codec, &dictionary.dictionary), std::string("opening ") + codec->name);
    dictionary.require_all_used(codec->name);
    // Copied only after opening, because extradata and some parameters exist only then.
    check(avcodec_parameters_from_context(track.stream->codecpar, c), "stream parameters");
    // A request only: the muxer may change the stream's time base at the header, which is why
    // encode rescales each packet to stream->time_base.
    track.stream->time_base = c->time_base;
}

// Builds buffer -> format -> buffersink, which lets libavfilter insert the
// scaler that turns the drawn yuv420p into the encoder's format.
void build_converter(Track &track, AVPixelFormat target)
{
    const AVCodecContext *c = track.codec;
    track.graph = avfilter_graph_alloc();
    track.converted = av_frame_alloc();
    if (!track.graph || !track.converted)
        fail("out of memory");
    // Runs single-threaded, for the same reason as the encoders.
    track.graph->nb_threads = 1;
    // The pixel format is passed as the enum's integer value. For 320x240 at 25 fps the arguments
    // read "video_size=320x240:pix_fmt=<n>:time_base=1/25:pixel_aspect=1/1".
    std::string source_args = "video_size=" + std::to_string(c->width) + "x" +
                              std::to_string(c->height) +
                              ":pix_fmt=" + std::to_string(AV_PIX_FMT_YUV420P) +
                              ":time_base=" + std::to_string(c->time_base.num) + "/" +
                              std::to_string(c->time_base.den) + ":pixel_aspect=1/1";
    std::string format_args = std::string("pix_fmts=") + av_get_pix_fmt_name(target);
    AVFilterContext *format = nullptr;
    check(avfilter_graph_create_filter(&track.source, avfilter_get_by_name("buffer"), "source",
                                       source_args.c_str(), nullptr, track.graph),
          "conversion source");
    check(avfilter_graph_create_filter(&format, avfilter_get_by_name("format"), "format",
                                       format_args.c_str(), nullptr, track.graph),
          "conversion format");
    check(avfilter_graph_create_filter(&track.sink, avfilter_get_by_name("buffersink"), "sink",
                                       nullptr, nullptr, track.graph),
          "conversion sink");
    check(avfilter_link(track.source, 0, format, 0), "linking the conversion");
    check(avfilter_link(format, 0, track.sink, 0), "linking the conversion");
    // Configuring negotiates formats between the filters, which is where the scaler gets inserted.
    check(avfilter_graph_config(track.graph, nullptr), "configuring the conversion");
}

void add_video(Track &track, const VideoRecipe &recipe, double duration, AVFormatContext *muxer)
{
    track.video = &recipe;
    const AVCodec *codec = find_encoder(recipe.encoder, AVMEDIA_TYPE_VIDEO);
    // Zero or negative sizes and rates are refused before any allocation.
    if (recipe.width <= 0 || recipe.height <= 0 || recipe.frame_rate_num <= 0 || recipe.frame_rate_den <= 0)
        fail("video size and frame rate must be positive");
    AVPixelFormat pixel_format = pick_pixel_format(codec, recipe.pixel_format);

    track.stream = avformat_new_stream(muxer, nullptr);
    track.codec = avcodec_alloc_context3(codec);
    track.frame = av_frame_alloc();
    if (!track.stream || !track.codec || !track.frame)
        fail("out of memory");
    AVCodecContext *c = track.codec;
    c->width = recipe.width;
    c->height = recipe.height;
    c->pix_fmt = pixel_format;
    c->framerate = AVRational{recipe.frame_rate_num, recipe.frame_rate_den};
    // The time base is the inverse of the frame rate, so pts counts frames: 25/1 gives 1/25.
    c->time_base = av_inv_q(c->framerate);
    c->sample_aspect_ratio = AVRational{1, 1};
    c->gop_size = recipe.keyframe_interval;
    if (recipe.bit_rate > 0)
        c->bit_rate = recipe.bit_rate;
    open_encoder(track, codec, recipe.options, muxer);
    track.stream->avg_frame_rate = c->framerate;
    track.stream->sample_aspect_ratio = c->sample_aspect_ratio;
    // Frames are always drawn in yuv420p, so conversion is needed only when the encoder wants
    // something else.
    if (pixel_format != AV_PIX_FMT_YUV420P)
        build_converter(track, pixel_format);
    // Frame count, at least 1: 0.4 s at 25/1 gives llround(10.0) = 10 frames, pts 0 to 9.
    track.end_pts = std::max<int64_t>(1, std::llround(duration * recipe.frame_rate_num / recipe.frame_rate_den));
}

void add_audio(Track &track, const AudioRecipe &recipe, double duration, AVFormatContext *muxer)
{
    track.audio = &recipe;
    const AVCodec *codec = find_encoder(recipe.encoder, AVMEDIA_TYPE_AUDIO);
    if (recipe.sample_rate <= 0 || recipe.channels <= 0)
        fail("sample rate and channel count must be positive");
    // The encoder's list of sample rates ends with 0; a rate that is not in it is refused.
    if (codec->supported_samplerates) {
        const int *rate = codec->supported_samplerates;
        while (*rate && *rate != recipe.sample_rate)
            ++rate;
        if (!*rate)
            fail(recipe.encoder + " takes no sample rate " + std::to_string(recipe.sample_rate));
    }
    AVSampleFormat sample_format = pick_sample_format(codec, recipe.sample_format);

    track.stream = avformat_new_stream(muxer, nullptr);
    track.codec = avcodec_alloc_context3(codec);
    track.frame = av_frame_alloc();
    if (!track.stream || !track.codec || !track.frame)
        fail("out of memory");
    AVCodecContext *c = track.codec;
    c->sample_rate = recipe.sample_rate;
    c->sample_fmt = sample_format;
    pick_layout(codec, recipe.channels, &c->ch_layout);
    // The time base is one sample, so pts counts samples.
    c->time_base = AVRational{1, recipe.sample_rate};
    if (recipe.bit_rate > 0)
        c->bit_rate = recipe.bit_rate;
    open_encoder(track, codec, recipe.options, muxer);

    // Encoders that take any frame size, or report none, are given 1024 samples a frame.
    bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    track.audio_frame_size = c->frame_size > 0 && !variable ? c->frame_size : 1024;
    track.short_last_frame = variable || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    // When the last frame must be full, the total is rounded up to whole frames. With 1 s at 44100
    // and 1024 a frame, 44100 becomes 44 * 1024 = 45056.
    int64_t samples = std::max<int64_t>(1, std::llround(duration * recipe.sample_rate));
    if (!track.short_last_frame)
        samples = (samples + track.audio_frame_size - 1) / track.audio_frame_size * track.audio_frame_size;
    track.end_pts = samples;
}

// Vertical bars of the classic eight colours, scrolling left by 4 pixels a
// frame, with a mid-grey square bouncing between the edges.
void draw_pattern(AVFrame *frame, int64_t index)
{
    static constexpr uint8_t bars[8][3] = {
        {235, 128, 128}, {210, 16, 146},  {170, 166, 16}, {145, 54, 34},
        {106, 202, 222}, {81, 90, 240},   {41, 240, 110}, {16, 128, 128},
    };
    const int width = frame->width;
    const int height = frame->height;
    // A quarter of the smaller side, at least 2.
    const int side = std::max(2, std::min(width, height) / 4);
    // A triangle wave: the square moves speed pixels per frame over 2*range steps and reflects at
    // the far edge. With range 100, speed 7 and index 20, step is 140, so the position is 200 -
    // 140 = 60.
    auto bounce = [index](int speed, int range) -> int {
        if (range <= 0)
            return 0;
        int64_t step = index * speed % (2 * range);
        return static_cast<int>(step < range ? step : 2 * range - step);
    };
    const int square_x = bounce(7, width - side);
    const int square_y = bounce(5, height - side);
    auto colour = [&](int x, int y, int plane) -> uint8_t {
        if (x >= square_x && x < square_x + side && y >= square_y && y < square_y + side)
            return 128;
        // The bar is found from x shifted by 4 pixels per frame. With width 320 at index 0, x = 50
        // gives 400 / 320 = 1, which is bar 1.
        int64_t bar = (x + index * 4) * 8 / width % 8;
        return bars[bar][plane];
    };
    for (int y = 0; y < height; ++y) {
        uint8_t *row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y, 0);
    }
    // The two chroma planes are half size, rounded up, and take the colour at even coordinates.
    // This matches the yuv420p frames that next_video_frame allocates.
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < (height + 1) / 2; ++y) {
            uint8_t *row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
            for (int x = 0; x < (width + 1) / 2; ++x)
                row[x] = colour(2 * x, 2 * y, plane);
        }
    }
}

// Writes value, in [-1, 1], as one sample of the packed format.
void store_sample(AVSampleFormat packed, double value, uint8_t *to)
{
    auto put = [to](auto sample) { std::memcpy(to, &sample, sizeof sample); };
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit samples are centred on 128.
        put(static_cast<uint8_t>(std::lrint(value * 127.0 + 128.0)));
        break;
    case AV_SAMPLE_FMT_S16:
        put(static_cast<int16_t>(std::lrint(value * 32767.0)));
        break;
    case AV_SAMPLE_FMT_S32:
        put(static_cast<int32_t>(std::llrint(value * 2147483647.0)));
        break;
    case AV_SAMPLE_FMT_S64:
        // A 32-bit value scaled up by 2^32 covers the 64-bit range without overflowing the
        // double-to-integer conversion.
        put(static_cast<int64_t>(std::llrint(value * 2147483647.0)) * (int64_t{1} << 32));
        break;
    case AV_SAMPLE_FMT_FLT:
        put(static_cast<float>(value));
        break;
    case AV_SAMPLE_FMT_DBL:
        put(value);
        break;
    default:
        fail(std::string("cannot fill samples of format ") + av_get_sample_fmt_name(packed));
    }
}

AVFrame *next_video_frame(Track &track)
{
    AVFrame *frame = track.frame;
    // Releases the previous buffer; av_frame_get_buffer then gives a fresh one, so the encoder's
    // reference to the last frame is left alone.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = track.codec->width;
    frame->height = track.codec->height;
    frame->sample_aspect_ratio = track.codec->sample_aspect_ratio;
    check(av_frame_get_buffer(frame, 0), "video frame");
    // The frame number drives the pattern's motion.
    draw_pattern(frame, track.next_pts);
    frame->pts = track.next_pts++;
    if (!track.graph)
        return frame;
    // With KEEP_REF, the buffer source takes a new reference instead of taking over the frame's.
    check(av_buffersrc_add_frame_flags(track.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF),
          "converting a frame");
    av_frame_unref(track.converted);
    // The format chain gives one frame out for each frame in; if no frame comes out, the negative
    // result fails through check.
    check(av_buffersink_get_frame(track.sink, track.converted), "converting a frame");
    return track.converted;
}

AVFrame *next_audio_frame(Track &track)
{
    const AVCodecContext *c = track.codec;
    AVFrame *frame = track.frame;
    av_frame_unref(frame);
    int64_t samples = track.audio_frame_size;
    // A shorter last frame covers just the remainder. With end_pts 44100, next_pts 44032 and
    // 1024-sample frames, the last frame has 68 samples.
    if (track.short_last_frame)
        samples = std::min(samples, track.end_pts - track.next_pts);
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    frame->nb_samples = static_cast<int>(samples);
    check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "audio frame layout");
    check(av_frame_get_buffer(frame, 0), "audio frame");

    const AVSampleFormat format = c->sample_fmt;
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int bytes = av_get_bytes_per_sample(format);
    const int channels = c->ch_layout.nb_channels;
    for (int i = 0; i < frame->nb_samples; ++i) {
        // From the absolute sample number, so that no phase error builds up.
        double t = static_cast<double>(track.next_pts + i) / c->sample_rate;
        for (int ch = 0; ch < channels; ++ch) {
            // Amplitude 0.5; channel ch sounds at (ch + 1) times the frequency, so the channels
            // differ.
            double value = 0.5 * std::sin(2 * std::numbers::pi * track.audio->frequency * (ch + 1) * t);
            // Planar formats keep one buffer per channel; packed formats interleave the channels
            // in buffer 0.
            uint8_t *to = planar ? frame->extended_data[ch] + static_cast<ptrdiff_t>(i) * bytes
                                 : frame->extended_data[0] +
                                       (static_cast<ptrdiff_t>(i) * channels + ch) * bytes;
            store_sample(packed, value, to);
        }
    }
    frame->pts = track.next_pts;
    track.next_pts += samples;
    return frame;
}

// Sends frame (null: the end) to the track's encoder and writes every packet
// it gives back.
void encode(Track &track, AVFrame *frame, AVFormatContext *muxer, AVPacket *packet)
{
    const std::string what = "encoding with " + track.encoder_name();
    check(avcodec_send_frame(track.codec, frame), what);
    for (;;) {
        int error = avcodec_receive_packet(track.codec, packet);
        // EAGAIN means the encoder needs more input; EOF means it is fully drained after the null
        // frame.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return;
        check(error, what);
        // Rescaled from the codec's time base to the stream's, which the muxer may have changed at
        // the header.
        av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        check(av_interleaved_write_frame(muxer, packet), "writing a packet");
    }
}

void write_clip(const ClipRecipe &recipe, const std::string &path, const std::string &temporary)
{
    if (recipe.streams.empty())
        fail(recipe.file_name + " has no stream");
    // Written as a negation so that NaN is refused along with zero and negative durations.
    if (!(recipe.duration > 0))
        fail(recipe.file_name + " needs a positive duration");

    Muxer muxer;
    check(avformat_alloc_output_context2(&muxer.context, nullptr,
                                         recipe.format.empty() ? nullptr : recipe.format.c_str(),
                                         path.c_str()),
          "no container for " + recipe.file_name);
    AVFormatContext *context = muxer.context;
    // The muxer writes, and may reopen, the temporary file; the final name
    // served only to pick the container.
    av_freep(&context->url);
    context->url = av_strdup(temporary.c_str());
    if (!context->url)
        fail("out of memory");

    // Tracks are not copyable, and their addresses must stay fixed, so the vector holds pointers
    // to them.
    std::vector<std::unique_ptr<Track>> tracks;
    for (const StreamRecipe &stream : recipe.streams) {
        tracks.push_back(std::make_unique<Track>());
        Track &track = *tracks.back();
        if (const VideoRecipe *video = std::get_if<VideoRecipe>(&stream))
            add_video(track, *video, recipe.duration, context);
        else
            add_audio(track, std::get<AudioRecipe>(stream), recipe.duration, context);
    }
    for (const auto &[key, value] : recipe.metadata)
        check(av_dict_set(&context->metadata, key.c_str(), value.c_str(), 0), "metadata " + key);

    if (!(context->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&context->pb, temporary.c_str(), AVIO_FLAG_WRITE), "creating " + temporary);
    // Untaken format options fail, as with encoder options.
    Options format_options(recipe.format_options);
    check(avformat_write_header(context, &format_options.dictionary), "writing the header");
    format_options.require_all_used(context->oformat->name);

    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(),
                                                           [](AVPacket *p) { av_packet_free(&p); });
    if (!packet)
        fail("out of memory");
    // Frames go to the encoders in time order across the tracks, as a real
    // recorder would produce them.
    for (;;) {
        Track *next = nullptr;
        for (auto &track : tracks) {
            if (track->flushed)
                continue;
            // av_compare_ts compares across time bases. Video at pts 2 in 1/25 (80 ms) against
            // audio at 3072 in 1/44100 (about 70 ms) picks the audio. Ties keep the earlier track,
            // because the comparison is strict.
            if (!next || av_compare_ts(track->next_pts, track->codec->time_base, next->next_pts,
                                       next->codec->time_base) < 0)
                next = track.get();
        }
        if (!next)
            break;
        // A track that has reached end_pts is sent the null frame once, drains its packets and is
        // marked flushed.
        if (next->next_pts >= next->end_pts) {
            encode(*next, nullptr, context, packet.get());
            next->flushed = true;
        } else {
            AVFrame *frame = next->video ? next_video_frame(*next) : next_audio_frame(*next);
            encode(*next, frame, context, packet.get());
        }
    }
    // The trailer is written after every track has drained.
    check(av_write_trailer(context), "writing the trailer");
    if (!(context->oformat->flags & AVFMT_NOFILE))
        check(avio_closep(&context->pb), "closing " + temporary);
}

// Writes the file with write, under a temporary name renamed to path once
// complete; the temporary file goes on failure.
template <class Write> void write_atomically(const std::string &path, Write write)
{
    const std::string temporary = temporary_name(path);
    try {
        // write receives only the temporary name; the final name appears only after a complete
        // write.
        write(temporary);
        fs::rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

std::string media_dir()
{
    // Creates the folder on every call, which does nothing when it already exists.
    fs::create_directories(QUORVANE_TEST_MEDIA_DIR);
    return QUORVANE_TEST_MEDIA_DIR;
}

std::string make_clip(const ClipRecipe &recipe)
{
    const fs::path name(recipe.file_name);
    if (recipe.file_name.empty() || name.has_parent_path() || !name.has_stem())
        fail("\"" + recipe.file_name + "\" is no plain file name");
    // The final path serves only to name the file and choose its container; write_clip writes to
    // temporary.
    const std::string path = (fs::path(media_dir()) /
                              (name.stem().string() + "-" + fingerprint(recipe) + name.extension().string()))
                                 .string();
    // An existing file with this fingerprint came from an identical recipe, so it is reused.
    if (fs::exists(path))
        return path;
    write_atomically(path, [&](const std::string &temporary) { write_clip(recipe, path, temporary); });
    return path;
}

// The file carries no fingerprint, so an existing file of that name is returned as it is.
std::string write_garbage_file(const std::string &file_name)
{
    const fs::path name(file_name);
    if (file_name.empty() || name.has_parent_path())
        fail("\"" + file_name + "\" is no plain file name");
    const std::string path = (fs::path(media_dir()) / name).string();
    if (fs::exists(path))
        return path;
    write_atomically(path, [](const std::string &temporary) {
        std::ofstream out(temporary, std::ios::binary);
        for (int line = 0; line < 100; ++line)
            out << "Line " << line << " of a Quorvane test file: these are words, not media.\n";
        // Closing first flushes buffered text, so a failed write shows in the stream state before
        // the rename.
        out.close();
        if (!out)
            fail("cannot write " + temporary);
    });
    return path;
}
