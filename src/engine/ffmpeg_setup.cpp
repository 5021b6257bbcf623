// Transcode set-up: decoders with their callbacks, encoders with their
// parameters, stream copies, dispositions, bitstream filters, output headers
// and the stream mapping report.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ffmpeg_hw.h"
#include "engine/ffmpeg_transcode.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// The input stream this output takes from, or null while source_index is negative; transcode_setup
// fills the index in for outputs of a complex graph that has exactly one input.
InputStream *source_of(const OutputStream *ost)
{
    return ost->source_index >= 0 ? input_streams[ost->source_index] : nullptr;
}

// The buffer sink that delivers this stream's frames, or null when no filter graph output feeds
// the stream, as for a stream copy.
AVFilterContext *sink_of(const OutputStream *ost)
{
    return ost->graph_output ? ost->graph_output->filter : nullptr;
}

// Chooses among the pixel formats a decoder offers. Called by FFmpeg from
// inside avcodec_open2 or decoding: it must never end the run.
AVPixelFormat choose_pixel_format(AVCodecContext *context, const AVPixelFormat *offered)
{
    // open_decoder stores the InputStream in opaque before avcodec_open2, so the pointer is valid
    // whenever FFmpeg calls back here.
    auto *ist = static_cast<InputStream *>(context->opaque);
    const AVPixelFormat *p = offered;
    // Hardware formats are tried in the order offered, and the first software format ends the
    // search and is returned. For example, with {VAAPI, YUV420P, NONE} and no hardware
    // acceleration asked for, VAAPI is skipped and YUV420P is returned.
    for (; *p != AV_PIX_FMT_NONE; p++) {
        const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(*p);
        if (!descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL))
            break;
        if (ist->hwaccel_kind != HWACCEL_AUTO && ist->hwaccel_kind != HWACCEL_DEVICE_TYPE)
            continue;
        const AVCodecHWConfig *config = nullptr;
        // avcodec_get_hw_config returns null past the decoder's last configuration, so a null
        // config after the loop means no device-context method produces this format.
        for (int i = 0; (config = avcodec_get_hw_config(context->codec, i)); i++) {
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->pix_fmt == *p)
                break;
        }
        // A config can match the format but belong to a device type other than the one this stream
        // was set up for; that format is skipped too.
        if (!config || config->device_type != ist->hwaccel_device_type)
            continue;
        install_frame_retrieval(context);
        ist->hwaccel_pixel_format = *p;
        break;
    }
    // If every offered format was skipped, p rests on the terminating AV_PIX_FMT_NONE, and that
    // value is returned.
    return *p;
}

// The default encoder time base, or the one -enc_time_base asks for.
void set_encoder_time_base(OutputStream *ost, AVRational default_time_base)
{
    AVCodecContext *enc = ost->encoder_context;
    const InputStream *ist = source_of(ost);
    // A positive numerator is an explicit time base; a negative one asks for the input stream's
    // time base; zero keeps the default without a warning.
    if (ost->encoder_time_base.num > 0) {
        enc->time_base = ost->encoder_time_base;
        return;
    }
    if (ost->encoder_time_base.num < 0) {
        if (ist) {
            enc->time_base = ist->stream->time_base;
            return;
        }
        av_log(nullptr, AV_LOG_WARNING, "Input stream data not available, using default time base\n");
    }
    enc->time_base = default_time_base;
}

// Whether a flags option in options, evaluated on object's own definition
// of name, includes flag.
bool option_has_flag(void *object, AVDictionary *options, const char *name, int flag)
{
    // An option the user did not give counts as absent. Evaluating the string through the object's
    // own AVOption resolves named constants and +/- syntax. An unknown option or a failed
    // evaluation also gives false.
    const AVDictionaryEntry *entry = av_dict_get(options, name, nullptr, 0);
    if (!entry)
        return false;
    const AVOption *option = av_opt_find(object, name, nullptr, 0, 0);
    int flags = 0;
    if (!option || av_opt_eval_flags(object, option, entry->value, &flags) < 0)
        return false;
    return flags & flag;
}

void set_encoder_metadata(OutputStream *ost, OutputFile *of)
{
    // An encoder tag already present, for example one copied from the input's metadata, is kept.
    if (av_dict_get(ost->stream->metadata, "encoder", nullptr, 0))
        return;
    // In bitexact mode the tag drops the version-bearing LIBAVCODEC_IDENT and reads just "Lavc
    // <encoder>", so the output does not change with the library build.
    const bool bitexact = option_has_flag(of->context, of->options, "fflags", AVFMT_FLAG_BITEXACT) ||
                          option_has_flag(ost->encoder_context, ost->encoder_options, "flags",
                                          AV_CODEC_FLAG_BITEXACT);
    const std::string text = std::string(bitexact ? "Lavc " : LIBAVCODEC_IDENT " ") + ost->encoder->name;
    av_dict_set(&ost->stream->metadata, "encoder", text.c_str(), AV_DICT_DONT_OVERWRITE);
}

// qsort comparator. (x > y) - (x < y) gives -1, 0 or 1 and avoids subtracting two int64_t values
// and narrowing the difference to int.
int compare_times(const void *a, const void *b)
{
    const int64_t x = *static_cast<const int64_t *>(a);
    const int64_t y = *static_cast<const int64_t *>(b);
    return (x > y) - (x < y);
}

// "time,chapters[offset],...": the sorted key frame times in the encoder
// time base. Invalid times end the run.
void parse_forced_key_times(OutputStream *ost, const char *text)
{
    // A first pass counts the entries so the array can be sized. A "chapters" item adds one entry
    // per chapter of the output file, and any other item adds one. For example, "0,chapters-0.1,5"
    // with 3 chapters counts 5.
    const AVFormatContext *oc = output_files[ost->file_index]->context;
    const AVRational time_base = ost->encoder_context->time_base;
    std::string list = text;
    size_t count = 0;
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        count += item.compare(0, 8, "chapters") == 0 ? oc->nb_chapters : 1;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // At least one element is allocated even when the count is 0, for example "chapters" in a file
    // without chapters, so a zero-size request never reads as allocation failure. AvOwned holds
    // the array until release() hands it to ost.
    AvOwned<int64_t> times(
        static_cast<int64_t *>(av_malloc_array(count ? count : 1, sizeof(int64_t))));
    if (!times)
        fatal_error("Could not allocate forced key frames array.\n");

    size_t index = 0;
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.compare(0, 8, "chapters") == 0) {
            // Text after "chapters" is an offset parsed as a time in microseconds and added to
            // every chapter start. For example, with time base 1/1000, "chapters-0.1" gives -100,
            // and a chapter starting at 10 s lands at 9900.
            int64_t offset = item.size() > 8 ? parse_time_or_exit("force_key_frames", item.c_str() + 8, 1) : 0;
            offset = av_rescale_q(offset, AV_TIME_BASE_Q, time_base);
            for (unsigned j = 0; j < oc->nb_chapters; j++) {
                const AVChapter *chapter = oc->chapters[j];
                times.get()[index++] = av_rescale_q(chapter->start, chapter->time_base, time_base) + offset;
            }
        } else {
            const int64_t t = parse_time_or_exit("force_key_frames", item.c_str(), 1);
            times.get()[index++] = av_rescale_q(t, AV_TIME_BASE_Q, time_base);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Sorting lets plain times and chapter times be given in any order; only the first index
    // entries are sorted, and forced_key_index starts from the earliest.
    qsort(times.get(), index, sizeof(int64_t), compare_times);
    // Any list from an earlier call is freed before it is replaced.
    av_freep(&ost->forced_key_times);
    ost->forced_key_times = times.release();
    ost->forced_key_count = static_cast<int>(index);
    ost->forced_key_index = 0;
}

// Three forms are handled. "expr:" compiles an expression, any text starting with "source" sets
// nothing here, and anything else is a time list. Only an invalid expression returns an error; an
// invalid time ends the run inside parsing.
int set_forced_key_frames(OutputStream *ost)
{
    const char *text = ost->forced_key_frames;
    if (!text)
        return 0;
    if (!strncmp(text, "expr:", 5)) {
        // A name's position in this list is the index av_expr_eval reads in the values array it is
        // given.
        static const char *const names[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};
        // An expression from a previous call is freed before it is parsed again, so nothing leaks.
        av_expr_free(ost->forced_key_expression);
        ost->forced_key_expression = nullptr;
        int ret = av_expr_parse(&ost->forced_key_expression, text + 5, names, nullptr, nullptr, nullptr,
                                nullptr, 0, nullptr);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Invalid force_key_frames expression '%s'\n", text + 5);
            return ret;
        }
        ost->forced_key_variables[FORCED_KEY_N] = 0;
        ost->forced_key_variables[FORCED_KEY_N_FORCED] = 0;
        // NaN marks that no key frame has been forced yet, so expressions can test the prev_forced
        // values for it.
        ost->forced_key_variables[FORCED_KEY_PREV_FORCED_N] = NAN;
        ost->forced_key_variables[FORCED_KEY_PREV_FORCED_T] = NAN;
    } else if (strncmp(text, "source", 6)) {
        parse_forced_key_times(ost, text);
    }
    return 0;
}

// The rate is picked from the first nonzero source in this order: -r, the sink's rate, the input's
// forced rate, the input's r_frame_rate, and finally 25 fps with a warning.
void set_video_frame_rate(OutputStream *ost)
{
    const InputStream *ist = source_of(ost);
    AVFilterContext *sink = sink_of(ost);
    if (!ost->frame_rate.num && sink)
        ost->frame_rate = av_buffersink_get_frame_rate(sink);
    if (!ost->frame_rate.num && ist)
        ost->frame_rate = ist->forced_frame_rate;
    if (!ost->frame_rate.num && ist)
        ost->frame_rate = ist->stream->r_frame_rate;
    if (!ost->frame_rate.num) {
        ost->frame_rate = AVRational{25, 1};
        av_log(nullptr, AV_LOG_WARNING,
               "No information about the input framerate is available. Falling back to a default value "
               "of 25fps for output stream #%d:%d. Use the -r option if you want a different "
               "framerate.\n",
               ost->file_index, ost->index);
    }
    // Encoders with a fixed list of rates get the nearest listed one unless force_fps is set.
    if (ost->encoder->supported_framerates && !ost->force_fps) {
        int nearest = av_find_nearest_q_idx(ost->frame_rate, ost->encoder->supported_framerates);
        ost->frame_rate = ost->encoder->supported_framerates[nearest];
    }
    // The rate is reduced to a numerator and denominator of at most 65535, because MPEG-4 stores
    // its time resolution in 16 bits.
    if (ost->encoder->id == AV_CODEC_ID_MPEG4)
        av_reduce(&ost->frame_rate.num, &ost->frame_rate.den, ost->frame_rate.num, ost->frame_rate.den,
                  65535);
}

// Whether the encoder's pictures are image files (JPEG, PNG, BMP, GIF and
// the like), which muxers can carry as cover art.
bool makes_still_images(const AVCodec *encoder)
{
    // A codec counts as a still-image codec when any of its descriptor's MIME types starts with
    // "image/"; a codec without a descriptor or MIME list does not.
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(encoder->id);
    if (!descriptor || !descriptor->mime_types)
        return false;
    for (const char *const *type = descriptor->mime_types; *type; type++)
        if (std::strncmp(*type, "image/", 6) == 0)
            return true;
    return false;
}

// The source's disposition, but a cover picture turned into video by an
// encoder of moving pictures is no cover any more: muxers such as MP4's
// would look for a cover-image tag for it and refuse the file.
int encoded_disposition(const OutputStream *ost, const InputStream *ist)
{
    // For example, a cover JPEG re-encoded to H.264 loses AV_DISPOSITION_ATTACHED_PIC, while one
    // re-encoded to PNG keeps it.
    int disposition = ist->stream->disposition;
    if ((disposition & AV_DISPOSITION_ATTACHED_PIC) && !makes_still_images(ost->encoder))
        disposition &= ~AV_DISPOSITION_ATTACHED_PIC;
    return disposition;
}

// Returns 0 or a negative AVERROR code.
int set_encoder_parameters(OutputStream *ost)
{
    OutputFile *of = output_files[ost->file_index];
    InputStream *ist = source_of(ost);
    AVCodecContext *enc = ost->encoder_context;
    const AVCodecContext *dec = ist ? ist->decoder_context : nullptr;
    AVFilterContext *sink = sink_of(ost);

    set_encoder_metadata(ost, of);
    // Any "rotate" tag is removed from the output stream's metadata.
    av_dict_set(&ost->stream->metadata, "rotate", nullptr, 0);

    // With a source, its disposition and chroma siting carry over. Without one, the stream is
    // marked default only when it is the only audio or video stream of its type in the file;
    // otherwise the disposition is left as it is.
    if (ist) {
        ost->stream->disposition = encoded_disposition(ost, ist);
        enc->chroma_sample_location = dec->chroma_sample_location;
    } else {
        bool alone = true;
        for (unsigned j = 0; j < of->context->nb_streams; j++) {
            const AVStream *other = of->context->streams[j];
            if (other != ost->stream && other->codecpar->codec_type == ost->stream->codecpar->codec_type)
                alone = false;
        }
        const AVMediaType type = ost->stream->codecpar->codec_type;
        if (alone && (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO))
            ost->stream->disposition = AV_DISPOSITION_DEFAULT;
    }

    // The frame rate is fixed here because the video case below derives the encoder time base from
    // it.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
        set_video_frame_rate(ost);

    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        // Encoded audio and video take their format from a buffer sink; a stream with no sink
        // cannot be set up and gets EINVAL.
        if (!sink)
            return AVERROR(EINVAL);
        enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink));
        enc->sample_rate = av_buffersink_get_sample_rate(sink);
        // The old layout may own an allocated channel map, so it is cleared before the sink's
        // layout is written into the same struct.
        av_channel_layout_uninit(&enc->ch_layout);
        int ret = av_buffersink_get_ch_layout(sink, &enc->ch_layout);
        if (ret < 0)
            return ret;
        // Without a decoder (a graph of several inputs) the depth stays unknown.
        if (dec)
            enc->bits_per_raw_sample =
                FFMIN(dec->bits_per_raw_sample, av_get_bytes_per_sample(enc->sample_fmt) << 3);
        // Audio defaults to one tick per sample, such as 1/48000.
        set_encoder_time_base(ost, AVRational{1, enc->sample_rate});
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        if (!sink)
            return AVERROR(EINVAL);
        // Video defaults to one tick per frame: 25/1 gives 1/25, and 30000/1001 gives 1001/30000.
        set_encoder_time_base(ost, av_inv_q(ost->frame_rate));
        // A time base with a zero part is replaced by the sink's time base.
        if (!enc->time_base.num || !enc->time_base.den)
            enc->time_base = av_buffersink_get_time_base(sink);
        // A tick shorter than 1 ms means more than 1000 frames per second. The warning is given
        // only under sync modes that make constant-rate output: CFR, VSCFR, or AUTO with a muxer
        // that lacks variable frame rate support.
        if (av_q2d(enc->time_base) < 0.001 && video_sync_method != VSYNC_PASSTHROUGH &&
            (video_sync_method == VSYNC_CFR || video_sync_method == VSYNC_VSCFR ||
             (video_sync_method == VSYNC_AUTO && !(of->context->oformat->flags & AVFMT_VARIABLE_FPS))))
            av_log(nullptr, AV_LOG_WARNING,
                   "Frame rate very high for a muxer not efficiently supporting it.\n"
                   "Please consider specifying a lower framerate, a different muxer or -vsync 2\n");
        enc->width = av_buffersink_get_w(sink);
        enc->height = av_buffersink_get_h(sink);
        // frame_aspect_ratio is a display aspect, and SAR = DAR × height / width. For example,
        // -aspect 16:9 at 720x576 gives 16·576 / (9·720) = 64/45.
        enc->sample_aspect_ratio = ost->frame_aspect_ratio.num
                                       ? av_mul_q(ost->frame_aspect_ratio, AVRational{enc->height, enc->width})
                                       : av_buffersink_get_sample_aspect_ratio(sink);
        ost->stream->sample_aspect_ratio = enc->sample_aspect_ratio;
        enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
        const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(enc->pix_fmt);
        // The depth is capped by the first component's depth in the output pixel format.
        if (dec && descriptor)
            enc->bits_per_raw_sample = FFMIN(dec->bits_per_raw_sample, descriptor->comp[0].depth);
        enc->framerate = ost->frame_rate;
        ost->stream->avg_frame_rate = ost->frame_rate;
        // When there is no decoder, or when the size or pixel format differs from the decoder's,
        // the value set above is replaced by frame_bits_per_raw_sample.
        if (!dec || enc->width != dec->width || enc->height != dec->height || enc->pix_fmt != dec->pix_fmt)
            enc->bits_per_raw_sample = frame_bits_per_raw_sample;
        // 0 gives bottom field first and 1 gives top field first; any other value leaves
        // field_order unchanged.
        if (ost->top_field_first == 0)
            enc->field_order = AV_FIELD_BB;
        else if (ost->top_field_first == 1)
            enc->field_order = AV_FIELD_TT;
        // This must come after the time base is set, because the forced times are rescaled into
        // enc->time_base.
        int ret = set_forced_key_frames(ost);
        if (ret < 0)
            return ret;
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitles are timed in microseconds, and they take the input's canvas size when no width
        // was set.
        enc->time_base = AV_TIME_BASE_Q;
        if (!enc->width && ist) {
            enc->width = ist->stream->codecpar->width;
            enc->height = ist->stream->codecpar->height;
        }
        break;
    default:
        break;
    }
    // Packets are muxed in the encoder time base until write_header_if_ready may switch a stream
    // to the muxer's chosen time base.
    ost->mux_time_base = enc->time_base;
    return 0;
}

// Copies the side data of a source stream to an output stream, skipping
// type skip; a display matrix is reset to no rotation when reset_rotation.
int copy_stream_side_data(AVStream *to, const AVStream *from, int skip, bool reset_rotation)
{
    // A skip of -1 matches no type, so every entry is copied. Each entry gets a fresh buffer of
    // the same size in the destination stream.
    for (int i = 0; i < from->nb_side_data; i++) {
        const AVPacketSideData &side = from->side_data[i];
        if (side.type == skip)
            continue;
        uint8_t *data = av_stream_new_side_data(to, side.type, side.size);
        if (!data)
            return AVERROR(ENOMEM);
        memcpy(data, side.data, side.size);
        // When reset_rotation is set, the copied display matrix is rewritten to a rotation of 0
        // degrees.
        if (reset_rotation && side.type == AV_PKT_DATA_DISPLAYMATRIX)
            av_display_rotation_set(reinterpret_cast<int32_t *>(data), 0);
    }
    return 0;
}

bool is_subtitle_kind_mismatch(const AVCodecContext *dec, const AVCodecContext *enc)
{
    // Only a known text kind against a known bitmap kind counts as a mismatch; codecs without a
    // descriptor or without either property pass.
    const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
    const AVCodecDescriptor *input = avcodec_descriptor_get(dec->codec_id);
    const AVCodecDescriptor *output = avcodec_descriptor_get(enc->codec_id);
    const int input_kind = input ? input->props & kinds : 0;
    const int output_kind = output ? output->props & kinds : 0;
    return input_kind && output_kind && input_kind != output_kind;
}

int init_encoded_stream(OutputStream *ost, char *error)
{
    InputStream *ist = source_of(ost);
    AVCodecContext *enc = ost->encoder_context;
    AVFilterContext *sink = sink_of(ost);

    // Parameters come first, because the sink frame size, the hardware frames check and
    // avcodec_open2 all read what this sets.
    int ret = set_encoder_parameters(ost);
    if (ret < 0)
        return ret;

    if (ist && ist->decoder_context->subtitle_header) {
        const int size = ist->decoder_context->subtitle_header_size;
        // One extra zeroed byte is allocated so the copied header ends in a NUL.
        enc->subtitle_header = static_cast<uint8_t *>(av_mallocz(size + 1));
        if (!enc->subtitle_header)
            return AVERROR(ENOMEM);
        memcpy(enc->subtitle_header, ist->decoder_context->subtitle_header, size);
        enc->subtitle_header_size = size;
    }
    // The thread count defaults to "auto" unless the user gave one.
    av_dict_set(&ost->encoder_options, "threads", "auto", AV_DICT_DONT_OVERWRITE);

    AVBufferRef *frames = sink ? av_buffersink_get_hw_frames_ctx(sink) : nullptr;
    // The sink's hardware frames context is handed to the encoder only when the sink really
    // outputs that pool's surface format; otherwise the encoder gets its own device setup.
    if (frames && reinterpret_cast<AVHWFramesContext *>(frames->data)->format == av_buffersink_get_format(sink)) {
        enc->hw_frames_ctx = av_buffer_ref(frames);
        if (!enc->hw_frames_ctx)
            return AVERROR(ENOMEM);
    } else {
        ret = setup_encoder_device(ost);
        if (ret < 0) {
            snprintf(error, SETUP_ERROR_SIZE, "Device setup failed for encoder on output stream #%d:%d : %s",
                     ost->file_index, ost->index, error_text(ret).c_str());
            return AVERROR(ENOMEM);
        }
    }

    if (ist && ist->decoder && ist->decoder->type == AVMEDIA_TYPE_SUBTITLE &&
        ost->encoder->type == AVMEDIA_TYPE_SUBTITLE && is_subtitle_kind_mismatch(ist->decoder_context, enc)) {
        snprintf(error, SETUP_ERROR_SIZE,
                 "Subtitle encoding currently only possible from text to text or bitmap to bitmap");
        return AVERROR_INVALIDDATA;
    }

    ret = avcodec_open2(enc, ost->encoder, &ost->encoder_options);
    if (ret < 0) {
        // An experimental codec refused by avcodec_open2 ends the run through exit_engine instead
        // of being reported as a stream error.
        if (ret == AVERROR_EXPERIMENTAL)
            exit_engine(1);
        snprintf(error, SETUP_ERROR_SIZE,
                 "Error while opening encoder for output stream #%d:%d - maybe incorrect parameters such "
                 "as bit_rate, rate, width or height",
                 ost->file_index, ost->index);
        return ret;
    }
    // An encoder with a fixed frame size learns that size only on open, so the sink is told
    // afterwards to cut audio into frames of exactly enc->frame_size samples.
    if (sink && ost->encoder->type == AVMEDIA_TYPE_AUDIO &&
        !(ost->encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(sink, enc->frame_size);
    // avcodec_open2 leaves options it did not use in the dictionary. The first one is logged at
    // fatal level, but setup goes on.
    if (const AVDictionaryEntry *left = av_dict_get(ost->encoder_options, "", nullptr, AV_DICT_IGNORE_SUFFIX))
        av_log(nullptr, AV_LOG_FATAL, "Option %s not found.\n", left->key);
    // A rate below 1000 bit/s is usually a kbit/s value typed by mistake. Codec2 is exempt because
    // its real rates are that low.
    if (enc->bit_rate && enc->bit_rate < 1000 && enc->codec_id != AV_CODEC_ID_CODEC2)
        av_log(nullptr, AV_LOG_WARNING,
               "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");

    // Copying after the open carries over what the encoder set at init, such as extradata.
    if (avcodec_parameters_from_context(ost->stream->codecpar, enc) < 0)
        av_log(nullptr, AV_LOG_FATAL, "Error initializing the output stream codec context.\n");

    // Side data the encoder produced is copied first. The source's CPB properties are then
    // skipped, because they describe the source bitstream and not this encoder's.
    for (int i = 0; i < enc->nb_coded_side_data; i++) {
        const AVPacketSideData &side = enc->coded_side_data[i];
        uint8_t *data = av_stream_new_side_data(ost->stream, side.type, side.size);
        if (!data)
            return AVERROR(ENOMEM);
        memcpy(data, side.data, side.size);
    }
    if (ist) {
        ret = copy_stream_side_data(ost->stream, ist->stream, AV_PKT_DATA_CPB_PROPERTIES, ist->autorotate);
        if (ret < 0)
            return ret;
    }

    AVStream *st = ost->stream;
    // Unless the muxer already set a time base, the encoder's is used. Adding 0/1 yields a reduced
    // copy, so 2/50 becomes 1/25.
    if (st->time_base.num <= 0 || st->time_base.den <= 0)
        st->time_base = av_add_q(enc->time_base, AVRational{0, 1});
    // An unknown output duration is taken from the input and rescaled into the output time base.
    if (st->duration <= 0 && ist && ist->stream->duration > 0)
        st->duration = av_rescale_q(ist->stream->duration, ist->stream->time_base, st->time_base);
    return 0;
}

int init_copied_stream(OutputStream *ost)
{
    OutputFile *of = output_files[ost->file_index];
    InputStream *ist = source_of(ost);
    // A copied stream needs a source and no filter graph output.
    ENGINE_CHECK(ist && !ost->graph_output);
    AVCodecContext *enc = ost->encoder_context;
    AVCodecParameters *par_dst = ost->stream->codecpar;
    const AVCodecParameters *par_src = ost->reference_parameters;
    uint32_t codec_tag = par_dst->codec_tag;

    // The source parameters pass through a codec context so that the user's codec options apply.
    // The result becomes reference_parameters, which is then copied to the stream.
    int ret = avcodec_parameters_to_context(enc, ist->stream->codecpar);
    if (ret >= 0)
        ret = av_opt_set_dict(enc, &ost->encoder_options);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error setting up codec context options.\n");
        return ret;
    }
    ret = avcodec_parameters_from_context(ost->reference_parameters, enc);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error getting reference codec parameters.\n");
        return ret;
    }

    // A tag set by the user is kept. Otherwise the source tag is used only if the muxer has no tag
    // table, if its table maps that tag back to the same codec, or if it has no tag for that codec
    // at all; otherwise the tag stays 0.
    if (!codec_tag) {
        const AVCodecTag *const *tags = of->context->oformat->codec_tag;
        unsigned tag_for_codec = 0;
        if (!tags || av_codec_get_id(tags, par_src->codec_tag) == par_src->codec_id ||
            !av_codec_get_tag2(tags, par_src->codec_id, &tag_for_codec))
            codec_tag = par_src->codec_tag;
    }
    ret = avcodec_parameters_copy(par_dst, par_src);
    if (ret < 0)
        return ret;
    par_dst->codec_tag = codec_tag;

    // A forced input rate stands in for -r, and avg_frame_rate is set only when some rate is
    // known.
    if (!ost->frame_rate.num)
        ost->frame_rate = ist->forced_frame_rate;
    if (ost->frame_rate.num)
        ost->stream->avg_frame_rate = ost->frame_rate;

    // copy_time_base selects which timing source the muxer's stream timing is taken from.
    ret = avformat_transfer_internal_stream_timing_info(of->context->oformat, ost->stream, ist->stream,
                                                        static_cast<AVTimebaseSource>(copy_time_base));
    if (ret < 0)
        return ret;
    // The same fallback as for encoded streams, this time using the codec time base reported for
    // the stream.
    if (ost->stream->time_base.num <= 0 || ost->stream->time_base.den <= 0)
        ost->stream->time_base = av_add_q(av_stream_get_codec_timebase(ost->stream), AVRational{0, 1});
    if (ost->stream->duration <= 0 && ist->stream->duration > 0)
        ost->stream->duration = av_rescale_q(ist->stream->duration, ist->stream->time_base, ost->stream->time_base);

    // The disposition is copied as it stands; a -disposition option is applied afterwards in
    // apply_disposition.
    ost->stream->disposition = ist->stream->disposition;
    ret = copy_stream_side_data(ost->stream, ist->stream, -1, false);
    if (ret < 0)
        return ret;
    // An overriding display matrix is written after the source's side data has been copied.
    if (ost->rotation_overridden) {
        auto *matrix = reinterpret_cast<int32_t *>(
            av_stream_new_side_data(ost->stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
        if (!matrix)
            return AVERROR(ENOMEM);
        av_display_rotation_set(matrix, -ost->rotation_override);
    }

    switch (par_dst->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // 256 is the neutral -vol value, and any other value is only logged, because copied audio
        // is never decoded.
        if (audio_volume != 256)
            av_log(nullptr, AV_LOG_FATAL, "-acodec copy and -vol are incompatible (frames are not decoded)\n");
        // These MP3 block_align values, and any AC-3 block_align, are cleared to 0 in the output
        // parameters.
        if ((par_dst->block_align == 1 || par_dst->block_align == 1152 || par_dst->block_align == 576) &&
            par_dst->codec_id == AV_CODEC_ID_MP3)
            par_dst->block_align = 0;
        if (par_dst->codec_id == AV_CODEC_ID_AC3)
            par_dst->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        AVRational sar;
        // The sample aspect ratio comes from the first available of -aspect (with the same DAR to
        // SAR formula as for encoding), the stream's SAR, and the codec's SAR.
        if (ost->frame_aspect_ratio.num) {
            sar = av_mul_q(ost->frame_aspect_ratio, AVRational{par_dst->height, par_dst->width});
            av_log(nullptr, AV_LOG_WARNING, "Overriding aspect ratio with stream copy may produce invalid files\n");
        } else if (ist->stream->sample_aspect_ratio.num) {
            sar = ist->stream->sample_aspect_ratio;
        } else {
            sar = par_src->sample_aspect_ratio;
        }
        ost->stream->sample_aspect_ratio = par_dst->sample_aspect_ratio = sar;
        ost->stream->avg_frame_rate = ist->stream->avg_frame_rate;
        ost->stream->r_frame_rate = ist->stream->r_frame_rate;
        break;
    }
    default:
        break;
    }
    // Copied packets keep input timestamps, so they are muxed in the input time base.
    ost->mux_time_base = ist->stream->time_base;
    return 0;
}

// One flags option with unit "flags" and its named constants, closed by an empty entry. The shared
// unit is what lets av_opt_eval_flags resolve names like "forced" in a -disposition string.
const AVOption disposition_options[] = {
    {"disposition", nullptr, 0, AV_OPT_TYPE_FLAGS, {.i64 = 0}, static_cast<double>(INT64_MIN),
     static_cast<double>(INT64_MAX), 0, "flags"},
#define DISPOSITION(name, value) {name, nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = value}, 0, 0, 0, "flags"}
    DISPOSITION("default", AV_DISPOSITION_DEFAULT),
    DISPOSITION("dub", AV_DISPOSITION_DUB),
    DISPOSITION("original", AV_DISPOSITION_ORIGINAL),
    DISPOSITION("comment", AV_DISPOSITION_COMMENT),
    DISPOSITION("lyrics", AV_DISPOSITION_LYRICS),
    DISPOSITION("karaoke", AV_DISPOSITION_KARAOKE),
    DISPOSITION("forced", AV_DISPOSITION_FORCED),
    DISPOSITION("hearing_impaired", AV_DISPOSITION_HEARING_IMPAIRED),
    DISPOSITION("visual_impaired", AV_DISPOSITION_VISUAL_IMPAIRED),
    DISPOSITION("clean_effects", AV_DISPOSITION_CLEAN_EFFECTS),
    DISPOSITION("attached_pic", AV_DISPOSITION_ATTACHED_PIC),
    DISPOSITION("captions", AV_DISPOSITION_CAPTIONS),
    DISPOSITION("descriptions", AV_DISPOSITION_DESCRIPTIONS),
    DISPOSITION("dependent", AV_DISPOSITION_DEPENDENT),
    DISPOSITION("metadata", AV_DISPOSITION_METADATA),
#undef DISPOSITION
    {},
};

// Wraps the table in an AVClass so the AVOption functions can look up the constants.
const AVClass disposition_class = options_class(disposition_options);

// Without -disposition, the disposition set by the init functions stands.
int apply_disposition(OutputStream *ost)
{
    if (!ost->disposition)
        return 0;
    // The AVOption API expects an object whose first member points to its AVClass, so the address
    // of a local pointer serves as that object.
    const AVClass *object = &disposition_class;
    return av_opt_eval_flags(&object, &disposition_options[0], ost->disposition, &ost->stream->disposition);
}

// Filters are chained in order. Each one takes parameters and time base from the previous filter's
// output, and the first takes them from the stream. The last filter's output then replaces the
// stream's codecpar and time base, so the header describes the filtered packets.
int init_bitstream_filters(OutputStream *ost)
{
    for (int i = 0; i < ost->bitstream_filter_count; i++) {
        AVBSFContext *context = ost->bitstream_filter_contexts[i];
        const AVBSFContext *previous = i ? ost->bitstream_filter_contexts[i - 1] : nullptr;
        int ret = avcodec_parameters_copy(context->par_in, previous ? previous->par_out : ost->stream->codecpar);
        if (ret < 0)
            return ret;
        context->time_base_in = previous ? previous->time_base_out : ost->stream->time_base;
        ret = av_bsf_init(context);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing bitstream filter: %s\n", context->filter->name);
            return ret;
        }
    }
    if (ost->bitstream_filter_count) {
        const AVBSFContext *last = ost->bitstream_filter_contexts[ost->bitstream_filter_count - 1];
        int ret = avcodec_parameters_copy(ost->stream->codecpar, last->par_out);
        if (ret < 0)
            return ret;
        ost->stream->time_base = last->time_base_out;
    }
    return 0;
}

// A decoder or encoder name as the mapping report writes it.
const char *coder_name(const AVCodec *codec)
{
    // "native" marks a coder whose name equals its codec descriptor's name; any other coder is
    // shown by its own name.
    if (!codec)
        return "?";
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec->id);
    return descriptor && !strcmp(codec->name, descriptor->name) ? "native" : codec->name;
}

const char *codec_descriptor_name(const AVCodec *codec)
{
    // The codec's descriptor name, or "?" when there is no codec or descriptor.
    const AVCodecDescriptor *descriptor = codec ? avcodec_descriptor_get(codec->id) : nullptr;
    return descriptor ? descriptor->name : "?";
}

// Lines are logged for inputs into complex graphs, outputs of complex graphs, attachments, and
// direct input-to-output mappings. Simple graphs show only as direct mappings, and graph numbers
// appear only when there is more than one graph.
void log_stream_mapping()
{
    av_log(nullptr, AV_LOG_INFO, "Stream mapping:\n");
    for (int i = 0; i < input_stream_count; i++) {
        const InputStream *ist = input_streams[i];
        for (int j = 0; j < ist->filter_input_count; j++) {
            const InputFilter *input = ist->filter_inputs[j];
            if (graph_is_simple(input->owner))
                continue;
            av_log(nullptr, AV_LOG_INFO, "  Stream #%d:%d (%s) -> %s", ist->file_index, ist->stream->index,
                   ist->decoder ? ist->decoder->name : "?", input->name ? input->name : "");
            if (filter_graph_count > 1)
                av_log(nullptr, AV_LOG_INFO, " (graph %d)", input->owner->index);
            av_log(nullptr, AV_LOG_INFO, "\n");
        }
    }
    for (int i = 0; i < output_stream_count; i++) {
        const OutputStream *ost = output_streams[i];
        if (ost->attachment_name) {
            av_log(nullptr, AV_LOG_INFO, "  File %s -> Stream #%d:%d\n", ost->attachment_name,
                   ost->file_index, ost->index);
            continue;
        }
        if (ost->graph_output && !graph_is_simple(ost->graph_output->owner)) {
            av_log(nullptr, AV_LOG_INFO, "  %s", ost->graph_output->name ? ost->graph_output->name : "");
            if (filter_graph_count > 1)
                av_log(nullptr, AV_LOG_INFO, " (graph %d)", ost->graph_output->owner->index);
            av_log(nullptr, AV_LOG_INFO, " -> Stream #%d:%d (%s)\n", ost->file_index, ost->index,
                   ost->encoder ? ost->encoder->name : "?");
            continue;
        }
        const InputStream *ist = source_of(ost);
        if (!ist)
            continue;
        av_log(nullptr, AV_LOG_INFO, "  Stream #%d:%d -> #%d:%d", ist->file_index, ist->stream->index,
               ost->file_index, ost->index);
        // The sync stream is shown only when it differs from the source.
        if (ost->sync_stream && ost->sync_stream != ist)
            av_log(nullptr, AV_LOG_INFO, " [sync #%d:%d]", ost->sync_stream->file_index,
                   ost->sync_stream->stream->index);
        if (ost->stream_copy)
            av_log(nullptr, AV_LOG_INFO, " (copy)");
        else
            av_log(nullptr, AV_LOG_INFO, " (%s (%s) -> %s (%s))", codec_descriptor_name(ist->decoder),
                   coder_name(ist->decoder), codec_descriptor_name(ost->encoder), coder_name(ost->encoder));
        av_log(nullptr, AV_LOG_INFO, "\n");
    }
}

// A frame-threaded decoder with a get_format callback of ours hands the start
// of every frame back to this thread unless its callbacks may run on the
// decoder's own threads (libavcodec 5.1): the conversion loop then waits,
// once a packet, for a decoder thread to be scheduled. choose_pixel_format
// writes the stream's record only when it picks a hardware format, so a
// stream decoded in software lets its callbacks run there.
void allow_callbacks_on_decoder_threads(InputStream *ist)
{
#if FF_API_THREAD_SAFE_CALLBACKS
    if (ist->hwaccel_kind != HWACCEL_NONE)
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ist->decoder_context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#else
    (void)ist;
#endif
}

// Decoder threads when the input's options do not say. An audio decoder does
// a small share of a conversion's work, and frame threads cost it more in
// hand-overs between threads than they save: a FLAC track to MP3 takes about
// 5 % more CPU time with them. Video decoders take the library's automatic
// count.
const char *default_decoder_threads(const InputStream *ist)
{
    return ist->decoder_context->codec_type == AVMEDIA_TYPE_AUDIO ? "1" : "auto";
}

}  // namespace

// Only streams with a decode demand get a decoder. Every stream has its next decode and
// presentation times reset. Errors are written into error, a buffer of SETUP_ERROR_SIZE bytes.
int open_decoder(int index, char *error)
{
    InputStream *ist = input_streams[index];
    if (ist->decode_demand) {
        const AVCodec *codec = ist->decoder;
        AVCodecContext *dec = ist->decoder_context;
        if (!codec) {
            snprintf(error, SETUP_ERROR_SIZE, "Decoder (codec %s) not found for input stream #%d:%d",
                     avcodec_get_name(ist->stream->codecpar->codec_id), ist->file_index, ist->stream->index);
            return AVERROR(EINVAL);
        }
        // opaque and get_format must be in place before avcodec_open2, because choose_pixel_format
        // can run during the open.
        dec->opaque = ist;
        dec->get_format = choose_pixel_format;
        // compute_edt is requested only when DVB subtitles are decoded for output, and the user's
        // own value is kept.
        if (codec->id == AV_CODEC_ID_DVB_SUBTITLE && (ist->decode_demand & DECODE_FOR_OUTPUT)) {
            av_dict_set(&ist->decoder_options, "compute_edt", "1", AV_DICT_DONT_OVERWRITE);
            if (ist->decode_demand & DECODE_FOR_FILTER)
                av_log(nullptr, AV_LOG_WARNING,
                       "Warning using DVB subtitles for filtering and output at the same time is not fully "
                       "supported, also see -compute_edt [0|1]\n");
        }
        dec->pkt_timebase = ist->stream->time_base;
        av_dict_set(&ist->decoder_options, "threads", default_decoder_threads(ist), AV_DICT_DONT_OVERWRITE);
        // An attached picture is always decoded with one thread, overriding any thread count
        // given.
        if (ist->stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            av_dict_set(&ist->decoder_options, "threads", "1", 0);

        // The device and the thread-safe callback setting are applied before avcodec_open2,
        // because the decoder reads them when it opens.
        int ret = setup_decoder_device(ist);
        if (ret < 0) {
            snprintf(error, SETUP_ERROR_SIZE, "Device setup failed for decoder on input stream #%d:%d : %s",
                     ist->file_index, ist->stream->index, error_text(ret).c_str());
            return ret;
        }
        allow_callbacks_on_decoder_threads(ist);
        ret = avcodec_open2(dec, codec, &ist->decoder_options);
        if (ret < 0) {
            if (ret == AVERROR_EXPERIMENTAL)
                exit_engine(1);
            snprintf(error, SETUP_ERROR_SIZE, "Error while opening decoder for input stream #%d:%d : %s",
                     ist->file_index, ist->stream->index, error_text(ret).c_str());
            return ret;
        }
        if (const AVDictionaryEntry *left =
                av_dict_get(ist->decoder_options, "", nullptr, AV_DICT_IGNORE_SUFFIX))
            av_log(nullptr, AV_LOG_FATAL, "Option %s not found.\n", left->key);
    }
    ist->next_decode_time = AV_NOPTS_VALUE;
    ist->next_presentation_time = AV_NOPTS_VALUE;
    return 0;
}

int init_output_stream(OutputStream *ost, char *error)
{
    int ret = 0;
    // A stream that is neither encoded nor copied skips straight to disposition and bitstream
    // filters.
    if (ost->needs_encoding)
        ret = init_encoded_stream(ost, error);
    else if (ost->stream_copy)
        ret = init_copied_stream(ost);
    if (ret < 0)
        return ret;

    ret = apply_disposition(ost);
    if (ret < 0)
        return ret;
    ret = init_bitstream_filters(ost);
    if (ret < 0)
        return ret;

    // The stream counts as initialized before the header attempt, so that it is included in
    // write_header_if_ready's check for every stream.
    ost->initialized = 1;
    return write_header_if_ready(output_files[ost->file_index], ost->file_index);
}

void init_output_stream_or_give_up(OutputStream *ost)
{
    // Runs once per stream: not again after success, and not again after a failure.
    if (ost->initialized || ost->encoder_failed)
        return;
    char error[SETUP_ERROR_SIZE] = "";
    int ret = init_output_stream(ost, error);
    if (ret >= 0)
        return;
    // The specific message from setup is preferred; otherwise the error code's text is shown.
    av_log(nullptr, AV_LOG_ERROR, "Error initializing output stream %d:%d -- %s\n", ost->file_index, ost->index,
           error[0] ? error : error_text(ret).c_str());
    // Its file can no longer get a header: nothing more is fed to it, and
    // its encoder is not asked again at the end.
    ost->encoder_failed = 1;
    const OutputFile *of = output_files[ost->file_index];
    for (unsigned i = 0; i < of->context->nb_streams; i++)
        output_streams[of->stream_base + static_cast<int>(i)]->finished = ENCODER_FINISHED | MUXER_FINISHED;
}

int write_header_if_ready(OutputFile *of, int file_index)
{
    // The header waits until every stream of the file is initialized; until then this returns 0
    // and writes nothing.
    for (unsigned i = 0; i < of->context->nb_streams; i++)
        if (!output_streams[of->stream_base + static_cast<int>(i)]->initialized)
            return 0;

    // The interrupt callback is set before writing the header, so a blocking header write can be
    // interrupted.
    of->context->interrupt_callback = interrupt_callback;
    int ret = avformat_write_header(of->context, &of->options);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Could not write header for output file #%d (incorrect codec parameters ?): %s\n",
               file_index, error_text(ret).c_str());
        return ret;
    }
    of->header_written = 1;
    av_dump_format(of->context, file_index, of->context->url, 1);

    for (unsigned i = 0; i < of->context->nb_streams; i++) {
        OutputStream *ost = output_streams[of->stream_base + static_cast<int>(i)];
        // Only a stream with nothing queued switches to the muxer's time base; a stream with
        // queued packets keeps its earlier base here.
        if (!av_fifo_can_read(ost->pending_packets))
            ost->mux_time_base = ost->stream->time_base;
        AVPacket *packet = nullptr;
        // Packets queued while the header was pending are muxed now, in order, and freed.
        while (av_fifo_read(ost->pending_packets, &packet, 1) >= 0) {
            mux_packet(of, packet, ost, true);
            av_packet_free(&packet);
        }
    }
    return 0;
}

int transcode_setup()
{
    char error[SETUP_ERROR_SIZE] = "";
    int ret = 0;
    // Per-stream statistics are reset, with -1 meaning no value has been measured yet.
    run_failure = 0;

    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        ost->quality = -1;
        ost->picture_type = AV_PICTURE_TYPE_NONE;
        for (int64_t &sum : ost->error_sums)
            sum = -1;
    }

    // A complex graph of one input feeds its outputs from that input's stream.
    for (int i = 0; i < filter_graph_count; i++) {
        FilterGraph *graph = filter_graphs[i];
        if (graph_is_simple(graph) || graph->input_count != 1)
            continue;
        for (int j = 0; j < graph->output_count; j++) {
            OutputStream *ost = graph->outputs[j]->output_stream;
            if (!ost || ost->source_index >= 0)
                continue;
            // Finds the index of the graph's one input stream, searching from the end.
            for (int k = input_stream_count - 1; k >= 0; k--) {
                if (input_streams[k] == graph->inputs[0]->source_stream) {
                    ost->source_index = k;
                    break;
                }
            }
        }
    }

    // Inputs read at their native rate (-re) start their clocks now.
    for (int i = 0; i < input_file_count; i++) {
        const InputFile *file = input_files[i];
        if (!file->native_rate)
            continue;
        for (int j = 0; j < file->stream_count; j++)
            input_streams[file->stream_base + j]->rate_start = av_gettime_relative();
    }

    // A decoder that fails to open closes the encoders opened before it.
    for (int i = 0; i < input_stream_count && ret >= 0; i++) {
        // The loop stops at the first decoder failure, and every encoder context is closed on the
        // way out.
        ret = open_decoder(i, error);
        if (ret < 0)
            for (int j = 0; j < output_stream_count; j++)
                avcodec_close(output_streams[j]->encoder_context);
    }

    // Streams fed by a filter graph start with the graph's first frame.
    for (int i = 0; i < output_stream_count && ret >= 0; i++) {
        OutputStream *ost = output_streams[i];
        if (!ost->graph_output)
            ret = init_output_stream(ost, error);
    }

    if (ret >= 0) {
        // Programs that nobody reads are skipped by the demuxer.
        for (int i = 0; i < input_file_count; i++) {
            const InputFile *file = input_files[i];
            AVFormatContext *ic = file->context;
            for (unsigned j = 0; j < ic->nb_programs; j++) {
                AVProgram *program = ic->programs[j];
                AVDiscard discard = AVDISCARD_ALL;
                for (unsigned k = 0; k < program->nb_stream_indexes; k++) {
                    const int index = static_cast<int>(program->stream_index[k]);
                    // A program stays active when any of its known streams is used; an index
                    // beyond the file's streams counts as unused.
                    if (index < file->stream_count && !input_streams[file->stream_base + index]->no_output_yet) {
                        discard = AVDISCARD_DEFAULT;
                        break;
                    }
                }
                program->discard = discard;
            }
        }

        // A format that takes no streams gets its header at once.
        for (int i = 0; i < output_file_count && ret >= 0; i++) {
            OutputFile *of = output_files[i];
            if ((of->context->oformat->flags & AVFMT_NOSTREAMS) && of->context->nb_streams == 0)
                ret = write_header_if_ready(of, i);
        }
    }

    // The mapping is logged even when setup failed, before the error is reported.
    log_stream_mapping();

    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "%s\n", error[0] ? error : error_text(ret).c_str());
        return ret;
    }
    // setup_done is set only on full success.
    setup_done = 1;
    return 0;
}
