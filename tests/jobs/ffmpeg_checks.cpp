/*
 * Checks, with the linked FFmpeg libraries, whether the codecs and container named by conversion
 * settings really open and write. check_encoders_and_header picks the muxer from the container's
 * extension, opens the video encoder and then the audio encoder when the settings name them, and
 * writes a header and trailer into a memory buffer with one stream per opened encoder. Each step
 * returns "" on success or a message naming the step, often with FFmpeg's error text, and the
 * first message ends the chain. The codec and output contexts live in unique_ptrs with custom
 * deleters, so every early return frees them.
 */
#include "ffmpeg_checks.h"

#include <memory>

namespace {

// What the engine uses when the settings keep the source's size or rate.
constexpr int stand_in_width = 640;
constexpr int stand_in_height = 480;
constexpr AVRational stand_in_frame_rate = {25, 1};

struct CodecContextFree {
    // avcodec_free_context takes a pointer to the pointer, so the deleter frees through its own
    // by-value copy.
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;

// Frees the muxer context together with its in-memory output.
struct OutputContextFree {
    void operator()(AVFormatContext *context) const
    {
        // pb is only set by avio_open_dyn_buf in write_header_and_trailer, so a return before that
        // point leaves it null and only the context is freed.
        if (context->pb) {
            uint8_t *bytes = nullptr;
            // The dynamic buffer hands back its bytes on close, and they must be freed separately.
            avio_close_dyn_buf(context->pb, &bytes);
            av_free(bytes);
        }
        avformat_free_context(context);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextFree>;

// For example, failure("stream parameters", error) gives "stream parameters: " followed by
// FFmpeg's text for error.
std::string failure(const std::string &what, int error)
{
    return what + ": " + ffmpeg_error_text(error);
}

// Prefers yuv420p when the encoder lists it or lists nothing; otherwise takes the first listed
// format, so a list without yuv420p that starts with rgb24 gives rgb24.
AVPixelFormat engine_pixel_format(const AVCodec *encoder)
{
    if (!encoder->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    // The list ends at AV_PIX_FMT_NONE.
    for (const AVPixelFormat *format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_YUV420P)
            return AV_PIX_FMT_YUV420P;
    }
    return encoder->pix_fmts[0];
}

// Must run before avcodec_open2: muxers that store codec setup in their header need the encoder to
// put it in extradata instead of in the stream.
void request_global_header(AVCodecContext *encoder, const AVOutputFormat *muxer)
{
    if (muxer->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// Returns "" once the codec is open; on a failure after the allocation, encoder still holds the
// context, and the caller's unique_ptr frees it.
std::string open_video_encoder(const ConversionSettings &settings, const AVOutputFormat *muxer,
                               CodecContext &encoder)
{
    const AVCodec *codec = engine_encoder(settings.video_codec);
    if (!codec)
        return std::string("no encoder for ") + settings.video_codec;
    encoder.reset(avcodec_alloc_context3(codec));

    AVRational rate = stand_in_frame_rate;
    // An empty rate keeps 25/1; otherwise a text such as "30000/1001" gives that rate and a time
    // base of 1001/30000.
    if (settings.frame_rate[0] != '\0' && av_parse_video_rate(&rate, settings.frame_rate) < 0)
        return std::string("frame rate not understood: ") + settings.frame_rate;
    encoder->width = settings.width != 0 ? settings.width : stand_in_width;
    encoder->height = settings.width != 0 ? settings.height : stand_in_height;
    encoder->framerate = rate;
    // With the inverse of the rate as time base, each frame advances the time stamp by one.
    encoder->time_base = av_inv_q(rate);
    encoder->pix_fmt = engine_pixel_format(codec);
    encoder->bit_rate = settings.video_bitrate;
    // Lets encoders that FFmpeg marks experimental open too.
    encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    request_global_header(encoder.get(), muxer);

    int error = avcodec_open2(encoder.get(), codec, nullptr);
    return error < 0 ? failure(std::string(codec->name) + " does not open", error) : "";
}

// av_popcount64 turns the mask into a channel count, so a mask of 3 gives two channels and
// FFmpeg's default two-channel layout.
std::string open_audio_encoder(const ConversionSettings &settings, const AVOutputFormat *muxer,
                               CodecContext &encoder)
{
    const AVCodec *codec = engine_encoder(settings.audio_codec);
    if (!codec)
        return std::string("no encoder for ") + settings.audio_codec;
    encoder.reset(avcodec_alloc_context3(codec));

    // The engine gives the encoder FFmpeg's default layout for the mask's channel count.
    av_channel_layout_default(&encoder->ch_layout, av_popcount64(settings.channel_layout));
    encoder->sample_rate = settings.sample_rate;
    // Takes the encoder's first listed sample format, or S16 when it lists none.
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Time stamps count samples: at 44100 Hz one unit is 1/44100 s.
    encoder->time_base = {1, settings.sample_rate};
    encoder->bit_rate = settings.audio_bitrate;
    encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    request_global_header(encoder.get(), muxer);

    int error = avcodec_open2(encoder.get(), codec, nullptr);
    return error < 0 ? failure(std::string(codec->name) + " does not open", error) : "";
}

std::string add_stream(AVFormatContext *output, const AVCodecContext *encoder)
{
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream)
        return "no memory for a stream";
    int error = avcodec_parameters_from_context(stream->codecpar, encoder);
    // The stream's time base is only a request; avformat_write_header may replace it.
    stream->time_base = encoder->time_base;
    return error < 0 ? failure("stream parameters", error) : "";
}

std::string write_header_and_trailer(const AVOutputFormat *muxer, const std::string &container_name,
                                     const CodecContext &video, const CodecContext &audio)
{
    AVFormatContext *raw = nullptr;
    std::string file_name = "out." + container_name;
    // The muxer is already chosen, so the file name only names the context; nothing is written to
    // disk.
    int error = avformat_alloc_output_context2(&raw, muxer, nullptr, file_name.c_str());
    if (error < 0)
        return failure("no output context", error);
    OutputContext output(raw);
    output->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;

    // Video goes first, so it is stream 0 whenever the settings name a video codec; a null context
    // is an encoder the settings did not ask for.
    for (const CodecContext *encoder : {&video, &audio}) {
        if (!*encoder)
            continue;
        std::string problem = add_stream(output.get(), encoder->get());
        if (!problem.empty())
            return problem;
    }
    // The buffer has to exist before the header, which the muxer writes into it.
    if ((error = avio_open_dyn_buf(&output->pb)) < 0)
        return failure("no memory output", error);
    if ((error = avformat_write_header(output.get(), nullptr)) < 0)
        return failure(std::string(muxer->name) + " refuses the header", error);
    // The trailer follows the header with no packets, so the check also covers finishing an empty
    // file.
    if ((error = av_write_trailer(output.get())) < 0)
        return failure(std::string(muxer->name) + " refuses the trailer", error);
    return "";
}

}  // namespace

const AVCodec *engine_encoder(const char *name)
{
    // A codec name with no encoder of the same name, such as "h264", falls through to the
    // descriptor and then to the encoder FFmpeg has for that codec id.
    if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
        return codec;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name);
    return descriptor ? avcodec_find_encoder(descriptor->id) : nullptr;
}

const AVOutputFormat *muxer_for_container(const std::string &container_name)
{
    // av_guess_format matches the extension, so "mkv" is looked up as "out.mkv".
    std::string file_name = "out." + container_name;
    return av_guess_format(nullptr, file_name.c_str(), nullptr);
}

bool muxer_refuses(const AVOutputFormat *muxer, AVCodecID codec)
{
    return avformat_query_codec(muxer, codec, FF_COMPLIANCE_EXPERIMENTAL) == 0;
}

std::string check_encoders_and_header(const ConversionSettings &settings, const std::string &container_name)
{
    // The muxer comes first because both encoders need its flags before they open.
    const AVOutputFormat *muxer = muxer_for_container(container_name);
    if (!muxer)
        return "no muxer for ." + container_name;

    CodecContext video, audio;
    std::string problem;
    // An empty codec name means the settings want no stream of that kind; audio is only tried when
    // video raised no problem.
    if (settings.video_codec[0] != '\0')
        problem = open_video_encoder(settings, muxer, video);
    if (problem.empty() && settings.audio_codec[0] != '\0')
        problem = open_audio_encoder(settings, muxer, audio);
    if (problem.empty())
        problem = write_header_and_trailer(muxer, container_name, video, audio);
    return problem;
}
