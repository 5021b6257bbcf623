// Filter graphs: creation, binding to input streams, configuration with the
// source and sink chains around the user's description, and the feeding of
// frames and end of stream into their inputs.
#include "engine/ffmpeg_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ffmpeg.h"
#include "engine/ffmpeg_hw.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// Keeps the first limit - 1 characters, as a fixed text of limit bytes would.
void limit_text(std::string &text, size_t limit)
{
    // With limit 256 a 300-character text becomes its first 255 characters, and a 255-character
    // text stays as it is.
    if (text.size() > limit - 1)
        text.resize(limit - 1);
}

// The format attribute lets the compiler check each call's arguments against its printf-style
// format string.
std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 256-byte stack buffer first; vsnprintf returns the full length the result needs,
// so a result that did not fit is formatted a second time straight into a string of that exact
// length.
std::string format_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[256];
    va_list again;
    // The first vsnprintf consumes args, so the second pass needs this untouched copy.
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    if (length < static_cast<int>(sizeof buffer)) {
        text = buffer;
    } else {
        // For a 300-character result, length is 300, which is not below 256, so the string is
        // sized to 300 and formatted again.
        text.resize(static_cast<size_t>(length));
        // Size plus one lets vsnprintf write its terminating null into the slot the string keeps
        // after its last character.
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// Dictionary entries as key=value pairs with separator between them.
std::string dictionary_text(const AVDictionary *options, const char *separator)
{
    // For {a=1, b=2} and ":" this gives "a=1:b=2"; an empty or null dictionary gives an empty
    // string.
    std::string text;
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // makes each call return the one after it.
    while ((entry = av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!text.empty())
            text += separator;
        text += entry->key;
        text += '=';
        text += entry->value;
    }
    return text;
}

// A stream that is being decoded reports its decoder's type; otherwise the container's codec
// parameters decide.
AVMediaType decoder_type(const InputStream *stream)
{
    return stream->decoder_context ? stream->decoder_context->codec_type
                                   : stream->stream->codecpar->codec_type;
}

// A frame queue with room for 8 frame references; memory running out ends
// the run.
AVFifo *new_frame_queue()
{
    // With flags 0 the queue does not grow by itself; queue_frame enlarges it when it is full.
    AVFifo *queue = av_fifo_alloc2(8, sizeof(AVFrame *), 0);
    if (!queue)
        exit_engine(1);
    return queue;
}

// One input stream may feed several filter inputs, one per graph that takes it, so each new input
// goes into the stream's growing list.
void add_filter_input(InputStream *stream, InputFilter *input)
{
    stream->filter_inputs =
        grow_array(stream->filter_inputs, &stream->filter_input_count, stream->filter_input_count + 1);
    stream->filter_inputs[stream->filter_input_count - 1] = input;
}

// Forgets every filter of graph and frees the FFmpeg graph.
void release_configuration(FilterGraph *graph)
{
    // The filter contexts belong to the FFmpeg graph, so the records' pointers are cleared before
    // it is freed, which also sets graph->graph to null.
    for (int i = 0; i < graph->output_count; i++)
        graph->outputs[i]->filter = nullptr;
    for (int i = 0; i < graph->input_count; i++)
        graph->inputs[i]->filter = nullptr;
    avfilter_graph_free(&graph->graph);
}

// ---------------------------------------------------------------------------
// Complex graph inputs

// The input stream an open input of a -filter_complex description takes.
// Every failure ends the run.
InputStream *stream_for_complex_input(const FilterGraph *graph, const AVFilterInOut *in)
{
    // The pad's media type decides both the allowed kinds of stream and which source chain is
    // built later.
    const AVMediaType type = avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx);
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        fatal_error("Only video and audio filters supported currently.\n");

    // An unlabeled pad takes the first enabled input stream whose decoded type matches and that
    // nothing has claimed yet; bind_complex_input clears no_output_yet, so a second unlabeled pad
    // takes the next such stream.
    if (!in->name) {
        for (int i = 0; i < input_stream_count; i++) {
            InputStream *stream = input_streams[i];
            if (stream->user_set_discard == AVDISCARD_ALL)
                continue;
            if (decoder_type(stream) == type && stream->no_output_yet)
                return stream;
        }
        fatal_error("Cannot find a matching stream for unlabeled input pad %d on filter %s\n", in->pad_idx,
                    in->filter_ctx->name);
    }

    char *rest = nullptr;
    // For a label such as "1:a", strtol reads file index 1 and leaves rest at ":a"; base 0 also
    // accepts hexadecimal and octal prefixes.
    const long file_index = strtol(in->name, &rest, 0);
    if (file_index < 0 || file_index >= input_file_count)
        fatal_error("Invalid file index %d in filtergraph description %s.\n", static_cast<int>(file_index),
                    graph->description);
    const InputFile *file = input_files[file_index];
    // The colon after the file index is skipped, so "1:a" gives the specifier "a"; a bare "1"
    // gives an empty specifier.
    const char *specifier = *rest == ':' ? rest + 1 : rest;
    InputStream *found = nullptr;
    // The search stops at the first stream of the file that matches, in stream order.
    for (int i = 0; i < file->stream_count && !found; i++) {
        InputStream *stream = input_streams[file->stream_base + i];
        const AVMediaType stream_type = stream->stream->codecpar->codec_type;
        // A subtitle stream may feed a video input through its canvas.
        if (stream_type != type && !(stream_type == AVMEDIA_TYPE_SUBTITLE && type == AVMEDIA_TYPE_VIDEO))
            continue;
        if (match_stream_spec(file->context, stream->stream, specifier) == 1)
            found = stream;
    }
    if (!found)
        fatal_error("Stream specifier '%s' in filtergraph description %s matches no streams.\n", specifier,
                    graph->description);
    // A disabled stream that matches is an error rather than being skipped in favour of a later
    // match.
    if (found->user_set_discard == AVDISCARD_ALL)
        fatal_error("Stream specifier '%s' in filtergraph description %s matches a disabled input stream.\n",
                    specifier, graph->description);
    return found;
}

// Claims the stream for this graph: it is marked used for unlabeled pads, decoded for filtering,
// and no longer discarded by the demuxer.
void bind_complex_input(FilterGraph *graph, AVFilterInOut *in)
{
    InputStream *stream = stream_for_complex_input(graph, in);
    stream->no_output_yet = 0;
    stream->decode_demand |= DECODE_FOR_FILTER;
    stream->stream->discard = AVDISCARD_NONE;

    InputFilter *input = append_record(&graph->inputs, &graph->input_count);
    input->source_stream = stream;
    input->owner = graph;
    // Format -1 means the input's parameters are unknown until its first frame or end of stream
    // supplies them.
    input->format = -1;
    input->media_type = stream->stream->codecpar->codec_type;
    input->name = describe_link(in->filter_ctx, in->pad_idx, false);
    input->frame_queue = new_frame_queue();
    add_filter_input(stream, input);
}

// ---------------------------------------------------------------------------
// Chains

// Creates a filter of kind name in the graph of *last, links it after
// (*last, *pad) and makes it the end of the chain.
int insert_filter(AVFilterContext **last, int *pad, const char *kind, const char *instance,
                  const char *arguments)
{
    // The new filter joins the graph that owns *last; *last and *pad move to it only when both
    // creation and linking succeed.
    AVFilterContext *filter = nullptr;
    int ret = avfilter_graph_create_filter(&filter, avfilter_get_by_name(kind), instance, arguments, nullptr,
                                           (*last)->graph);
    if (ret < 0)
        return ret;
    ret = avfilter_link(*last, static_cast<unsigned>(*pad), filter, 0);
    if (ret < 0)
        return ret;
    *last = filter;
    *pad = 0;
    return 0;
}

// Appends a trim (video) or atrim (audio) that keeps duration microseconds
// (INT64_MAX: all) from start (AV_NOPTS_VALUE: the first frame).
int insert_trim(int64_t start, int64_t duration, AVFilterContext **last, int *pad, const char *instance)
{
    // When neither a start nor a duration is set, no filter is added and the chain is left as it
    // is.
    if (duration == INT64_MAX && start == AV_NOPTS_VALUE)
        return 0;
    // The media type of the chain's current end picks trim or atrim.
    const AVMediaType type = avfilter_pad_get_type((*last)->output_pads, *pad);
    const char *kind = type == AVMEDIA_TYPE_VIDEO ? "trim" : "atrim";
    const AVFilter *trim = avfilter_get_by_name(kind);
    if (!trim) {
        av_log(nullptr, AV_LOG_ERROR, "%s filter not present, cannot limit recording time.\n", kind);
        return AVERROR_FILTER_NOT_FOUND;
    }
    // The filter is allocated rather than created, so its integer options can be set before
    // avfilter_init_str initialises it.
    AVFilterContext *filter = avfilter_graph_alloc_filter((*last)->graph, trim, instance);
    if (!filter)
        return AVERROR(ENOMEM);
    int ret = 0;
    if (duration != INT64_MAX)
        ret = av_opt_set_int(filter, "durationi", duration, AV_OPT_SEARCH_CHILDREN);
    if (ret >= 0 && start != AV_NOPTS_VALUE)
        ret = av_opt_set_int(filter, "starti", start, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) {
        av_log(filter, AV_LOG_ERROR, "Error configuring the %s filter", kind);
        return ret;
    }
    ret = avfilter_init_str(filter, nullptr);
    if (ret < 0)
        return ret;
    ret = avfilter_link(*last, static_cast<unsigned>(*pad), filter, 0);
    if (ret < 0)
        return ret;
    *last = filter;
    *pad = 0;
    return 0;
}

// Where the input trim starts, in microseconds, or AV_NOPTS_VALUE.
int64_t input_trim_start(const InputFile *file)
{
    // Only an input with a start time and accurate seeking gets a start trim; without copied
    // timestamps it starts at 0.
    if (file->start_time == AV_NOPTS_VALUE || !file->accurate_seek)
        return AV_NOPTS_VALUE;
    if (!copy_timestamps)
        return 0;
    int64_t start = file->start_time;
    // With copied timestamps and without start-at-zero, the container's own start is added: a
    // start of 5,000,000 with a container start of 1,400,000 trims from 6,400,000.
    if (!start_at_zero && file->context->start_time != AV_NOPTS_VALUE)
        start += file->context->start_time;
    return start;
}

// Builds the chain buffer, then rotation, then deinterlacing, then trim, and links its end to the
// user's pad; the buffer's arguments come from the parameters the input recorded.
int configure_video_source(FilterGraph *graph, InputFilter *input, AVFilterInOut *in)
{
    InputStream *stream = input->source_stream;
    const InputFile *file = input_files[stream->file_index];
    if (decoder_type(stream) == AVMEDIA_TYPE_AUDIO) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot connect video filter to audio input\n");
        return AVERROR(EINVAL);
    }
    // A forced rate of 25/1 gives the buffer a time base of 1/25; otherwise the stream's own time
    // base is used.
    const AVRational time_base =
        stream->forced_frame_rate.num ? av_inv_q(stream->forced_frame_rate) : stream->stream->time_base;
    AVRational frame_rate = stream->forced_frame_rate;
    if (!frame_rate.num)
        frame_rate = av_guess_frame_rate(file->context, stream->stream, nullptr);

    int ret;
    // A subtitle stream must have its canvas prepared before the arguments are built, because
    // prepare_canvas sets the input's width, height and format.
    if (stream->stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        ret = prepare_canvas(stream, input);
        if (ret < 0)
            return ret;
    }

    AVRational aspect = input->sample_aspect_ratio;
    // A zero denominator is replaced by 0/1 so that the buffer's argument is well formed.
    if (!aspect.den)
        aspect = AVRational{0, 1};
    std::string arguments =
        format_text("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", input->width,
                    input->height, input->format, time_base.num, time_base.den, aspect.num, aspect.den);
    // The frame rate is passed only when both of its parts are non-zero.
    if (frame_rate.num && frame_rate.den)
        arguments += format_text(":frame_rate=%d/%d", frame_rate.num, frame_rate.den);
    const std::string name =
        format_text("graph %d input from stream %d:%d", graph->index, stream->file_index, stream->stream->index);
    ret = avfilter_graph_create_filter(&input->filter, avfilter_get_by_name("buffer"), name.c_str(),
                                       arguments.c_str(), nullptr, graph->graph);
    if (ret < 0)
        return ret;
    AVBufferSrcParameters *parameters = av_buffersrc_parameters_alloc();
    if (!parameters)
        return AVERROR(ENOMEM);
    // The reference is null when the input's frames are not hardware frames.
    parameters->hw_frames_ctx = input->hw_frames;  // the source takes its own reference
    ret = av_buffersrc_parameters_set(input->filter, parameters);
    av_free(parameters);
    if (ret < 0)
        return ret;

    AVFilterContext *last = input->filter;
    int pad = 0;
    if (stream->autorotate) {
        const double angle = display_rotation(stream->stream);
        // Each angle is matched within one degree: 90 turns clockwise, 180 flips both ways, 270
        // turns counter-clockwise, and any other angle above one degree is handed to rotate.
        if (fabs(angle - 90) < 1.0) {
            ret = insert_filter(&last, &pad, "transpose", "transpose", "clock");
        } else if (fabs(angle - 180) < 1.0) {
            ret = insert_filter(&last, &pad, "hflip", "hflip", nullptr);
            if (ret >= 0)
                ret = insert_filter(&last, &pad, "vflip", "vflip", nullptr);
        } else if (fabs(angle - 270) < 1.0) {
            ret = insert_filter(&last, &pad, "transpose", "transpose", "cclock");
        } else if (fabs(angle) > 1.0) {
            // An angle of 45 gives the expression "45.000000*PI/180".
            const std::string turn = format_text("%f*PI/180", angle);
            ret = insert_filter(&last, &pad, "rotate", "rotate", turn.c_str());
        }
        if (ret < 0)
            return ret;
    }
    if (do_deinterlace) {
        const std::string yadif = format_text("deinterlace_in_%d_%d", stream->file_index, stream->stream->index);
        ret = insert_filter(&last, &pad, "yadif", yadif.c_str(), "");
        if (ret < 0)
            return ret;
    }
    const std::string trim = format_text("trim_in_%d_%d", stream->file_index, stream->stream->index);
    ret = insert_trim(input_trim_start(file), file->recording_time, &last, &pad, trim.c_str());
    if (ret < 0)
        return ret;
    // The end of the source chain is linked to the pad the user's description left open.
    return avfilter_link(last, static_cast<unsigned>(pad), in->filter_ctx, static_cast<unsigned>(in->pad_idx));
}

// Builds the chain abuffer, then aresample for -async, then volume for -vol, then trim, and links
// its end to the user's pad.
int configure_audio_source(FilterGraph *graph, InputFilter *input, AVFilterInOut *in)
{
    InputStream *stream = input->source_stream;
    const InputFile *file = input_files[stream->file_index];
    if (decoder_type(stream) != AVMEDIA_TYPE_AUDIO) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot connect audio filter to non audio input\n");
        return AVERROR(EINVAL);
    }
    const char *sample_format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(input->format));
    // The time base is one sample: at 48000 Hz it is 1/48000. An unknown format name is passed as
    // "none".
    std::string arguments = format_text("time_base=%d/%d:sample_rate=%d:sample_fmt=%s", 1, input->sample_rate,
                                        input->sample_rate, sample_format ? sample_format : "none");
    // A known channel mask is passed as hexadecimal; without one, only the channel count describes
    // the audio.
    if (input->channel_layout)
        arguments += format_text(":channel_layout=0x%" PRIx64, input->channel_layout);
    else
        arguments += format_text(":channels=%d", input->channels);
    const std::string name =
        format_text("graph_%d_in_%d_%d", graph->index, stream->file_index, stream->stream->index);
    int ret = avfilter_graph_create_filter(&input->filter, avfilter_get_by_name("abuffer"), name.c_str(),
                                           arguments.c_str(), nullptr, graph->graph);
    if (ret < 0)
        return ret;

    AVFilterContext *last = input->filter;
    int pad = 0;
    // The old options -async and -vol live on as filters of their own.
    const auto forward = [&](const char *option, const char *kind, const std::string &forwarded) {
        av_log(nullptr, AV_LOG_INFO, "%s is forwarded to lavfi similarly to -af %s=%s.\n", option, kind,
               forwarded.c_str());
        const std::string instance =
            format_text("graph_%d_%s_in_%d_%d", graph->index, kind, stream->file_index, stream->stream->index);
        return insert_filter(&last, &pad, kind, instance.c_str(), forwarded.c_str());
    };
    if (audio_sync_method > 0) {
        // With audio_sync_method 1 and a drift threshold of 0.1, the first configuration gets
        // "async=1:min_hard_comp=0.100000:first_pts=0".
        std::string resample = format_text("async=%d", audio_sync_method);
        resample += format_text(":min_hard_comp=%f", audio_drift_threshold);
        // Only the first configuration starts the audio at time 0; a rebuilt
        // graph goes on from where the stream is.
        if (!graph->configured_once)
            resample += ":first_pts=0";
        ret = forward("-async", "aresample", resample);
        if (ret < 0)
            return ret;
    }
    // A volume of 256 is unity and adds no filter; 512 becomes volume 2.000000.
    if (audio_volume != 256) {
        av_log(nullptr, AV_LOG_WARNING, "-vol has been deprecated. Use the volume audio filter instead.\n");
        ret = forward("-vol", "volume", format_text("%f", audio_volume / 256.0));
        if (ret < 0)
            return ret;
    }
    const std::string trim = format_text("trim for input stream %d:%d", stream->file_index, stream->stream->index);
    ret = insert_trim(input_trim_start(file), file->recording_time, &last, &pad, trim.c_str());
    if (ret < 0)
        return ret;
    return avfilter_link(last, static_cast<unsigned>(pad), in->filter_ctx, static_cast<unsigned>(in->pad_idx));
}

// Dispatches on the type of the user's pad rather than the stream's, so a subtitle stream bound to
// a video pad takes the video path.
int configure_source(FilterGraph *graph, InputFilter *input, AVFilterInOut *in)
{
    const InputStream *stream = input->source_stream;
    if (!stream->decoder) {
        av_log(nullptr, AV_LOG_ERROR, "No decoder for stream #%d:%d, filtering impossible\n",
               stream->file_index, stream->stream->index);
        return AVERROR_DECODER_NOT_FOUND;
    }
    switch (avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO:
        return configure_video_source(graph, input, in);
    case AVMEDIA_TYPE_AUDIO:
        return configure_audio_source(graph, input, in);
    default:
        // Only video and audio pads can be bound, because stream_for_complex_input refuses any
        // other type.
        consistency_failure("0", "ffmpeg_filter", __LINE__);
    }
}

// The encoder's pixel formats, or the lists that suit MJPEG and lossless
// JPEG at the encoder's compliance. FFmpeg's software JPEG encoders list
// limited-range YUV but refuse it unless compliance is unofficial or looser,
// so at stricter levels they are offered their full-range (and, for lossless
// JPEG, RGB) formats only; hardware encoders keep their own lists there.
const AVPixelFormat *offered_pixel_formats(const AVCodecContext *encoder_context, const AVCodec *encoder)
{
    static const AVPixelFormat mjpeg_formats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                  AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                                  AV_PIX_FMT_NONE};
    static const AVPixelFormat mjpeg_full_range_formats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P,
                                                             AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpeg_formats[] = {AV_PIX_FMT_BGR24,   AV_PIX_FMT_BGRA,     AV_PIX_FMT_BGR0,
                                                  AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P,
                                                  AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV422P,
                                                  AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpeg_full_range_formats[] = {AV_PIX_FMT_BGR24,    AV_PIX_FMT_BGRA,
                                                             AV_PIX_FMT_BGR0,     AV_PIX_FMT_YUVJ420P,
                                                             AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P,
                                                             AV_PIX_FMT_NONE};
    // Without an encoder context the compliance counts as normal, which is stricter than
    // unofficial, so software JPEG encoders get their full-range lists.
    const int compliance = encoder_context ? encoder_context->strict_std_compliance : FF_COMPLIANCE_NORMAL;
    if (compliance <= FF_COMPLIANCE_UNOFFICIAL) {
        if (encoder->id == AV_CODEC_ID_MJPEG)
            return mjpeg_formats;
        if (encoder->id == AV_CODEC_ID_LJPEG)
            return ljpeg_formats;
    } else if (!(encoder->capabilities & AV_CODEC_CAP_HARDWARE)) {
        if (encoder->id == AV_CODEC_ID_MJPEG)
            return mjpeg_full_range_formats;
        if (encoder->id == AV_CODEC_ID_LJPEG)
            return ljpeg_full_range_formats;
    }
    return encoder->pix_fmts;
}

// Names of the values of list up to its end marker, joined by "|"; empty
// when the list is.
template <typename T, typename Name>
std::string joined_names(const T *list, T end, Name name)
{
    // For yuv420p and nv12 before the end marker the result is "yuv420p|nv12"; the trailing
    // separator is dropped.
    std::string text;
    for (const T *p = list; *p != end; p++) {
        text += name(*p);
        text += '|';
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// The "format" filter's arguments for a video output; empty: no choice.
std::string pixel_format_choice(OutputFilter *output)
{
    OutputStream *stream = output->output_stream;
    AVCodecContext *encoder_context = stream->encoder_context;
    // The "strict" encoder option is copied into the context first, because offered_pixel_formats
    // reads its compliance level.
    if (const AVDictionaryEntry *strict = av_dict_get(stream->encoder_options, "strict", nullptr, 0))
        av_opt_set(encoder_context, "strict", strict->value, 0);

    // Keeping the pixel format turns off automatic conversion, so the graph must produce the
    // encoder's format itself.
    if (stream->keep_pixel_format) {
        avfilter_graph_set_auto_convert(output->owner->graph, AVFILTER_AUTO_CONVERT_NONE);
        if (encoder_context->pix_fmt == AV_PIX_FMT_NONE)
            return {};
        return av_get_pix_fmt_name(encoder_context->pix_fmt);
    }
    // An explicit encoder format is replaced by the closest one the encoder offers.
    if (encoder_context->pix_fmt != AV_PIX_FMT_NONE)
        return av_get_pix_fmt_name(best_pixel_format(encoder_context, stream->encoder, encoder_context->pix_fmt));
    // With no format chosen, the format filter is given every format the encoder offers, and
    // negotiation picks one.
    if (stream->encoder && stream->encoder->pix_fmts)
        return joined_names(offered_pixel_formats(encoder_context, stream->encoder), AV_PIX_FMT_NONE,
                            [](AVPixelFormat f) { return std::string(av_get_pix_fmt_name(f)); });
    return {};
}

// Builds the chain from the user's open output through scale, then format, then trim, into a
// buffersink.
int configure_video_sink(FilterGraph *graph, OutputFilter *output, AVFilterInOut *out)
{
    OutputStream *stream = output->output_stream;
    const OutputFile *file = output_files[stream->file_index];
    const std::string name = format_text("out_%d_%d", stream->file_index, stream->index);
    int ret = avfilter_graph_create_filter(&output->filter, avfilter_get_by_name("buffersink"), name.c_str(),
                                           nullptr, nullptr, graph->graph);
    if (ret < 0)
        return ret;

    AVFilterContext *last = out->filter_ctx;
    int pad = out->pad_idx;
    // Width 1280 with height 0 gives "1280:0"; scaler options are appended, as in
    // "1280:0:flags=bicubic".
    if (output->width || output->height) {
        std::string size = format_text("%d:%d", output->width, output->height);
        const std::string options = dictionary_text(stream->scaler_options_copy, ":");
        if (!options.empty())
            size += ":" + options;
        const std::string scaler = format_text("scaler_out_%d_%d", stream->file_index, stream->index);
        ret = insert_filter(&last, &pad, "scale", scaler.c_str(), size.c_str());
        if (ret < 0)
            return ret;
    }
    const std::string formats = pixel_format_choice(output);
    if (!formats.empty()) {
        ret = insert_filter(&last, &pad, "format", "format", formats.c_str());
        if (ret < 0)
            return ret;
    }
    const std::string trim = format_text("trim_out_%d_%d", stream->file_index, stream->index);
    // The output trim takes the output file's start time as it is, without the container offset
    // the input trim adds.
    ret = insert_trim(file->start_time, file->recording_time, &last, &pad, trim.c_str());
    if (ret < 0)
        return ret;
    return avfilter_link(last, static_cast<unsigned>(pad), output->filter, 0);
}

// The output's wanted value as text, else its candidate list joined by
// "|", else empty.
std::string sample_format_choice(const OutputFilter *output)
{
    // Unknown formats are named "none". For a candidate list of fltp and s16 the result is
    // "fltp|s16".
    const auto name = [](int format) {
        const char *text = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
        return std::string(text ? text : "none");
    };
    if (output->format != AV_SAMPLE_FMT_NONE)
        return name(output->format);
    if (output->formats)
        return joined_names<int>(output->formats, AV_SAMPLE_FMT_NONE, name);
    return {};
}

std::string sample_rate_choice(const OutputFilter *output)
{
    const auto name = [](int rate) { return format_text("%d", rate); };
    // A set rate wins over the list; the list ends at 0, so 44100 and 48000 give "44100|48000".
    if (output->sample_rate)
        return name(output->sample_rate);
    if (output->sample_rates)
        return joined_names<int>(output->sample_rates, 0, name);
    return {};
}

std::string channel_layout_choice(const OutputFilter *output)
{
    // Layouts are passed as hexadecimal channel masks, and the candidate list ends at a zero mask.
    const auto name = [](uint64_t mask) { return format_text("0x%" PRIx64, mask); };
    if (output->channel_layout)
        return name(output->channel_layout);
    if (output->channel_layouts)
        return joined_names<uint64_t>(output->channel_layouts, 0, name);
    return {};
}

// Builds the chain from the user's open output through pan, then aformat, then apad, then trim,
// into an abuffersink.
int configure_audio_sink(FilterGraph *graph, OutputFilter *output, AVFilterInOut *out)
{
    OutputStream *stream = output->output_stream;
    const OutputFile *file = output_files[stream->file_index];
    AVCodecContext *encoder_context = stream->encoder_context;
    const std::string name = format_text("out_%d_%d", stream->file_index, stream->index);
    int ret = avfilter_graph_create_filter(&output->filter, avfilter_get_by_name("abuffersink"), name.c_str(),
                                           nullptr, nullptr, graph->graph);
    if (ret < 0)
        return ret;
    // Lets the sink accept any channel count, so the aformat filter below is what constrains the
    // layout.
    ret = av_opt_set_int(output->filter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0)
        return ret;

    AVFilterContext *last = out->filter_ctx;
    int pad = out->pad_idx;
    const auto forward = [&](const char *option, const char *kind, const std::string &forwarded) {
        av_log(nullptr, AV_LOG_INFO, "%s is forwarded to lavfi similarly to -af %s=%s.\n", option, kind,
               forwarded.c_str());
        return insert_filter(&last, &pad, kind, kind, forwarded.c_str());
    };
    // Two mapped channels with the map {1, 0} give "0x3|c0=c1|c1=c0"; entries of -1 add no term
    // for their channel.
    if (stream->channel_map_count) {
        AVChannelLayout mapped{};
        av_channel_layout_default(&mapped, stream->channel_map_count);
        std::string pan = format_text("0x%" PRIx64, mask_of(mapped));
        av_channel_layout_uninit(&mapped);
        for (int i = 0; i < stream->channel_map_count; i++)
            if (stream->channel_map[i] != -1)
                pan += format_text("|c%d=c%d", i, stream->channel_map[i]);
        ret = forward("-map_channel", "pan", pan);
        if (ret < 0)
            return ret;
    }

    // An encoder layout with an unspecified order is replaced by the default layout with the same
    // channel count, so that it has a mask.
    if (encoder_context->ch_layout.nb_channels && encoder_context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = encoder_context->ch_layout.nb_channels;
        av_channel_layout_uninit(&encoder_context->ch_layout);
        av_channel_layout_default(&encoder_context->ch_layout, channels);
    }

    const std::string sample_formats = sample_format_choice(output);
    const std::string sample_rates = sample_rate_choice(output);
    const std::string channel_layouts = channel_layout_choice(output);
    // Each present choice adds a "key=value:" part, as in "sample_fmts=fltp:sample_rates=48000:",
    // and the whole is cut to 255 characters.
    if (!sample_formats.empty() || !sample_rates.empty() || !channel_layouts.empty()) {
        std::string arguments;
        if (!sample_formats.empty())
            arguments += "sample_fmts=" + sample_formats + ":";
        if (!sample_rates.empty())
            arguments += "sample_rates=" + sample_rates + ":";
        if (!channel_layouts.empty())
            arguments += "channel_layouts=" + channel_layouts + ":";
        limit_text(arguments, 256);
        const std::string instance = format_text("format_out_%d_%d", stream->file_index, stream->index);
        ret = insert_filter(&last, &pad, "aformat", instance.c_str(), arguments.c_str());
        if (ret < 0)
            return ret;
    }

    // Padding is added only for -shortest in a file that also has a video stream.
    if (stream->audio_pad && file->shortest) {
        bool has_video = false;
        for (unsigned i = 0; i < file->context->nb_streams; i++)
            has_video |= file->context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (has_video) {
            ret = forward("-apad", "apad", stream->audio_pad);
            if (ret < 0)
                return ret;
        }
    }

    const std::string trim = format_text("trim for output stream %d:%d", stream->file_index, stream->index);
    ret = insert_trim(file->start_time, file->recording_time, &last, &pad, trim.c_str());
    if (ret < 0)
        return ret;
    return avfilter_link(last, static_cast<unsigned>(pad), output->filter, 0);
}

// Dispatches on the type of the user's output pad; an output that no stream has taken ends the
// run.
int configure_sink(FilterGraph *graph, OutputFilter *output, AVFilterInOut *out)
{
    if (!output->output_stream)
        fatal_error("Filter %s has an unconnected output\n", output->name);
    switch (avfilter_pad_get_type(out->filter_ctx->output_pads, out->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO:
        return configure_video_sink(graph, output, out);
    case AVMEDIA_TYPE_AUDIO:
        return configure_audio_sink(graph, output, out);
    default:
        consistency_failure("0", "ffmpeg_filter", __LINE__);
    }
}

const char *link_count_text(const AVFilterInOut *links)
{
    // Describes an open-link list for the error message: "0" when empty, "1" for one node and ">1"
    // for more.
    return !links ? "0" : links->next ? ">1" : "1";
}

// Threads for a simple graph when -filter_threads is not given. Its decoder
// and encoder already keep every core busy, so slice threads for its scaler
// mostly wait for a core, and the conversion loop sleeps until they are done,
// twice a frame with two threads. Small machines scale on the loop's thread;
// large ones give the graph a quarter of their cores, which still keeps pace
// with the decoder when a large picture is scaled down.
int simple_graph_threads()
{
    // With 16 cores this gives 4 threads; with 3 or fewer it gives 1.
    return std::max(1, av_cpu_count() / 4);
}

// Builds and configures graph from scratch; the caller releases what a
// failure leaves.
int build_graph(FilterGraph *graph)
{
    // A simple graph takes its description from its single output stream; a complex one keeps its
    // own.
    const bool simple = graph_is_simple(graph);
    OutputStream *simple_stream = simple ? graph->outputs[0]->output_stream : nullptr;
    const char *description = simple ? simple_stream->filter_text : graph->description;

    // Any earlier configuration is dropped first, so a rebuild starts with no filters.
    release_configuration(graph);
    graph->graph = avfilter_graph_alloc();
    if (!graph->graph)
        return AVERROR(ENOMEM);

    if (simple) {
        graph->graph->nb_threads = filter_threads >= 0 ? filter_threads : simple_graph_threads();
        // The output stream's scaler options become the graph's default options for every scale
        // filter it adds, cut to 511 characters.
        std::string options = dictionary_text(simple_stream->scaler_options_copy, ":");
        limit_text(options, 512);
        graph->graph->scale_sws_opts = av_strdup(options.c_str());
        if (!graph->graph->scale_sws_opts)
            return AVERROR(ENOMEM);
        options = dictionary_text(simple_stream->resampler_options_copy, ":");
        limit_text(options, 512);
        av_opt_set(graph->graph, "aresample_swr_opts", options.c_str(), 0);
        // An encoder "threads" option is applied to the graph as well.
        if (const AVDictionaryEntry *threads = av_dict_get(simple_stream->encoder_options, "threads", nullptr, 0))
            av_opt_set(graph->graph, "threads", threads->value, 0);
    } else {
        graph->graph->nb_threads = filter_complex_threads;
    }

    FilterInOutOwner inputs, outputs;
    // The parse leaves the description's open inputs and outputs in lists that the owners free
    // when this function returns.
    int ret = avfilter_graph_parse2(graph->graph, description, out_pointer(inputs), out_pointer(outputs));
    if (ret < 0)
        return ret;

    if (filter_device) {
        // Each filter takes its own reference to the filter device, which is released when the
        // graph is freed.
        for (unsigned i = 0; i < graph->graph->nb_filters; i++) {
            graph->graph->filters[i]->hw_device_ctx = av_buffer_ref(filter_device->device);
            if (!graph->graph->filters[i]->hw_device_ctx)
                return AVERROR(ENOMEM);
        }
    }

    // A simple graph must leave exactly one open input and one open output to bind to its stream
    // pair.
    if (simple && (!inputs || inputs->next || !outputs || outputs->next)) {
        av_log(nullptr, AV_LOG_ERROR,
               "Simple filtergraph '%s' was expected to have exactly 1 input and 1 output. However, it had %s "
               "input(s) and %s output(s). Please adjust, or use a complex filtergraph (-filter_complex) "
               "instead.\n",
               description, link_count_text(inputs.get()), link_count_text(outputs.get()));
        return AVERROR(EINVAL);
    }

    int i = 0;
    // Open inputs are paired with the graph's input records in order, and pairing stops at
    // whichever list is shorter.
    for (AVFilterInOut *in = inputs.get(); in && i < graph->input_count; in = in->next, i++) {
        ret = configure_source(graph, graph->inputs[i], in);
        if (ret < 0)
            return ret;
    }
    // A sink chain left incomplete makes the configuration below fail.
    i = 0;
    for (AVFilterInOut *out = outputs.get(); out && i < graph->output_count; out = out->next, i++)
        configure_sink(graph, graph->outputs[i], out);

    // Configuration negotiates formats between all linked filters; unlinked pads make it fail.
    ret = avfilter_graph_config(graph->graph, nullptr);
    if (ret < 0)
        return ret;

    // What the sinks negotiated is asked for again by every rebuild, so
    // that the encoders keep receiving the same frames.
    for (i = 0; i < graph->output_count; i++) {
        // Format, size, rate and layout are read from each sink; build_graph stores them on the
        // output record.
        OutputFilter *output = graph->outputs[i];
        AVFilterContext *sink = output->filter;
        output->format = av_buffersink_get_format(sink);
        output->width = av_buffersink_get_w(sink);
        output->height = av_buffersink_get_h(sink);
        output->sample_rate = av_buffersink_get_sample_rate(sink);
        AVChannelLayout layout{};
        if (av_buffersink_get_ch_layout(sink, &layout) >= 0) {
            output->channel_layout = mask_of(layout);
            av_channel_layout_uninit(&layout);
        }
    }
    // Marks the graph as configured; from now on audio sources built by rebuilds omit first_pts=0.
    graph->configured_once = 1;

    for (i = 0; i < graph->output_count; i++) {
        OutputStream *stream = graph->outputs[i]->output_stream;
        if (!stream->encoder) {
            av_log(nullptr, AV_LOG_ERROR, "Encoder (codec %s) not found for output stream #%d:%d\n",
                   avcodec_get_name(stream->stream->codecpar->codec_id), stream->file_index, stream->index);
            return AVERROR(EINVAL);
        }
        // An audio encoder without variable frame size then receives frames of exactly its
        // frame_size samples from the sink.
        if (stream->encoder->type == AVMEDIA_TYPE_AUDIO &&
            !(stream->encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            av_buffersink_set_frame_size(graph->outputs[i]->filter,
                                         static_cast<unsigned>(stream->encoder_context->frame_size));
    }

    for (i = 0; i < graph->input_count; i++) {
        InputFilter *input = graph->inputs[i];
        AVFrame *frame;
        // Frames queued while the graph could not yet be built are pushed now in arrival order,
        // each freed after it is sent.
        while (av_fifo_read(input->frame_queue, &frame, 1) >= 0) {
            ret = av_buffersrc_add_frame(input->filter, frame);
            av_frame_free(&frame);
            if (ret < 0)
                return ret;
        }
    }
    for (i = 0; i < graph->input_count; i++) {
        // End of stream is signalled only after the queued frames, so none of them is lost.
        if (graph->inputs[i]->eof) {
            ret = av_buffersrc_add_frame(graph->inputs[i]->filter, nullptr);
            if (ret < 0)
                return ret;
        }
    }
    for (i = 0; i < graph->input_count; i++) {
        InputStream *stream = graph->inputs[i]->source_stream;
        // Subtitles queued for the canvas are replayed only for inputs that have both a canvas
        // frame and a queue.
        if (!stream->canvas_frame || !stream->canvas_queue)
            continue;
        AVSubtitle *subtitle;
        while (av_fifo_read(stream->canvas_queue, &subtitle, 1) >= 0) {
            // INT64_MIN is the time canvas_update is given for each replayed subtitle.
            canvas_update(stream, INT64_MIN, subtitle);
            avsubtitle_free(subtitle);
            av_free(subtitle);
        }
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

int create_simple_graph(InputStream *source, OutputStream *stream)
{
    // Each record joins its owner as soon as it exists, so that the run's
    // release finds it whatever fails next.
    FilterGraph *graph = append_record(&filter_graphs, &filter_graph_count);
    // The graph's index is its position in the global list.
    graph->index = filter_graph_count - 1;

    OutputFilter *output = append_record(&graph->outputs, &graph->output_count);
    output->output_stream = stream;
    output->owner = graph;
    output->media_type = stream->stream->codecpar->codec_type;
    // Format -1 means the output has no negotiated format yet.
    output->format = -1;
    stream->graph_output = output;

    InputFilter *input = append_record(&graph->inputs, &graph->input_count);
    input->source_stream = source;
    input->owner = graph;
    input->media_type = source->stream->codecpar->codec_type;
    input->format = -1;
    input->frame_queue = new_frame_queue();
    add_filter_input(source, input);
    // Returns 0 in every case; running out of memory for the queue ends the run instead.
    return 0;
}

// Builds only the records for each complex graph: its inputs are bound to input streams at once,
// and its outputs wait for a stream to claim them.
int create_complex_graphs()
{
    for (int g = 0; g < filter_graph_count; g++) {
        FilterGraph *graph = filter_graphs[g];
        if (graph_is_simple(graph))
            continue;
        // Parsed only to learn the open inputs and outputs; the graph that
        // runs is built at configuration.
        FilterGraphOwner scratch(avfilter_graph_alloc());
        if (!scratch)
            return AVERROR(ENOMEM);
        // The scratch graph is only parsed, so it runs on one thread.
        scratch->nb_threads = 1;
        FilterInOutOwner inputs, outputs;
        int ret = avfilter_graph_parse2(scratch.get(), graph->description, out_pointer(inputs), out_pointer(outputs));
        if (ret < 0)
            return ret;

        // Every open input is bound now, so a description that names a missing or disabled stream
        // ends the run here.
        for (AVFilterInOut *in = inputs.get(); in; in = in->next)
            bind_complex_input(graph, in);

        while (outputs) {
            AVFilterInOut *out = outputs.get();
            OutputFilter *output = append_record(&graph->outputs, &graph->output_count);
            output->owner = graph;
            output->format = -1;
            output->media_type = avfilter_pad_get_type(out->filter_ctx->output_pads, out->pad_idx);
            output->name = describe_link(out->filter_ctx, out->pad_idx, true);
            // Detached: the output keeps its own link (and its label) until a
            // stream binds it. Its filter context dies with the scratch graph.
            outputs.release();
            outputs.reset(out->next);
            out->next = nullptr;
            output->pending_link = out;
        }
    }
    return 0;
}

// Ends the run at the first output that no stream has taken; otherwise returns 0.
int check_graph_outputs()
{
    for (int g = 0; g < filter_graph_count; g++) {
        const FilterGraph *graph = filter_graphs[g];
        for (int i = 0; i < graph->output_count; i++)
            if (!graph->outputs[i]->output_stream)
                fatal_error("Filter %s has an unconnected output\n", graph->outputs[i]->name);
    }
    return 0;
}

char *describe_link(AVFilterContext *context, int pad, bool output)
{
    const AVFilterPad *pads = output ? context->output_pads : context->input_pads;
    const unsigned pad_count = output ? context->nb_outputs : context->nb_inputs;
    // A filter with one pad on that side is named alone; with more pads the pad's name is added
    // after a colon.
    char *text = pad_count > 1 ? av_asprintf("%s:%s", context->filter->name, avfilter_pad_get_name(pads, pad))
                               : av_strdup(context->filter->name);
    // Running out of memory ends the run, so callers never receive null.
    if (!text)
        exit_engine(1);
    return text;
}

// On failure the partial configuration is released, leaving graph->graph null so that the next
// frame tries again.
int configure_graph(FilterGraph *graph)
{
    const int ret = build_graph(graph);
    if (ret < 0)
        release_configuration(graph);
    return ret;
}

bool inputs_all_known(const FilterGraph *graph)
{
    // Only audio and video inputs need a known format; inputs of any other type count as known.
    for (int i = 0; i < graph->input_count; i++) {
        const InputFilter *input = graph->inputs[i];
        if (input->format < 0 &&
            (input->media_type == AVMEDIA_TYPE_AUDIO || input->media_type == AVMEDIA_TYPE_VIDEO))
            return false;
    }
    return true;
}

int parameters_from_frame(InputFilter *input, const AVFrame *frame)
{
    // The old hardware frames reference is dropped first, so the input keeps one only when this
    // frame carries one.
    av_buffer_unref(&input->hw_frames);
    input->format = frame->format;
    input->width = frame->width;
    input->height = frame->height;
    input->sample_aspect_ratio = frame->sample_aspect_ratio;
    input->sample_rate = frame->sample_rate;
    input->channels = frame->ch_layout.nb_channels;
    input->channel_layout = mask_of(frame->ch_layout);
    if (frame->hw_frames_ctx) {
        input->hw_frames = av_buffer_ref(frame->hw_frames_ctx);
        if (!input->hw_frames)
            return AVERROR(ENOMEM);
    }
    return 0;
}

// Used when no frame ever arrived; a container that does not know the format leaves it negative,
// and send_eof_to_filters reports that.
void parameters_from_stream(InputFilter *input)
{
    const AVCodecParameters *parameters = input->source_stream->stream->codecpar;
    input->format = parameters->format;
    input->sample_rate = parameters->sample_rate;
    input->channels = parameters->ch_layout.nb_channels;
    input->channel_layout = mask_of(parameters->ch_layout);
    input->width = parameters->width;
    input->height = parameters->height;
    input->sample_aspect_ratio = parameters->sample_aspect_ratio;
}

// Moves frame's reference into the input's queue, doubling the queue's room
// when it is full.
static int queue_frame(InputFilter *input, AVFrame *frame)
{
    AVFrame *queued = av_frame_alloc();
    if (!queued)
        return AVERROR(ENOMEM);
    if (!av_fifo_can_write(input->frame_queue)) {
        // A full queue has as many readable entries as its room, so growing by that count doubles
        // it: 8 becomes 16.
        const int ret = av_fifo_grow2(input->frame_queue, av_fifo_can_read(input->frame_queue));
        if (ret < 0) {
            av_frame_free(&queued);
            return ret;
        }
    }
    // The frame's data moves to the queued frame, which leaves the caller's frame empty.
    av_frame_move_ref(queued, frame);
    av_fifo_write(input->frame_queue, &queued, 1);
    return 0;
}

int send_frame_to_graph(InputFilter *input, AVFrame *frame)
{
    // Decides whether the frame needs a new graph, builds one if so, and pushes the frame into the
    // graph's source.
    FilterGraph *graph = input->owner;
    const InputStream *stream = input->source_stream;

    // 1-3. Whether the frame's parameters call for a rebuild.
    bool rebuild = input->format != frame->format;
    // Audio also compares rate, channel count and channel mask; video compares size, so a change
    // from 1920x1080 to 1280x720 rebuilds.
    switch (stream->stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        rebuild |= input->sample_rate != frame->sample_rate || input->channels != frame->ch_layout.nb_channels ||
                   input->channel_layout != mask_of(frame->ch_layout);
        break;
    case AVMEDIA_TYPE_VIDEO:
        rebuild |= input->width != frame->width || input->height != frame->height;
        break;
    default:
        break;
    }
    // With reinit_filters 0 a running graph keeps going despite parameter changes, but a change of
    // hardware frames context still forces a rebuild below.
    if (stream->reinit_filters == 0 && graph->graph)
        rebuild = false;
    // Rebuilds when exactly one side has a hardware frames context, or when both have one and they
    // differ.
    if (!input->hw_frames != !frame->hw_frames_ctx ||
        (input->hw_frames && input->hw_frames->data != frame->hw_frames_ctx->data))
        rebuild = true;

    // 4-5.
    int ret;
    if (rebuild) {
        ret = parameters_from_frame(input, frame);
        if (ret < 0)
            return ret;
    }
    if (rebuild || !graph->graph) {
        // While another input of the graph is still unknown, the frame waits in this input's queue
        // for build_graph to push it.
        if (!inputs_all_known(graph))
            return queue_frame(input, frame);
        // Frames already filtered reach their encoders before the graph is
        // replaced.
        ret = drain_filters(1);
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
            return ret;
        }
        ret = configure_graph(graph);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error reinitializing filters!\n");
            return ret;
        }
    }

    // The push flag makes the graph process the frame at once; AVERROR_EOF means the input already
    // ended and is not logged.
    ret = av_buffersrc_add_frame_flags(input->filter, frame, AV_BUFFERSRC_FLAG_PUSH);
    if (ret < 0 && ret != AVERROR_EOF)
        av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
    return ret;
}

int send_frame_to_filters(InputStream *stream, AVFrame *frame)
{
    int ret = 0;
    // Every input but the last gets a new reference to the frame, held in a reusable frame on the
    // stream; the last input gets the caller's frame itself.
    for (int i = 0; i < stream->filter_input_count; i++) {
        AVFrame *sent = frame;
        if (i < stream->filter_input_count - 1) {
            if (!stream->graph_input_frame && !(stream->graph_input_frame = av_frame_alloc()))
                return AVERROR(ENOMEM);
            sent = stream->graph_input_frame;
            ret = av_frame_ref(sent, frame);
            if (ret < 0)
                break;
        }
        ret = send_frame_to_graph(stream->filter_inputs[i], sent);
        // A frame that an ended input refused must not stay referenced.
        av_frame_unref(sent);
        // A graph that has already ended is not an error for the stream feeding it.
        if (ret == AVERROR_EOF)
            ret = 0;
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to inject frame into filter network: %s\n",
                   error_text(ret).c_str());
            break;
        }
    }
    return ret;
}

int send_eof_to_filters(InputStream *stream)
{
    // Converts the stream's time from microseconds to its own time base, rounding to nearest:
    // 2,000,000 at 1/90000 gives 180000. PASS_MINMAX leaves INT64_MIN and INT64_MAX unchanged.
    const int64_t time = av_rescale_q_rnd(stream->presentation_time, AVRational{1, AV_TIME_BASE},
                                          stream->stream->time_base,
                                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    for (int i = 0; i < stream->filter_input_count; i++) {
        InputFilter *input = stream->filter_inputs[i];
        // The flag is set for every input, including those without a graph, so that a later
        // build_graph can signal the end.
        input->eof = 1;
        if (input->filter) {
            const int ret = av_buffersrc_close(input->filter, time, AV_BUFFERSRC_FLAG_PUSH);
            if (ret < 0)
                return ret;
            continue;
        }
        // The graph never ran: the container's parameters stand in for the
        // frames that never came.
        if (input->format < 0)
            parameters_from_stream(input);
        if (input->format < 0 &&
            (input->media_type == AVMEDIA_TYPE_AUDIO || input->media_type == AVMEDIA_TYPE_VIDEO)) {
            av_log(nullptr, AV_LOG_ERROR, "Cannot determine format of input stream %d:%d after EOF\n",
                   stream->file_index, stream->stream->index);
            return AVERROR_INVALIDDATA;
        }
    }
    return 0;
}

int prepare_canvas(InputStream *stream, InputFilter *input)
{
    // The canvas takes the input's size, else the largest width and height among the file's video
    // streams, else at least 720x576.
    int width = input->width;
    int height = input->height;
    if (!width || !height) {
        const AVFormatContext *context = input_files[stream->file_index]->context;
        for (unsigned i = 0; i < context->nb_streams; i++) {
            const AVCodecParameters *parameters = context->streams[i]->codecpar;
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
                width = FFMAX(width, parameters->width);
                height = FFMAX(height, parameters->height);
            }
        }
        // With no video stream both stay zero and become 720x576; a 1280-wide stream with height 0
        // gives 1280x576.
        if (!width || !height) {
            width = FFMAX(width, 720);
            height = FFMAX(height, 576);
        }
        av_log(nullptr, AV_LOG_INFO, "sub2video: using %dx%d canvas\n", width, height);
    }
    // The canvas keeps this size, while the input's size is then replaced by the decoder's
    // dimensions where they are non-zero.
    stream->canvas_width = input->width = width;
    stream->canvas_height = input->height = height;
    const AVCodecContext *decoder = stream->decoder_context;
    if (decoder && decoder->width)
        input->width = decoder->width;
    if (decoder && decoder->height)
        input->height = decoder->height;
    // The rectangles are palette pictures whose palettes may differ: the
    // canvas holds true colour with alpha.
    input->format = AV_PIX_FMT_RGB32;

    // A rebuild prepares the canvas again; the old frame goes.
    av_frame_free(&stream->canvas_frame);
    stream->canvas_frame = av_frame_alloc();
    if (!stream->canvas_frame)
        return AVERROR(ENOMEM);
    // Both canvas times start at INT64_MIN, and the initialize flag is set, so the new canvas
    // holds no subtitle yet.
    stream->canvas_last_time = INT64_MIN;
    stream->canvas_end_time = INT64_MIN;
    stream->canvas_initialize = 1;
    return 0;
}

AVPixelFormat best_pixel_format(const AVCodecContext *encoder_context, const AVCodec *encoder,
                                AVPixelFormat wanted)
{
    // Without an encoder or its pixel format list, the wanted format is returned unchanged.
    if (!encoder || !encoder->pix_fmts)
        return wanted;
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(wanted);
    // Alpha as FFmpeg counts it: an even number of components.
    const int has_alpha = descriptor ? descriptor->nb_components % 2 == 0 : 0;
    // The scan keeps the better of the running best and each candidate for converting from wanted;
    // starting from AV_PIX_FMT_NONE, the first candidate becomes the best.
    AVPixelFormat best = AV_PIX_FMT_NONE;
    const AVPixelFormat *p = offered_pixel_formats(encoder_context, encoder);
    for (; *p != AV_PIX_FMT_NONE; p++) {
        best = av_find_best_pix_fmt_of_2(best, *p, wanted, has_alpha, nullptr);
        // An exact match returns at once, so the warning below is logged only when wanted is not
        // on the list.
        if (*p == wanted)
            return wanted;
    }
    if (wanted != AV_PIX_FMT_NONE)
        av_log(nullptr, AV_LOG_WARNING, "Incompatible pixel format '%s' for codec '%s', auto-selecting format '%s'\n",
               av_get_pix_fmt_name(wanted), encoder->name, av_get_pix_fmt_name(best));
    return best;
}
