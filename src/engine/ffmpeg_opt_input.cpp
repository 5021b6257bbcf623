// Opening input files: demuxer settings from the options, opening and
// probing, the start seek, one InputStream per stream with its decoder and
// per-stream settings, and the InputFile record.
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/ffmpeg.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// Demuxer options that the per-stream options of an input imply.
void set_demuxer_options(FileOptions *o, const AVInputFormat *forced_format)
{
    // Every setting here goes into the group's format options, the same dictionary open_input_file
    // later passes to avformat_open_input. For each option the last value given wins, because each
    // read takes items[count - 1]. For example, with 44100 then 48000 given, count is 2 and
    // items[1] yields 48000.
    AVDictionary **options = &o->group->format_options;
    // True only when a format was forced and its private class declares the option. With no forced
    // format, channels and framerate are never set, while sample_rate, video_size and pixel_format
    // are set either way.
    auto has_private_option = [forced_format](const char *name) {
        const AVClass *private_class = forced_format ? forced_format->priv_class : nullptr;
        return private_class && av_opt_find(&private_class, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    };
    if (o->sample_rates.count)
        av_dict_set_int(options, "sample_rate",
                        o->sample_rates.items[o->sample_rates.count - 1].value.int_value, 0);
    if (o->channel_counts.count && has_private_option("channels"))
        av_dict_set_int(options, "channels",
                        o->channel_counts.items[o->channel_counts.count - 1].value.int_value, 0);
    if (o->frame_rates.count && has_private_option("framerate"))
        av_dict_set(options, "framerate", o->frame_rates.items[o->frame_rates.count - 1].value.text, 0);
    if (o->frame_sizes.count)
        av_dict_set(options, "video_size", o->frame_sizes.items[o->frame_sizes.count - 1].value.text, 0);
    if (o->pixel_formats.count)
        av_dict_set(options, "pixel_format", o->pixel_formats.items[o->pixel_formats.count - 1].value.text,
                    0);
}

// Makes the demuxer use the decoder named for each media type, found by its one-letter type
// specifier. A type with no name gets a null codec and AV_CODEC_ID_NONE, so these fields are
// always written.
void force_decoders(FileOptions *o, AVFormatContext *context)
{
    // Ties each specifier letter and media type to the two format-context fields that hold the
    // forced decoder and its id.
    struct {
        const char *letter;
        AVMediaType type;
        const AVCodec **codec;
        AVCodecID *id;
    } kinds[] = {
        {"v", AVMEDIA_TYPE_VIDEO, &context->video_codec, &context->video_codec_id},
        {"a", AVMEDIA_TYPE_AUDIO, &context->audio_codec, &context->audio_codec_id},
        {"s", AVMEDIA_TYPE_SUBTITLE, &context->subtitle_codec, &context->subtitle_codec_id},
        {"d", AVMEDIA_TYPE_DATA, &context->data_codec, &context->data_codec_id},
    };
    for (auto &kind : kinds) {
        const SpecifierOption *name = value_for_type(o->codec_names, kind.letter);
        // find_codec_or_exit ends the run on an unknown name or on a codec whose type differs from
        // kind.type, so a video decoder named under "a" is fatal.
        const AVCodec *codec = name ? find_codec_or_exit(name->value.text, kind.type, false) : nullptr;
        *kind.codec = codec;
        *kind.id = codec ? codec->id : AV_CODEC_ID_NONE;
    }
}

// Leaves demuxer options that nothing took: a warning at fatal level, and
// the run goes on.
void report_unused_format_options(FileOptions *o)
{
    AVDictionary **options = &o->group->format_options;
    const AVDictionaryEntry *entry = nullptr;
    // Every key that the codec options also hold is removed, so an option meant for a decoder is
    // not reported as a stray demuxer option.
    while ((entry = av_dict_get(o->group->codec_options, "", entry, AV_DICT_IGNORE_SUFFIX)))
        av_dict_set(options, entry->key, nullptr, AV_DICT_MATCH_CASE);
    // Only the first remaining entry is named, even when several are left.
    entry = av_dict_get(*options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (entry)
        av_log(nullptr, AV_LOG_FATAL, "Option %s not found.\n", entry->key);
}

void probe_streams(FileOptions *o, AVFormatContext *context, const char *file_name)
{
    // Builds one options dictionary per stream from the codec options. streams_before is kept
    // because avformat_find_stream_info may add streams, and the array holds entries only for the
    // streams that existed before the call.
    AVDictionary **per_stream = stream_info_options(context, o->group->codec_options);
    const unsigned streams_before = context->nb_streams;
    int ret = avformat_find_stream_info(context, per_stream);
    // Frees exactly the dictionaries that were built. When per_stream is null the loop does
    // nothing.
    for (unsigned i = 0; per_stream && i < streams_before; i++)
        av_dict_free(&per_stream[i]);
    av_freep(&per_stream);
    // A probe failure ends the run only when no stream was found at all. With at least one stream,
    // the file is used with whatever parameters were found.
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "%s: could not find codec parameters\n", file_name);
        if (context->nb_streams == 0)
            exit_engine(1);
    }
}

// -sseof: the start as a distance before the end of the file.
void apply_seek_from_end(FileOptions *o, AVFormatContext *context, const char *file_name)
{
    // -ss takes precedence, and the -sseof value is dropped.
    if (o->seek_time != AV_NOPTS_VALUE && o->seek_time_from_end != AV_NOPTS_VALUE) {
        av_log(nullptr, AV_LOG_WARNING, "Cannot use -ss and -sseof both, using -ss for %s\n", file_name);
        o->seek_time_from_end = AV_NOPTS_VALUE;
    }
    if (o->seek_time_from_end == AV_NOPTS_VALUE)
        return;
    // Zero is rejected too: only distances strictly before the end are accepted.
    if (o->seek_time_from_end >= 0) {
        av_log(nullptr, AV_LOG_ERROR, "-sseof value must be negative; aborting\n");
        exit_engine(1);
    }
    if (context->duration > 0) {
        // Example in AV_TIME_BASE units: a duration of 60,000,000 (60 s) and -sseof of -10,000,000
        // (-10 s) give seek_time 50,000,000 (50 s). An -sseof longer than the file makes the sum
        // negative, and the seek is then dropped.
        o->seek_time = context->duration + o->seek_time_from_end;
        if (o->seek_time < 0) {
            o->seek_time = AV_NOPTS_VALUE;
            av_log(nullptr, AV_LOG_WARNING, "-sseof value seeks to before start of file %s; ignored\n",
                   file_name);
        }
    } else {
        // seek_time stays AV_NOPTS_VALUE here, because -ss was not also given, so no seek happens.
        av_log(nullptr, AV_LOG_WARNING, "Cannot use -sseof, duration of %s not known\n", file_name);
    }
}

// Returns the file's timestamp base, having sought to it when -ss was given.
int64_t seek_to_start(FileOptions *o, AVFormatContext *context, const char *file_name)
{
    // With no -ss the base is just the container start time. When seek_timestamp is set, the -ss
    // value is taken as an absolute timestamp and start_time is not added. Example: start_time 1.4
    // s and -ss 10 s give 11.4 s.
    int64_t timestamp = o->seek_time == AV_NOPTS_VALUE ? 0 : o->seek_time;
    if (!o->seek_timestamp && context->start_time != AV_NOPTS_VALUE)
        timestamp += context->start_time;
    // With no seek requested, the base is still returned, because set_input_file_record uses it to
    // shift the file's timestamps.
    if (o->seek_time == AV_NOPTS_VALUE)
        return timestamp;

    // Only target is adjusted. The warning and the return value use the unadjusted timestamp.
    int64_t target = timestamp;
    // Decoding starts at a key frame before the target; with delayed
    // (reordered) video, back off so that the frames at the target are whole.
    if (!(context->iformat->flags & AVFMT_SEEK_TO_PTS)) {
        // One stream with a video delay is enough, and the back-off is applied once.
        for (unsigned i = 0; i < context->nb_streams; i++) {
            if (context->streams[i]->codecpar->video_delay > 0) {
                // 3 * 1,000,000 / 23 is 130,434 units in integer arithmetic, about 0.13 s.
                target -= 3 * AV_TIME_BASE / 23;
                break;
            }
        }
    }
    // Stream index -1 means the timestamps are in AV_TIME_BASE units. A maximum equal to target
    // makes the seek land at or before target. A failure only warns, and reading starts from the
    // current position.
    if (avformat_seek_file(context, -1, INT64_MIN, target, target, 0) < 0)
        av_log(nullptr, AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", file_name,
               static_cast<double>(timestamp) / AV_TIME_BASE);
    return timestamp;
}

void apply_hardware_settings(FileOptions *o, AVFormatContext *context, InputStream *ist)
{
    AVStream *st = ist->stream;
    // Each lookup returns the value whose specifier matches this stream, or null when none does.
    const SpecifierOption *hwaccel = value_for_stream(o->hwaccels, context, st, "hwaccel", TEXT_VALUE);
    const SpecifierOption *output_format =
        value_for_stream(o->hwaccel_output_formats, context, st, "hwaccel_output_format", TEXT_VALUE);
    const char *name = hwaccel ? hwaccel->value.text : nullptr;

    // Reset first, so a stream with no output-format option ends with AV_PIX_FMT_NONE.
    ist->hwaccel_output_format = AV_PIX_FMT_NONE;
    if (output_format) {
        ist->hwaccel_output_format = av_get_pix_fmt(output_format->value.text);
        // On an unknown name the field stays AV_PIX_FMT_NONE and the run goes on.
        if (ist->hwaccel_output_format == AV_PIX_FMT_NONE)
            av_log(nullptr, AV_LOG_FATAL, "Unrecognised hwaccel output format: %s",
                   output_format->value.text);
    } else if (name && !strcmp(name, "cuvid")) {
        // The cuvid name implies a CUDA output format only when no output format was given.
        av_log(nullptr, AV_LOG_WARNING,
               "WARNING: defaulting hwaccel_output_format to cuda for compatibility with old "
               "commandlines. This behaviour is DEPRECATED and will be removed in the future. "
               "Please explicitly set \"-hwaccel_output_format cuda\".\n");
        ist->hwaccel_output_format = AV_PIX_FMT_CUDA;
    }

    // With no hwaccel option, hwaccel_kind and hwaccel_device_type keep their earlier values.
    if (name) {
        // nvdec and cuvid are both folded into the cuda device type name before the lookup.
        if (!strcmp(name, "nvdec") || !strcmp(name, "cuvid"))
            name = "cuda";
        if (!strcmp(name, "none")) {
            ist->hwaccel_kind = HWACCEL_NONE;
        } else if (!strcmp(name, "auto")) {
            ist->hwaccel_kind = HWACCEL_AUTO;
        } else {
            // Any other name must be a device type known to libavutil. Otherwise every supported
            // type is printed and the run stops.
            AVHWDeviceType type = av_hwdevice_find_type_by_name(name);
            if (type == AV_HWDEVICE_TYPE_NONE) {
                av_log(nullptr, AV_LOG_FATAL, "Unrecognized hwaccel: %s.\n", name);
                av_log(nullptr, AV_LOG_FATAL, "Supported hwaccels: ");
                // Starting the iteration from AV_HWDEVICE_TYPE_NONE makes
                // av_hwdevice_iterate_types return the first type.
                type = AV_HWDEVICE_TYPE_NONE;
                while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
                    av_log(nullptr, AV_LOG_FATAL, "%s ", av_hwdevice_get_type_name(type));
                av_log(nullptr, AV_LOG_FATAL, "\n");
                exit_engine(1);
            }
            ist->hwaccel_kind = HWACCEL_DEVICE_TYPE;
            ist->hwaccel_device_type = type;
        }
    }

    const SpecifierOption *device =
        value_for_stream(o->hwaccel_devices, context, st, "hwaccel_device", TEXT_VALUE);
    if (device) {
        // The stream keeps its own copy of the device string. A failed allocation stops the run.
        ist->hwaccel_device = av_strdup(device->value.text);
        if (!ist->hwaccel_device)
            exit_engine(1);
    }
    ist->hwaccel_pixel_format = AV_PIX_FMT_NONE;
}

// The record takes the opened input over from its owner.
void set_input_file_record(FileOptions *o, InputContextOwner &input, int64_t timestamp_base)
{
    // The new record sits at index input_file_count - 1 once this returns.
    InputFile *file = append_record(&input_files, &input_file_count);
    // After release the owner no longer frees the context; the record holds it.
    AVFormatContext *context = input.release();
    file->context = context;

    // Needs create_input_streams to have run, which appends one InputStream per stream, so this
    // file's streams are the last nb_streams entries. Example: 5 streams in total, 2 of them here,
    // give base 3 and streams 3 and 4.
    file->stream_base = input_stream_count - static_cast<int>(context->nb_streams);
    file->stream_count = static_cast<int>(context->nb_streams);
    file->loop_count = o->loop_count;
    file->loop_duration = 0;
    file->loop_duration_time_base = AVRational{1, 1};
    file->user_timestamp_offset = o->timestamp_offset;
    // By default timestamps are shifted back by the base from seek_to_start. With copy_timestamps
    // the shift is 0, or the container start time when start_at_zero is set and that start time is
    // known.
    int64_t shift = timestamp_base;
    if (copy_timestamps)
        shift = start_at_zero && context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    // Example: an offset of 2 s and a base of 11.4 s give -9.4 s.
    file->applied_timestamp_offset = o->timestamp_offset - shift;
    // start_time may be AV_NOPTS_VALUE. recording_time may be INT64_MAX when neither -t nor -to
    // was given.
    file->start_time = o->seek_time;
    file->recording_time = o->duration;
    file->native_rate = o->native_rate;
    file->accurate_seek = o->accurate_seek;
}

void dump_attachments(FileOptions *o, AVFormatContext *context)
{
    // Each dump option writes the extradata of every stream its specifier matches. Only a result
    // of 1 counts as a match, so other results skip the stream.
    for (int i = 0; i < o->attachment_dumps.count; i++) {
        const SpecifierOption &dump = o->attachment_dumps.items[i];
        for (unsigned j = 0; j < context->nb_streams; j++)
            if (match_stream_spec(context, context->streams[j], dump.specifier) == 1)
                write_attachment_file(context->streams[j], dump.value.text);
    }
}

}  // namespace

// Reads a number in any base strtol accepts, such as decimal, 0x hex or leading-0 octal. If any
// text follows the number, the first four bytes are read as a little-endian tag instead. Example:
// "abcd" stops at 'a' and becomes 0x64636261.
uint32_t parse_codec_tag(const char *text)
{
    char *tail = nullptr;
    auto tag = static_cast<uint32_t>(strtol(text, &tail, 0));
    if (*tail) {
        // Copied first: a text shorter than four bytes must not be read past its end.
        uint8_t bytes[4] = {};
        // strnlen caps the copy at four bytes, and missing bytes stay zero. Text longer than four
        // bytes is cut to its first four.
        memcpy(bytes, text, strnlen(text, 4));
        tag = AV_RL32(bytes);
    }
    return tag;
}

// Turns -to into a duration measured from the start. open_input_file calls this first, before
// anything reads duration.
void apply_stop_time(FileOptions *o)
{
    // When both are given, the -to value is discarded.
    if (o->stop_time != INT64_MAX && o->duration != INT64_MAX) {
        o->stop_time = INT64_MAX;
        av_log(nullptr, AV_LOG_WARNING, "-t and -to cannot be used together; using -t.\n");
    }
    if (o->stop_time != INT64_MAX && o->duration == INT64_MAX) {
        // Example: -ss 5 s and -to 20 s give a duration of 15 s. With no -ss the start is 0.
        int64_t start = o->seek_time == AV_NOPTS_VALUE ? 0 : o->seek_time;
        // An equal value is rejected too, so the derived duration is always positive.
        if (o->stop_time <= start) {
            av_log(nullptr, AV_LOG_ERROR, "-to value smaller than -ss; aborting.\n");
            exit_engine(1);
        }
        o->duration = o->stop_time - start;
    }
}

const AVCodec *find_codec_or_exit(const char *name, AVMediaType type, bool encoder)
{
    const char *word = encoder ? "encoder" : "decoder";
    // The name is tried first as a codec name. Failing that, it is tried as a codec descriptor
    // name, and the default decoder or encoder for that id is used.
    const AVCodec *codec = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
    if (!codec) {
        if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name)) {
            codec = encoder ? avcodec_find_encoder(descriptor->id) : avcodec_find_decoder(descriptor->id);
            if (codec)
                av_log(nullptr, AV_LOG_VERBOSE, "Matched %s '%s' for codec '%s'.\n", word, codec->name,
                       descriptor->name);
        }
    }
    // The function returns only a found codec of the requested media type; both failures end the
    // run.
    if (!codec)
        fatal_error("Unknown %s '%s'\n", word, name);
    if (codec->type != type)
        fatal_error("Invalid %s type '%s'\n", word, name);
    return codec;
}

const AVCodec *select_decoder(FileOptions *o, AVFormatContext *context, AVStream *stream)
{
    // A decoder name matching the stream rewrites the stream's codec id, so later lookups and the
    // decoder context follow the forced codec. Otherwise the default decoder for the id is
    // returned, which may be null.
    const SpecifierOption *name = value_for_stream(o->codec_names, context, stream, "c", TEXT_VALUE);
    if (name) {
        const AVCodec *codec = find_codec_or_exit(name->value.text, stream->codecpar->codec_type, false);
        stream->codecpar->codec_id = codec->id;
        return codec;
    }
    return avcodec_find_decoder(stream->codecpar->codec_id);
}

bool guess_channel_layout(InputStream *ist)
{
    AVCodecContext *decoder = ist->decoder_context;
    // Any order other than unspecified counts as already known.
    if (decoder->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        return true;
    // Example: guess_layout_max 2 with 6 channels gives no guess. The default of INT_MAX, set in
    // create_input_streams, lets any count be guessed.
    if (decoder->ch_layout.nb_channels > ist->guess_layout_max)
        return false;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, decoder->ch_layout.nb_channels);
    // Channel counts with no default native layout are rejected, so the decoder keeps its
    // unspecified layout.
    if (layout.order != AV_CHANNEL_ORDER_NATIVE || !layout.u.mask)
        return false;
    // The old layout is uninitialised first so any memory it holds is released. The struct copy
    // then hands the new layout to the decoder context.
    av_channel_layout_uninit(&decoder->ch_layout);
    decoder->ch_layout = layout;
    char description[256];
    av_channel_layout_describe(&layout, description, sizeof description);
    av_log(nullptr, AV_LOG_WARNING, "Guessed Channel Layout for Input Stream #%d.%d : %s\n", ist->file_index,
           ist->stream->index, description);
    return true;
}

void create_input_streams(FileOptions *o, AVFormatContext *context)
{
    for (unsigned i = 0; i < context->nb_streams; i++) {
        AVStream *st = context->streams[i];
        AVCodecParameters *parameters = st->codecpar;

        // Appended at once, so that the run's release finds whatever it holds.
        InputStream *ist = append_record(&input_streams, &input_stream_count);
        // The InputFile record does not exist yet. Its index will equal this count when
        // set_input_file_record appends it.
        ist->file_index = input_file_count;
        ist->stream = st;
        ist->no_output_yet = 1;
        // The demuxer discards all of this stream's packets at this point. The user's discard
        // choice is kept separately in user_set_discard.
        st->discard = AVDISCARD_ALL;
        ist->sample_count = 0;
        // The minimum starts at the largest value and the maximum at the smallest, so the first
        // timestamp seen replaces both.
        ist->min_pts = INT64_MAX;
        ist->max_pts = INT64_MIN;

        ist->timestamp_scale = 1.0;
        if (const SpecifierOption *v =
                value_for_stream(o->timestamp_scales, context, st, "itsscale", DOUBLE_VALUE))
            ist->timestamp_scale = v->value.double_value;
        ist->autorotate = 1;
        if (const SpecifierOption *v = value_for_stream(o->autorotates, context, st, "autorotate", INT_VALUE))
            ist->autorotate = v->value.int_value;
        // The tag replaces the stream's codec tag before the decoder context is built from these
        // parameters.
        if (const SpecifierOption *v = value_for_stream(o->codec_tags, context, st, "tag", TEXT_VALUE))
            parameters->codec_tag = parse_codec_tag(v->value.text);

        // This may rewrite codec_id, so the codec options just below are chosen for the forced id.
        ist->decoder = select_decoder(o, context, st);
        ist->decoder_options = codec_options_for_stream(o->group->codec_options, parameters->codec_id,
                                                        context, st, ist->decoder);

        ist->reinit_filters = -1;
        if (const SpecifierOption *v =
                value_for_stream(o->reinit_filters, context, st, "reinit_filter", INT_VALUE))
            ist->reinit_filters = v->value.int_value;

        // Discard.
        ist->user_set_discard = AVDISCARD_NONE;
        const AVMediaType type = parameters->codec_type;
        // A disabled media type sets the discard level to AVDISCARD_ALL. An explicit discard
        // option for the stream then overrides it.
        if ((o->video_disabled && type == AVMEDIA_TYPE_VIDEO) ||
            (o->audio_disabled && type == AVMEDIA_TYPE_AUDIO) ||
            (o->subtitle_disabled && type == AVMEDIA_TYPE_SUBTITLE) ||
            (o->data_disabled && type == AVMEDIA_TYPE_DATA))
            ist->user_set_discard = AVDISCARD_ALL;
        if (const SpecifierOption *v = value_for_stream(o->discards, context, st, "discard", TEXT_VALUE)) {
            // The text is parsed as a value of the codec option skip_frame, so its named levels
            // and plain numbers are both accepted. A parse failure stops the run.
            const AVClass *codec_class = avcodec_get_class();
            const AVOption *levels =
                av_opt_find(&codec_class, "skip_frame", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
            if (av_opt_eval_int(&codec_class, levels, v->value.text, &ist->user_set_discard) < 0) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing discard %s.\n", v->value.text);
                exit_engine(1);
            }
        }

        ist->filter_rescale_last = AV_NOPTS_VALUE;

        // The decoder may be null here, and the context is then allocated without codec-specific
        // defaults.
        ist->decoder_context = avcodec_alloc_context3(ist->decoder);
        if (!ist->decoder_context) {
            av_log(nullptr, AV_LOG_ERROR, "Error allocating the decoder context.\n");
            exit_engine(1);
        }
        // Parameters go into the context. The per-type settings below change the context, and the
        // copy at the end carries those changes back into the stream parameters.
        if (avcodec_parameters_to_context(ist->decoder_context, parameters) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing the decoder context.\n");
            exit_engine(1);
        }
        if (o->bitexact)
            ist->decoder_context->flags |= AV_CODEC_FLAG_BITEXACT;

        // By media type.
        switch (type) {
        case AVMEDIA_TYPE_VIDEO: {
            if (!ist->decoder)
                ist->decoder = avcodec_find_decoder(parameters->codec_id);
            // The decoder frame rate is seeded from the stream's average rate. A -r value is
            // parsed separately into forced_frame_rate.
            ist->decoder_context->framerate = st->avg_frame_rate;
            if (const SpecifierOption *v = value_for_stream(o->frame_rates, context, st, "r", TEXT_VALUE)) {
                if (av_parse_video_rate(&ist->forced_frame_rate, v->value.text) < 0) {
                    av_log(nullptr, AV_LOG_ERROR, "Error parsing framerate %s.\n", v->value.text);
                    exit_engine(1);
                }
            }
            // -1 means no preference is given.
            ist->top_field_first = -1;
            if (const SpecifierOption *v =
                    value_for_stream(o->top_field_first, context, st, "top", INT_VALUE))
                ist->top_field_first = v->value.int_value;
            apply_hardware_settings(o, context, ist);
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            ist->guess_layout_max = INT_MAX;
            if (const SpecifierOption *v =
                    value_for_stream(o->guess_layout_maxes, context, st, "guess_layout_max", INT_VALUE))
                ist->guess_layout_max = v->value.int_value;
            // The result is not checked. When no guess is made, the layout stays unspecified.
            guess_channel_layout(ist);
            break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_SUBTITLE:
            if (!ist->decoder)
                ist->decoder = avcodec_find_decoder(parameters->codec_id);
            if (const SpecifierOption *v =
                    value_for_stream(o->fix_sub_durations, context, st, "fix_sub_duration", INT_VALUE))
                ist->fix_sub_duration = v->value.int_value;
            if (const SpecifierOption *v =
                    value_for_stream(o->canvas_sizes, context, st, "canvas_size", TEXT_VALUE)) {
                // The canvas size is written into the decoder context's width and height, and the
                // copy-back below carries it into the stream parameters.
                if (av_parse_video_size(&ist->decoder_context->width, &ist->decoder_context->height,
                                        v->value.text) < 0)
                    fatal_error("Invalid canvas size: %s.\n", v->value.text);
            }
            break;
        default:
            break;
        }

        // The stream parameters now reflect any guessed layout or canvas size. A failure stops the
        // run.
        if (avcodec_parameters_from_context(parameters, ist->decoder_context) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing the decoder context.\n");
            exit_engine(1);
        }
    }
}

void write_attachment_file(AVStream *stream, const char *file_name)
{
    // input_file_count - 1 names this file because dump_attachments runs after the file record is
    // appended.
    if (stream->codecpar->extradata_size <= 0) {
        av_log(nullptr, AV_LOG_WARNING, "No extradata to dump in stream #%d:%d.\n", input_file_count - 1,
               stream->index);
        return;
    }
    // An empty name means the stream's filename metadata tag is used. A stream without that tag is
    // fatal.
    if (!*file_name) {
        const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "filename", nullptr, AV_DICT_MATCH_CASE);
        if (!tag)
            fatal_error("No filename specified and no 'filename' tag"
                        "in stream #%d:%d.\n",
                        input_file_count - 1, stream->index);
        file_name = tag->value;
    }
    check_output_overwrite(file_name);

    AVIOContext *out = nullptr;
    // The file is opened with the run's interrupt callback, so a blocking write can be
    // interrupted.
    if (avio_open2(&out, file_name, AVIO_FLAG_WRITE, &interrupt_callback, nullptr) < 0)
        fatal_error("Could not open file %s for writing.\n", file_name);
    avio_write(out, stream->codecpar->extradata, stream->codecpar->extradata_size);
    avio_flush(out);
    avio_closep(&out);
}

void check_unused_codec_options(AVDictionary *group_options, AVDictionary *const *used, int used_count,
                                bool output, int file_index, const char *file_name)
{
    DictionaryOwner unused;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(group_options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // The stream specifier after a colon is dropped, so "b:v" becomes "b", and keys that
        // repeat collapse into one entry.
        std::string key = entry->key;
        if (size_t colon = key.find(':'); colon != std::string::npos)
            key.resize(colon);
        av_dict_set(out_pointer(unused), key.c_str(), entry->value, 0);
    }
    // Every key found in any used dictionary is removed. What remains was applied to no stream.
    for (int i = 0; i < used_count; i++) {
        entry = nullptr;
        while ((entry = av_dict_get(used[i], "", entry, AV_DICT_IGNORE_SUFFIX)))
            av_dict_set(out_pointer(unused), entry->key, nullptr, 0);
    }

    const AVClass *codec_class = avcodec_get_class();
    const AVClass *format_class = avformat_get_class();
    const int direction = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    const char *side = output ? "output" : "input";
    entry = nullptr;
    while ((entry = av_dict_get(unused.get(), "", entry, AV_DICT_IGNORE_SUFFIX))) {
        const AVOption *option = av_opt_find(&codec_class, entry->key, nullptr, 0,
                                             AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
        const AVOption *format_option = av_opt_find(&format_class, entry->key, nullptr, 0,
                                                    AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
        // Keys that are not codec options are skipped, and so are keys the format class also
        // knows.
        if (!option || format_option)
            continue;
        // An option for the wrong direction, such as an encoding-only option on an input, is fatal
        // rather than a warning.
        if (!(option->flags & direction)) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Codec AVOption %s (%s) specified for %s file #%d (%s) is not %s option.\n", entry->key,
                   option->help ? option->help : "", side, file_index, file_name,
                   output ? "an encoding" : "a decoding");
            exit_engine(1);
        }
        // gop_timecode is exempt on the output side.
        if (output && !strcmp(entry->key, "gop_timecode"))
            continue;
        av_log(nullptr, AV_LOG_WARNING,
               "Codec AVOption %s (%s) specified for %s file #%d (%s) has not been used for any stream. "
               "The most likely reason is either wrong type (e.g. a video option with no video "
               "streams) or that it is a private option of some %s which was not actually used for "
               "any stream.\n",
               entry->key, option->help ? option->help : "", side, file_index, file_name,
               output ? "encoder" : "decoder");
    }
}

int open_input_file(void *context, const char *name)
{
    // The opaque context is always a FileOptions. The steps run in order: stop time, forced
    // format, allocation, demuxer options, open, decoder forcing, probing, seek, streams, file
    // record, option checks, attachments.
    auto *o = static_cast<FileOptions *>(context);
    std::string file_name = name;

    apply_stop_time(o);

    const AVInputFormat *forced_format = nullptr;
    // An unknown format name is fatal.
    if (o->format_name && !(forced_format = av_find_input_format(o->format_name)))
        fatal_error("Unknown input format: '%s'\n", o->format_name);

    if (file_name == "-")
        file_name = "pipe:";
    // Reading from stdin turns off keyboard interaction for the run.
    if (file_name.rfind("pipe:", 0) == 0 || file_name == "/dev/stdin")
        stdin_interaction = 0;
    // filename points into file_name, which stays unchanged for the rest of the function.
    const char *filename = file_name.c_str();

    // The owner frees the context on every exit path until set_input_file_record releases it.
    InputContextOwner input(avformat_alloc_context());
    if (!input) {
        av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", filename, error_text(AVERROR(ENOMEM)).c_str());
        exit_engine(1);
    }
    AVFormatContext *ic = input.get();

    set_demuxer_options(o, forced_format);
    force_decoders(o, ic);

    // Reads are nonblocking.
    ic->flags |= AVFMT_FLAG_NONBLOCK;
    if (o->bitexact)
        ic->flags |= AVFMT_FLAG_BITEXACT;
    ic->interrupt_callback = interrupt_callback;

    AVDictionary **format_set = &o->group->format_options;
    bool scan_all_pmts_set = false;
    // scan_all_pmts is set to 1 only when the user left it unset. The flag records this so the
    // default can be removed after opening.
    if (!av_dict_get(*format_set, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE)) {
        av_dict_set(format_set, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
        scan_all_pmts_set = true;
    }

    // On failure avformat_open_input frees the context itself.
    int ret = avformat_open_input(out_pointer(input), filename, forced_format, format_set);
    // A missing protocol usually means a colon in a plain file name, hence the file: hint.
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", filename, error_text(ret).c_str());
        if (ret == AVERROR_PROTOCOL_NOT_FOUND)
            av_log(nullptr, AV_LOG_ERROR, "Did you mean file:%s?\n", filename);
        exit_engine(1);
    }
    // Read again, because avformat_open_input writes the context pointer through the owner.
    ic = input.get();
    // The default is removed before the unused-option report, so it is never named as a stray
    // option.
    if (scan_all_pmts_set)
        av_dict_set(format_set, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
    report_unused_format_options(o);

    // The return values are discarded. These calls run for their rewrite of each stream's codec_id
    // to a forced decoder, so probing uses that codec.
    for (unsigned i = 0; i < ic->nb_streams; i++)
        select_decoder(o, ic, ic->streams[i]);
    if (find_stream_info)
        probe_streams(o, ic, filename);

    // Must precede seek_to_start, which reads the seek_time set here. Both rely on the duration
    // and start time found by probing.
    apply_seek_from_end(o, ic, filename);
    const int64_t timestamp_base = seek_to_start(o, ic, filename);

    // Streams are created before the record, so stream_base points at them.
    create_input_streams(o, ic);
    av_dump_format(ic, input_file_count, filename, 0);
    // From here the record owns ic, and input holds nothing.
    set_input_file_record(o, input, timestamp_base);

    // This is the record just appended.
    InputFile *file = input_files[input_file_count - 1];
    std::vector<AVDictionary *> used;
    for (int i = 0; i < file->stream_count; i++)
        used.push_back(input_streams[file->stream_base + i]->decoder_options);
    check_unused_codec_options(o->group->codec_options, used.data(), static_cast<int>(used.size()), false,
                               input_file_count - 1, filename);

    // Attachments are dumped last, once the record exists, so the file index in
    // write_attachment_file's messages names this file.
    dump_attachments(o, ic);
    input_stream_possible = 1;
    return 0;
}
