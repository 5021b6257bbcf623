// Output streams: the encoder or stream copy, the encoder context and the
// per-stream settings of the output file's options, by media type, and the
// binding of complex filter graph outputs.
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/ffmpeg.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

constexpr char DEFAULT_PASS_LOG_PREFIX[] = "ffmpeg2pass";
// The size the muxing queue limit counts one packet as.
constexpr int64_t PACKET_RECORD_SIZE = 72;

char *copy_text_or_exit(const char *text)
{
    char *copy = av_strdup(text);
    if (!copy)
        exit_engine(1);
    return copy;
}

const char *text_for_stream(const SpecifierList &list, AVFormatContext *oc, AVStream *st, const char *name)
{
    const SpecifierOption *value = value_for_stream(list, oc, st, name, TEXT_VALUE);
    return value ? value->value.text : nullptr;
}

// Splits a comma-separated list of "name=options" items and appends one bitstream filter context
// per item, in list order, to the stream's array. A null or empty list adds nothing. For
// "a,b=x=1:y=2", filter "a" gets no options and filter "b" gets "x=1:y=2".
void add_bitstream_filters(OutputStream *ost, const char *list)
{
    while (list && *list) {
        // av_get_token returns an allocated copy of the next item, up to an unescaped ',', and
        // leaves list pointing at that separator or at the end. AvText frees the copy each
        // iteration. A null result means allocation failed.
        AvText item(av_get_token(&list, ","));
        if (!item)
            exit_engine(1);
        char *options = nullptr;
        // av_strtok cuts the item at the first '='. For example, "f=a=1:b=2" gives the name "f"
        // and leaves options pointing at "a=1:b=2".
        const char *name = av_strtok(item.get(), "=", &options);
        if (!name)
            exit_engine(1);
        const AVBitStreamFilter *filter = av_bsf_get_by_name(name);
        if (!filter)
            fatal_error("Unknown bitstream filter %s\n", name);

        // grow_array has already extended the array by one when av_bsf_alloc runs, so the new
        // context is written into the last slot, at count - 1.
        ost->bitstream_filter_contexts = grow_array(
            ost->bitstream_filter_contexts, &ost->bitstream_filter_count, ost->bitstream_filter_count + 1);
        AVBSFContext **context = &ost->bitstream_filter_contexts[ost->bitstream_filter_count - 1];
        if (av_bsf_alloc(filter, context) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error allocating a bitstream filter context\n");
            exit_engine(1);
        }
        // Options are applied only to filters that have private options. The shorthand list names
        // the first private option, so a value without a key goes to it. For example, "f=5" sets
        // that option to 5.
        if (options && *options && filter->priv_class) {
            const AVOption *first = av_opt_next((*context)->priv_data, nullptr);
            const char *shorthand[2] = {first ? first->name : nullptr, nullptr};
            if (av_opt_set_from_string((*context)->priv_data, options, shorthand, "=", ":") < 0) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing options for bitstream filter %s\n", name);
                exit_engine(1);
            }
        }
        // Steps over the ',' that av_get_token stopped at. Without this, the next call would start
        // on the separator.
        if (*list)
            ++list;
    }
}

// av_parse_ratio accepts a fraction or a number, limited by INT_MAX. The denominator must be
// positive, and the numerator must also be positive unless numerator_may_be_special is set, which
// the enc_time_base caller does. For example, "1/25" gives {1,25}, and "-1" is accepted only with
// the flag.
AVRational parse_time_base(const char *text, bool numerator_may_be_special)
{
    AVRational q{0, 0};
    if (av_parse_ratio(&q, text, INT_MAX, 0, nullptr) < 0 || q.den <= 0 ||
        (!numerator_may_be_special && q.num <= 0))
        fatal_error("Invalid time base: %s\n", text);
    return q;
}

// Returns quietly when the stream has neither a filter nor a filter script. Otherwise it logs
// which one was given (the filter text wins when both are) and ends the run, because a copied
// stream is never decoded.
void fail_on_filter_with_copy(OutputStream *ost, AVMediaType type)
{
    if (!ost->filter_option && !ost->filter_script_option)
        return;
    av_log(nullptr, AV_LOG_ERROR,
           "%s '%s' was defined for %s output stream %d:%d but codec copy was selected.\n"
           "Filtering and streamcopy cannot be used together.\n",
           ost->filter_option ? "Filtergraph" : "Filtergraph script",
           ost->filter_option ? ost->filter_option : ost->filter_script_option,
           av_get_media_type_string(type), ost->file_index, ost->index);
    exit_engine(1);
}

// Both the script and the filter text may be stored here. stream_filter_text rejects that pair
// later, when set_filter_text runs.
void take_filter_options(FileOptions *o, AVFormatContext *oc, OutputStream *ost)
{
    if (const char *script = text_for_stream(o->filter_scripts, oc, ost->stream, "filter_script"))
        ost->filter_script_option = copy_text_or_exit(script);
    if (const char *filter = text_for_stream(o->filters, oc, ost->stream, "filter"))
        ost->filter_option = copy_text_or_exit(filter);
}

// Must run after take_filter_options, because the text comes from the options taken there. A null
// result, from an unreadable script file or a failed allocation, ends the run.
void set_filter_text(OutputStream *ost)
{
    ost->filter_text = stream_filter_text(ost);
    if (!ost->filter_text)
        exit_engine(1);
}

// "start,end,q" items separated by '/'. Returns the number of items.
int parse_rc_overrides(AVCodecContext *enc, const char *text)
{
    int count = 0;
    // Runs once per '/'-separated item; p becomes null after the last one. For example,
    // "0,100,-200/101,200,3" yields two overrides: frames 0-100 with quality factor 2.0, and
    // frames 101-200 with qscale 3. It returns 2. Any item without three integers, including empty
    // text, is fatal.
    for (const char *p = text; p; count++) {
        int start = 0, end = 0, q = 0;
        if (sscanf(p, "%d,%d,%d", &start, &end, &q) != 3)
            fatal_error("error parsing rc_override\n");
        // The array grows by one entry per item. enc->rc_override is replaced only after a
        // successful reallocation, and rc_override_count always equals the number of filled
        // entries.
        auto *grown =
            static_cast<RcOverride *>(av_realloc_array(enc->rc_override, count + 1, sizeof(RcOverride)));
        if (!grown)
            fatal_error("Could not (re)allocate memory for rc_override.\n");
        enc->rc_override = grown;
        RcOverride &item = grown[count];
        item.start_frame = start;
        item.end_frame = end;
        // A positive q fixes the quantizer. Zero or a negative q sets a quality factor of -q/100
        // instead: q=-50 gives 0.5, and q=0 gives 0.
        if (q > 0) {
            item.qscale = q;
            item.quality_factor = 1.0;
        } else {
            item.qscale = 0;
            item.quality_factor = -q / 100.0;
        }
        enc->rc_override_count = count + 1;
        p = strchr(p, '/');
        if (p)
            p++;
    }
    return count;
}

// Returns 64 zeroed coefficients, the count that parse_matrix fills. If the allocation fails, the
// caller's message is reported as fatal.
uint16_t *allocate_matrix(const char *failure)
{
    auto *table = static_cast<uint16_t *>(av_calloc(64, sizeof(uint16_t)));
    if (!table)
        fatal_error("%s", failure);
    return table;
}

// Pass flags, and the pass log file the encoder reads or writes.
void set_up_passes(FileOptions *o, AVFormatContext *oc, OutputStream *ost, int override_count)
{
    // A pass value of 1 sets the pass-1 flag, 2 sets pass 2, and 3 sets both. Each flag is also
    // appended to encoder_options, so pass 3 records "+pass1+pass2" there.
    AVCodecContext *enc = ost->encoder_context;
    AVStream *st = ost->stream;
    int pass = 0;
    if (const SpecifierOption *v = value_for_stream(o->passes, oc, st, "pass", INT_VALUE))
        pass = v->value.int_value;
    if (pass & 1) {
        enc->flags |= AV_CODEC_FLAG_PASS1;
        av_dict_set(&ost->encoder_options, "flags", "+pass1", AV_DICT_APPEND);
    }
    if (pass & 2) {
        enc->flags |= AV_CODEC_FLAG_PASS2;
        av_dict_set(&ost->encoder_options, "flags", "+pass2", AV_DICT_APPEND);
    }
    // The prefix is stored even when no pass is requested; the early return below comes only
    // afterwards.
    if (const char *prefix = text_for_stream(o->pass_log_prefixes, oc, st, "passlogfile"))
        ost->log_file_prefix = copy_text_or_exit(prefix);
    if (!pass)
        return;

    // The log name is built from the prefix and the rc_override count. With no -passlogfile and no
    // overrides it is "ffmpeg2pass-0.log", and with prefix "log" and 2 overrides it is
    // "log-2.log". snprintf cuts the name off at 1023 characters.
    char name[1024];
    snprintf(name, sizeof name, "%s-%d.log",
             ost->log_file_prefix ? ost->log_file_prefix : DEFAULT_PASS_LOG_PREFIX, override_count);
    // For libx264 the name is only handed over as the "stats" option, and no file is opened here.
    // AV_DICT_DONT_OVERWRITE keeps any stats value the user already set.
    if (!strcmp(ost->encoder->name, "libx264")) {
        av_dict_set(&ost->encoder_options, "stats", name, AV_DICT_DONT_OVERWRITE);
        return;
    }
    // Reading comes before the pass-1 open below. With pass 3, the same file is first read whole
    // and only then reopened with "wb", which empties it. Swapping the two blocks would read an
    // empty log.
    if (enc->flags & AV_CODEC_FLAG_PASS2) {
        char *statistics = read_text_file(name);
        if (!statistics)
            fatal_error("Error reading log file '%s' for pass-2 encoding\n", name);
        enc->stats_in = statistics;
    }
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        ost->pass_log_file = fopen(name, "wb");
        if (!ost->pass_log_file)
            fatal_error("Cannot write log file '%s' for pass-1 encoding: %s\n", name, strerror(errno));
    }
}

// The mask of a channel layout option that codec_options_for_stream gave
// the stream ("channel_layout" as -channel_layout routes it, or "ch_layout");
// 0 when there is none or it names no native layout.
uint64_t layout_option_mask(AVDictionary *options)
{
    // "ch_layout" is looked up before "channel_layout". The first key present decides the result,
    // even when its value does not parse, in which case the result is 0.
    for (const char *key : {"ch_layout", "channel_layout"}) {
        const AVDictionaryEntry *entry = av_dict_get(options, key, nullptr, 0);
        if (!entry)
            continue;
        // The layout is zero-initialized so that av_channel_layout_uninit can run on it whether or
        // not parsing succeeded.
        AVChannelLayout layout{};
        uint64_t mask = av_channel_layout_from_string(&layout, entry->value) < 0 ? 0 : mask_of(layout);
        av_channel_layout_uninit(&layout);
        return mask;
    }
    return 0;
}

// The encoder context's channel layout. The host's layout rules every
// encoded audio stream. Without one (the engine run from a shell) the
// stream takes its count from -ac and its layout from a layout option of
// that count; with neither, the filters negotiate it.
void set_audio_channels(FileOptions *o, AVFormatContext *oc, OutputStream *ost)
{
    AVCodecContext *enc = ost->encoder_context;
    // A nonzero global layout overrides -ac and any layout option, and the channel count is taken
    // from its bit count.
    if (audio_channel_layout) {
        set_layout(&enc->ch_layout, audio_channel_layout, av_popcount64(audio_channel_layout));
        return;
    }
    const SpecifierOption *ac = value_for_stream(o->channel_counts, oc, ost->stream, "ac", INT_VALUE);
    // A missing -ac, or a value of zero or less, counts as no channel count.
    const int count = ac && ac->value.int_value > 0 ? ac->value.int_value : 0;
    const uint64_t mask = layout_option_mask(ost->encoder_options);
    // A layout is used only when no count is given or its bit count matches. For example, -ac 2
    // with a 5.1 mask (6 bits) falls back to 2 channels with no mask. No -ac with a stereo mask
    // gives stereo. With neither, the context is left as it is.
    if (mask && (!count || av_popcount64(mask) == count))
        set_layout(&enc->ch_layout, mask, av_popcount64(mask));
    else if (count)
        set_layout(&enc->ch_layout, 0, count);
}

}  // namespace

// Streams that are not video, audio or subtitle are always copied. Without a "c" value, the
// encoder is the output format's default for the type. "copy" leaves the encoder null. Any other
// name must resolve through find_codec_or_exit. The only failure returned is
// AVERROR_ENCODER_NOT_FOUND.
int select_encoder(FileOptions *o, AVFormatContext *oc, OutputStream *ost)
{
    AVStream *st = ost->stream;
    const AVMediaType type = st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE) {
        ost->stream_copy = 1;
        ost->needs_encoding = 0;
        return 0;
    }
    const char *name = text_for_stream(o->codec_names, oc, st, "c");
    if (!name) {
        // av_guess_codec picks the codec from the muxer and the output URL for this media type.
        // codec_id is written to the stream even when no encoder for it is found.
        st->codecpar->codec_id = av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, type);
        ost->encoder = avcodec_find_encoder(st->codecpar->codec_id);
        if (!ost->encoder) {
            av_log(nullptr, AV_LOG_FATAL,
                   "Automatic encoder selection failed for output stream #%d:%d. Default encoder for "
                   "format %s (codec %s) is probably disabled. Please choose an encoder manually.\n",
                   ost->file_index, ost->index, oc->oformat->name, avcodec_get_name(st->codecpar->codec_id));
            return AVERROR_ENCODER_NOT_FOUND;
        }
    } else if (!strcmp(name, "copy")) {
        ost->stream_copy = 1;
    } else {
        ost->encoder = find_codec_or_exit(name, type, true);
        st->codecpar->codec_id = ost->encoder->id;
    }
    ost->needs_encoding = !ost->stream_copy;
    return 0;
}

// Adds an AVStream to the muxer context and appends an OutputStream record to the global array,
// then applies the options every media type shares. The create_*_stream functions call it first.
// file_index assumes the file being set up is the last one added to output_files.
OutputStream *create_output_stream(FileOptions *o, AVFormatContext *oc, AVMediaType type, int source_index)
{
    AVStream *st = avformat_new_stream(oc, nullptr);
    if (!st)
        fatal_error("Could not alloc stream.\n");
    // The new stream's position in the muxer is its index. stream_ids are matched to streams by
    // that position; streams beyond the list keep their default id.
    const int index = static_cast<int>(oc->nb_streams) - 1;
    if (index < o->stream_id_count)
        st->id = o->stream_ids[index];

    OutputStream *ost = append_record(&output_streams, &output_stream_count);
    ost->file_index = output_file_count - 1;
    ost->index = index;
    ost->stream = st;
    ost->source_index = -1;
    ost->last_muxed_decode_time = AV_NOPTS_VALUE;
    ost->forced_key_frame_reference = AV_NOPTS_VALUE;
    st->codecpar->codec_type = type;

    if (select_encoder(o, oc, ost) < 0)
        fatal_error("Error selecting an encoder for stream %d:%d\n", ost->file_index, ost->index);

    // A context is allocated even for a copied stream, in which case ost->encoder is null, so that
    // later code always finds one.
    ost->encoder_context = avcodec_alloc_context3(ost->encoder);
    if (!ost->encoder_context) {
        av_log(nullptr, AV_LOG_ERROR, "Error allocating the encoding context.\n");
        exit_engine(1);
    }
    AVCodecContext *enc = ost->encoder_context;
    enc->codec_type = type;
    ost->reference_parameters = avcodec_parameters_alloc();
    if (!ost->reference_parameters) {
        av_log(nullptr, AV_LOG_ERROR, "Error allocating the encoding parameters.\n");
        exit_engine(1);
    }

    // Codec options are filtered for the chosen encoder. A copied stream gets the options that
    // match AV_CODEC_ID_NONE. Any "pre" value is fatal.
    if (ost->encoder) {
        ost->encoder_options =
            codec_options_for_stream(o->group->codec_options, ost->encoder->id, oc, st, ost->encoder);
        // Preset files are not available in this engine.
        if (const char *preset = text_for_stream(o->presets, oc, st, "pre"))
            fatal_error("Preset %s specified for stream %d:%d, but could not be opened.\n", preset,
                        ost->file_index, ost->index);
    } else {
        ost->encoder_options =
            codec_options_for_stream(o->group->codec_options, AV_CODEC_ID_NONE, oc, st, nullptr);
    }

    if (o->bitexact)
        enc->flags |= AV_CODEC_FLAG_BITEXACT;
    // time_base sets the muxer stream's time base. enc_time_base goes to the encoder time base,
    // whose numerator may be zero or negative.
    if (const char *text = text_for_stream(o->time_bases, oc, st, "time_base"))
        st->time_base = parse_time_base(text, false);
    if (const char *text = text_for_stream(o->encoder_time_bases, oc, st, "enc_time_base"))
        ost->encoder_time_base = parse_time_base(text, true);

    // INT64_MAX stands for "no frame limit" when no -frames value matches.
    ost->max_frames = INT64_MAX;
    if (const SpecifierOption *v = value_for_stream(o->max_frames, oc, st, "frames", INT64_VALUE))
        ost->max_frames = v->value.int64_value;
    // An empty specifier means the -frames entry applies to every stream. The warning is logged at
    // most once per non-video stream.
    for (int i = 0; i < o->max_frames.count; i++) {
        if (!o->max_frames.items[i].specifier[0] && type != AVMEDIA_TYPE_VIDEO) {
            av_log(nullptr, AV_LOG_WARNING,
                   "Applying unspecific -frames to non video streams, maybe you meant -vframes ?\n");
            break;
        }
    }

    // -1 marks that copypriorss was not given for this stream.
    ost->copy_prior_start = -1;
    if (const SpecifierOption *v = value_for_stream(o->copy_prior_start, oc, st, "copypriorss", INT_VALUE))
        ost->copy_prior_start = v->value.int_value;

    add_bitstream_filters(ost, text_for_stream(o->bitstream_filters, oc, st, "bsf"));

    if (const char *tag = text_for_stream(o->codec_tags, oc, st, "tag")) {
        const uint32_t value = parse_codec_tag(tag);
        st->codecpar->codec_tag = value;
        enc->codec_tag = value;
    }

    // -1 marks that no q was given; only values of 0 or more switch on fixed-quality mode.
    // global_quality is q times FF_QP2LAMBDA, truncated: q=2 gives 236.
    double quality = -1;
    if (const SpecifierOption *v = value_for_stream(o->quality_scales, oc, st, "q", DOUBLE_VALUE))
        quality = v->value.double_value;
    if (quality >= 0) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * quality);
    }

    if (const char *disposition = text_for_stream(o->dispositions, oc, st, "disposition"))
        ost->disposition = copy_text_or_exit(disposition);

    // Defaults to 128 packets, which the limit below turns into 128 * 72 = 9216. Large values are
    // capped at INT_MAX.
    int64_t queue_packets = 128;
    if (const SpecifierOption *v =
            value_for_stream(o->max_muxing_queue_sizes, oc, st, "max_muxing_queue_size", INT_VALUE))
        queue_packets = v->value.int_value;
    // Counted in 64 bits: a large -max_muxing_queue_size must not wrap round.
    ost->pending_packets_limit =
        static_cast<int>(FFMIN(queue_packets * PACKET_RECORD_SIZE, int64_t{INT_MAX}));

    // Muxers that need global headers get the encoder flag that puts codec headers in extradata
    // instead of in the stream.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    av_dict_copy(&ost->scaler_options_copy, o->group->scaler_options, 0);
    av_dict_copy(&ost->resampler_options_copy, o->group->resampler_options, 0);
    av_dict_copy(&ost->resample_options_copy, o->group->resample_options, 0);
    // Encoders with exactly 24 bits per sample get output_sample_bits=24 in the resampler options,
    // after the group options have been copied in.
    if (ost->encoder && av_get_exact_bits_per_sample(ost->encoder->id) == 24)
        av_dict_set(&ost->resampler_options_copy, "output_sample_bits", "24", 0);

    // When the stream is fed from an input stream, it syncs to that stream, marks it as used, and
    // sets the input's discard level back to the user's setting.
    ost->source_index = source_index;
    if (source_index >= 0) {
        InputStream *ist = input_streams[source_index];
        ost->sync_stream = ist;
        ist->no_output_yet = 0;
        ist->stream->discard = static_cast<AVDiscard>(ist->user_set_discard);
    }

    // A FIFO of AVPacket pointers, sized for 8 entries at the start.
    ost->pending_packets = av_fifo_alloc2(8, sizeof(AVPacket *), 0);
    if (!ost->pending_packets)
        exit_engine(1);
    return ost;
}

// Shared settings come first, then rate, aspect and filter options. A copied stream returns early,
// after copyinkf and the filter-with-copy check. Encoded streams get frame settings, matrices, rc
// overrides and passes, and the filter text last.
OutputStream *create_video_stream(FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(o, oc, AVMEDIA_TYPE_VIDEO, source_index);
    AVStream *st = ost->stream;
    AVCodecContext *enc = ost->encoder_context;

    if (const char *rate = text_for_stream(o->frame_rates, oc, st, "r")) {
        if (av_parse_video_rate(&ost->frame_rate, rate) < 0)
            fatal_error("Invalid framerate value: %s\n", rate);
        // Only a warning: with -vsync 0, a forced rate can produce invalid output.
        if (video_sync_method == 0)
            av_log(nullptr, AV_LOG_ERROR, "Using -vsync 0 and -r can produce invalid output files\n");
    }
    if (const char *aspect = text_for_stream(o->aspect_ratios, oc, st, "aspect")) {
        AVRational q{0, 0};
        // Numbers in the ratio are limited to 255, and both parts must be positive.
        if (av_parse_ratio(&q, aspect, 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
            fatal_error("Invalid aspect ratio: %s\n", aspect);
        ost->frame_aspect_ratio = q;
    }
    take_filter_options(o, oc, ost);

    if (ost->stream_copy) {
        if (const SpecifierOption *v =
                value_for_stream(o->copy_initial_nonkeyframes, oc, st, "copyinkf", INT_VALUE))
            ost->copy_initial_nonkeyframes = v->value.int_value;
        fail_on_filter_with_copy(ost, AVMEDIA_TYPE_VIDEO);
        return ost;
    }

    if (const char *size = text_for_stream(o->frame_sizes, oc, st, "s")) {
        if (av_parse_video_size(&enc->width, &enc->height, size) < 0)
            fatal_error("Invalid frame size: %s.\n", size);
    }
    enc->bits_per_raw_sample = frame_bits_per_raw_sample;
    if (const char *format = text_for_stream(o->pixel_formats, oc, st, "pix_fmt")) {
        // A leading '+' sets keep_pixel_format. "+" on its own sets it without naming a format,
        // because the lookup is skipped for an empty name.
        if (*format == '+') {
            ost->keep_pixel_format = 1;
            format++;
        }
        if (*format && (enc->pix_fmt = av_get_pix_fmt(format)) == AV_PIX_FMT_NONE)
            fatal_error("Unknown pixel format requested: %s.\n", format);
    }
    st->sample_aspect_ratio = enc->sample_aspect_ratio;
    // intra_only turns off inter frames by setting a GOP size of 0.
    if (intra_only)
        enc->gop_size = 0;

    if (const char *text = text_for_stream(o->intra_matrices, oc, st, "intra_matrix")) {
        enc->intra_matrix = allocate_matrix("Could not allocate memory for intra matrix.\n");
        parse_matrix(enc->intra_matrix, text);
    }
    if (const char *text = text_for_stream(o->chroma_intra_matrices, oc, st, "chroma_intra_matrix")) {
        enc->chroma_intra_matrix = allocate_matrix("Could not allocate memory for intra matrix.\n");
        parse_matrix(enc->chroma_intra_matrix, text);
    }
    if (const char *text = text_for_stream(o->inter_matrices, oc, st, "inter_matrix")) {
        enc->inter_matrix = allocate_matrix("Could not allocate memory for inter matrix.\n");
        parse_matrix(enc->inter_matrix, text);
    }

    // override_count stays 0 without rc_override. set_up_passes builds the pass log file name from
    // it, so the overrides must be parsed first.
    int override_count = 0;
    if (const char *text = text_for_stream(o->rc_overrides, oc, st, "rc_override"))
        override_count = parse_rc_overrides(enc, text);
    if (do_psnr)
        enc->flags |= AV_CODEC_FLAG_PSNR;
    set_up_passes(o, oc, ost, override_count);

    if (const char *frames = text_for_stream(o->forced_key_frames, oc, st, "force_key_frames"))
        ost->forced_key_frames = copy_text_or_exit(frames);
    if (const SpecifierOption *v = value_for_stream(o->force_fps, oc, st, "force_fps", INT_VALUE))
        ost->force_fps = v->value.int_value;
    // -1 marks that "top" was not given for this stream.
    ost->top_field_first = -1;
    if (const SpecifierOption *v = value_for_stream(o->top_field_first, oc, st, "top", INT_VALUE))
        ost->top_field_first = v->value.int_value;
    set_filter_text(ost);
    return ost;
}

// Builds an audio output stream. A copied stream returns after the filter check. An encoded stream
// gets its channels, sample format, rate, padding, filter text and channel maps.
OutputStream *create_audio_stream(FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(o, oc, AVMEDIA_TYPE_AUDIO, source_index);
    AVStream *st = ost->stream;
    AVCodecContext *enc = ost->encoder_context;
    enc->codec_type = AVMEDIA_TYPE_AUDIO;
    take_filter_options(o, oc, ost);

    if (ost->stream_copy) {
        fail_on_filter_with_copy(ost, AVMEDIA_TYPE_AUDIO);
        return ost;
    }

    // Channel setup runs only for encoded streams, after the filter options are taken.
    set_audio_channels(o, oc, ost);
    if (const char *format = text_for_stream(o->sample_formats, oc, st, "sample_fmt")) {
        if ((enc->sample_fmt = av_get_sample_fmt(format)) == AV_SAMPLE_FMT_NONE)
            fatal_error("Invalid sample format '%s'\n", format);
    }
    if (const SpecifierOption *v = value_for_stream(o->sample_rates, oc, st, "ar", INT_VALUE))
        enc->sample_rate = v->value.int_value;
    if (const char *pad = text_for_stream(o->audio_pads, oc, st, "apad"))
        ost->audio_pad = copy_text_or_exit(pad);
    set_filter_text(ost);

    // A channel map entry applies when its output file and stream match this stream or are -1. An
    // entry whose channel_index is -1 is appended without any input check. Other entries must name
    // this stream's own input file and stream. Matching entries are appended in option order.
    for (int n = 0; n < o->channel_map_count; n++) {
        const ChannelMapping &map = o->channel_maps[n];
        if ((map.output_file_index != -1 && map.output_file_index != ost->file_index) ||
            (map.output_stream_index != -1 && map.output_stream_index != ost->index))
            continue;
        if (map.channel_index != -1) {
            // A stream fed from a filter graph has no source stream, so the entry is logged and
            // skipped rather than matched.
            if (ost->source_index < 0) {
                av_log(nullptr, AV_LOG_FATAL, "Cannot determine input stream for channel mapping %d.%d\n",
                       ost->file_index, ost->index);
                continue;
            }
            const InputStream *ist = input_streams[ost->source_index];
            if (ist->file_index != map.file_index || ist->stream->index != map.stream_index)
                continue;
        }
        ost->channel_map = grow_array(ost->channel_map, &ost->channel_map_count, ost->channel_map_count + 1);
        ost->channel_map[ost->channel_map_count - 1] = map.channel_index;
    }
    return ost;
}

// copyinkf is read whether or not the stream is copied. A frame size is applied only to an encoded
// subtitle stream, and no filter text is built.
OutputStream *create_subtitle_stream(FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(o, oc, AVMEDIA_TYPE_SUBTITLE, source_index);
    AVStream *st = ost->stream;
    if (const SpecifierOption *v =
            value_for_stream(o->copy_initial_nonkeyframes, oc, st, "copyinkf", INT_VALUE))
        ost->copy_initial_nonkeyframes = v->value.int_value;
    if (!ost->stream_copy) {
        if (const char *size = text_for_stream(o->frame_sizes, oc, st, "s")) {
            if (av_parse_video_size(&ost->encoder_context->width, &ost->encoder_context->height, size) < 0)
                fatal_error("Invalid frame size: %s.\n", size);
        }
    }
    return ost;
}

// Only video and audio graph outputs are supported. The filter output and the new stream are
// linked both ways, and format -1 means the format is not chosen yet. A copied stream, or a stream
// with its own filter or script, is fatal. The pending link is freed once the output is bound.
OutputStream *bind_graph_output(OutputFilter *output, FileOptions *o, AVFormatContext *oc)
{
    OutputStream *ost = nullptr;
    switch (output->media_type) {
    case AVMEDIA_TYPE_VIDEO:
        ost = create_video_stream(o, oc, -1);
        break;
    case AVMEDIA_TYPE_AUDIO:
        ost = create_audio_stream(o, oc, -1);
        break;
    default:
        fatal_error("Only video and audio filters are supported currently.\n");
    }
    // A graph-fed stream has no input stream; create_output_stream already stored -1 as well.
    ost->source_index = -1;
    ost->graph_output = output;
    output->output_stream = ost;
    output->format = -1;

    if (ost->stream_copy) {
        av_log(nullptr, AV_LOG_ERROR,
               "Streamcopy requested for output stream %d:%d, which is fed from a complex filtergraph. "
               "Filtering and streamcopy cannot be used together.\n",
               ost->file_index, ost->index);
        exit_engine(1);
    }
    if (ost->filter_option || ost->filter_script_option) {
        // Names the option the user gave, so the message points at -vf/-af/-filter or at
        // -filter_script.
        const char *option = ost->filter_option ? "-vf/-af/-filter" : "-filter_script";
        av_log(nullptr, AV_LOG_ERROR,
               "%s '%s' was specified through the %s option for output stream %d:%d, which is fed from a "
               "complex filtergraph.\n%s and -filter_complex cannot be used together for the same stream.\n",
               ost->filter_option ? "Filtergraph" : "Filtergraph script",
               ost->filter_option ? ost->filter_option : ost->filter_script_option, option, ost->file_index,
               ost->index, option);
        exit_engine(1);
    }
    avfilter_inout_free(&output->pending_link);
    return ost;
}

// Returns allocated text that the caller owns: the script file's contents, a copy of the filter,
// or a passthrough graph, "null" for video and "anull" for any other type. Setting both a script
// and a filter ends the run. A null result comes from a failed read or allocation.
char *stream_filter_text(OutputStream *ost)
{
    if (ost->filter_script_option) {
        if (ost->filter_option) {
            av_log(nullptr, AV_LOG_ERROR, "Both -filter and -filter_script set for output stream #%d:%d.\n",
                   ost->file_index, ost->index);
            exit_engine(1);
        }
        return read_text_file(ost->filter_script_option);
    }
    if (ost->filter_option)
        return av_strdup(ost->filter_option);
    return av_strdup(ost->stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "null" : "anull");
}

// Reads the whole file through avio into a growing buffer. It returns allocated, NUL-terminated
// text; an empty file gives an empty string. Open, read and memory failures are logged, except a
// failed final copy, and all of them return null.
char *read_text_file(const char *file_name)
{
    AVIOContext *in = nullptr;
    if (avio_open(&in, file_name, AVIO_FLAG_READ) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error opening file %s.\n", file_name);
        return nullptr;
    }
    AVBPrint text;
    av_bprint_init(&text, 0, AV_BPRINT_SIZE_UNLIMITED);
    uint8_t block[1024];
    int ret;
    // The loop stops at 0 or a negative result. AVERROR_EOF is the normal end and is not treated
    // as an error below.
    while ((ret = avio_read(in, block, sizeof block)) > 0)
        av_bprint_append_data(&text, reinterpret_cast<const char *>(block), static_cast<unsigned>(ret));
    avio_closep(&in);
    char *result = nullptr;
    // A read error must not pass a truncated text off as the whole file.
    if ((ret < 0 && ret != AVERROR_EOF) || !av_bprint_is_complete(&text)) {
        av_log(nullptr, AV_LOG_ERROR, "Error reading file %s: %s\n", file_name,
               error_text(ret < 0 ? ret : AVERROR(ENOMEM)).c_str());
        av_bprint_finalize(&text, nullptr);
        return nullptr;
    }
    if (av_bprint_finalize(&text, &result) < 0)
        return nullptr;
    return result;
}

// Needs a table of 64 entries and fills every one from comma-separated integers; atoi turns
// non-numeric text into 0. The 64th value ends parsing before any comma is searched for, so extra
// values are ignored. Fewer values are fatal, and the error names the index of the last
// coefficient read.
void parse_matrix(uint16_t *table, const char *text)
{
    const char *p = text;
    for (int i = 0;; i++) {
        table[i] = static_cast<uint16_t>(atoi(p));
        if (i == 63)
            break;
        p = strchr(p, ',');
        if (!p)
            fatal_error("Syntax error in matrix \"%s\" at coeff %d\n", text, i);
        p++;
    }
}
