// Opening output files: the output context, which streams it gets (automatic
// selection or the -map entries), attachments, simple filter graphs and what
// they should deliver, the overwrite checks, and metadata, chapters and
// programs.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ffmpeg.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// Opens one output file and decides its streams. open_output_file builds the muxer context and
// binds unlabelled complex-graph outputs. It then either picks streams automatically (at most one
// video, audio and subtitle stream, plus every matching data stream) or follows the -map entries,
// adds attachments, builds simple filter graphs and records what each encoder wants from its
// graph. After that it checks for overwrites, opens the output I/O and applies metadata maps,
// chapters, automatic metadata, programs and -metadata in that order. A file's streams are the
// global output_streams from of->stream_base up to output_stream_count, which is the range the
// helpers walk. Metadata maps must run first because they set the *_manual flags that map_chapters
// and copy_automatic_metadata read.
constexpr uint32_t APIC_TAG = MKTAG('A', 'P', 'I', 'C');

// What every kind of stream adds to its score: streams that probing
// read packets for, and streams marked as default, come first.
int64_t common_score(const AVStream *st)
{
    // The flags outweigh any resolution. A 640x480 stream with new packets scores 307200 +
    // 100000000, which beats a 1920x1080 stream without them at 2073600. Being the default stream
    // adds 5000000.
    return 100000000 * int64_t{(st->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) != 0} +
           5000000 * int64_t{(st->disposition & AV_DISPOSITION_DEFAULT) != 0};
}

bool is_discarded(const InputStream *ist)
{
    // Only streams the user discarded outright count. Automatic selection skips them, and mapping
    // one explicitly is fatal.
    return ist->user_set_discard == AVDISCARD_ALL;
}

void select_video_automatically(FileOptions *o, AVFormatContext *oc, const char *filename)
{
    // Skipped when video is disabled for this file, or when the format guesses no video codec for
    // this file name.
    if (o->video_disabled ||
        av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_VIDEO) == AV_CODEC_ID_NONE)
        return;
    const int qcr = avformat_query_codec(oc->oformat, oc->oformat->video_codec, 0);
    // When the query answers with the APIC tag, this file's video may only be an attached picture,
    // so only such streams can be chosen.
    const bool pictures_only = static_cast<uint32_t>(qcr) == APIC_TAG;
    int64_t best_score = 0;
    int best = -1;
    for (int i = 0; i < input_stream_count; i++) {
        const InputStream *ist = input_streams[i];
        const AVStream *st = ist->stream;
        if (is_discarded(ist))
            continue;
        const bool picture = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
        // Score is picture area plus the common bonus. For example, a default 1280x720 stream
        // scores 921600 + 5000000 = 5921600.
        int64_t score = int64_t{st->codecpar->width} * st->codecpar->height + common_score(st);
        // When the muxer takes ordinary video, an attached picture scores 1. It then wins only if
        // no other video stream scores above 1.
        if (picture && !pictures_only)
            score = 1;
        // The comparison is strict and best_score starts at 0, so a stream scoring 0 (no size
        // known, no flags) is never chosen. On equal scores the earlier input stream wins.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && score > best_score) {
            if (pictures_only && !picture)
                continue;
            best_score = score;
            best = i;
        }
    }
    // best stays -1 when no stream qualified, and then no video stream is created.
    if (best >= 0)
        create_video_stream(o, oc, best);
}

void select_audio_automatically(FileOptions *o, AVFormatContext *oc, const char *filename)
{
    if (o->audio_disabled ||
        av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_AUDIO) == AV_CODEC_ID_NONE)
        return;
    int64_t best_score = 0;
    int best = -1;
    for (int i = 0; i < input_stream_count; i++) {
        const InputStream *ist = input_streams[i];
        const AVStream *st = ist->stream;
        if (is_discarded(ist))
            continue;
        // Score is channel count plus the common bonus. A default stereo stream (5000002) beats a
        // non-default 5.1 stream (6).
        int64_t score = st->codecpar->ch_layout.nb_channels + common_score(st);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && score > best_score) {
            best_score = score;
            best = i;
        }
    }
    if (best >= 0)
        create_audio_stream(o, oc, best);
}

int subtitle_kind(const AVCodecDescriptor *descriptor)
{
    // Yields the text and bitmap bits of the descriptor's properties, or 0 for a missing
    // descriptor, which then matches no kind.
    return descriptor ? descriptor->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
}

void select_subtitle_automatically(FileOptions *o, AVFormatContext *oc)
{
    // An explicit codec name for type "s" lets any subtitle input through, whatever the muxer's
    // default encoder is.
    const SpecifierOption *name = value_for_type(o->codec_names, "s");
    const AVCodec *default_encoder = avcodec_find_encoder(oc->oformat->subtitle_codec);
    // Nothing to pick when subtitles are disabled, or when the muxer has no default subtitle
    // encoder and no name was given.
    if (o->subtitle_disabled || (!default_encoder && !name))
        return;
    const AVCodecDescriptor *output = default_encoder ? avcodec_descriptor_get(default_encoder->id) : nullptr;
    // Inputs are scanned in order, and the first compatible subtitle stream is the only one used.
    for (int i = 0; i < input_stream_count; i++) {
        const InputStream *ist = input_streams[i];
        if (ist->stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || is_discarded(ist))
            continue;
        const AVCodecDescriptor *input = avcodec_descriptor_get(ist->stream->codecpar->codec_id);
        // Subtitles that are neither text nor bitmap (teletext) go to any encoder.
        if (name || (subtitle_kind(input) & subtitle_kind(output)) ||
            (input && output && (!input->props || !output->props))) {
            create_subtitle_stream(o, oc, i);
            break;
        }
    }
}

OutputStream *create_data_stream(FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(o, oc, AVMEDIA_TYPE_DATA, source_index);
    // Only copying is possible for data, so a data stream that would need encoding ends the
    // program.
    if (!ost->stream_copy)
        fatal_error("Data stream encoding not supported yet (only streamcopy)\n");
    return ost;
}

void select_data_automatically(FileOptions *o, AVFormatContext *oc, const char *filename)
{
    if (o->data_disabled)
        return;
    // The codec guessed from the format and file name is the only data codec that gets copied.
    const AVCodecID codec_id = av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_DATA);
    if (codec_id == AV_CODEC_ID_NONE)
        return;
    // Unlike the other types, every non-discarded data input with that exact codec id gets its own
    // output stream.
    for (int i = 0; i < input_stream_count; i++) {
        const InputStream *ist = input_streams[i];
        if (is_discarded(ist))
            continue;
        if (ist->stream->codecpar->codec_type == AVMEDIA_TYPE_DATA &&
            ist->stream->codecpar->codec_id == codec_id)
            create_data_stream(o, oc, i);
    }
}

OutputFilter *find_labelled_output(const char *label)
{
    for (int i = 0; i < filter_graph_count; i++) {
        FilterGraph *graph = filter_graphs[i];
        for (int j = 0; j < graph->output_count; j++) {
            OutputFilter *output = graph->outputs[j];
            // Only outputs still waiting for a link and named exactly like the label match. The
            // first such output in graph order is returned.
            if (output->pending_link && output->pending_link->name &&
                !strcmp(output->pending_link->name, label))
                return output;
        }
    }
    return nullptr;
}

void create_mapped_streams(FileOptions *o, AVFormatContext *oc)
{
    // Entries are handled in order, so output stream order follows the order of the -map options.
    for (int i = 0; i < o->stream_map_count; i++) {
        const StreamMapping &map = o->stream_maps[i];
        if (map.disabled)
            continue;
        if (map.link_label) {
            OutputFilter *output = find_labelled_output(map.link_label);
            if (!output)
                fatal_error("Output with label '%s' does not exist in any defined filter graph, or was "
                            "already used elsewhere.\n",
                            map.link_label);
            // A graph output gets no sync stream; the loop moves on to the next entry.
            bind_graph_output(output, o, oc);
            continue;
        }

        // Turns a per-file index into a global one. For example, file 1 with stream_base 3 and
        // stream 2 gives input_streams[5].
        const int source = input_files[map.file_index]->stream_base + map.stream_index;
        const InputStream *ist = input_streams[source];
        if (is_discarded(ist))
            fatal_error("Stream #%d:%d is disabled and cannot be mapped.\n", map.file_index,
                        map.stream_index);
        const AVMediaType type = ist->stream->codecpar->codec_type;
        // A mapped stream of a type disabled for this file is dropped silently, unlike a discarded
        // stream, which is fatal.
        if ((o->video_disabled && type == AVMEDIA_TYPE_VIDEO) ||
            (o->audio_disabled && type == AVMEDIA_TYPE_AUDIO) ||
            (o->subtitle_disabled && type == AVMEDIA_TYPE_SUBTITLE) ||
            (o->data_disabled && type == AVMEDIA_TYPE_DATA))
            continue;

        OutputStream *ost = nullptr;
        switch (type) {
        case AVMEDIA_TYPE_VIDEO:
            ost = create_video_stream(o, oc, source);
            break;
        case AVMEDIA_TYPE_AUDIO:
            ost = create_audio_stream(o, oc, source);
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ost = create_subtitle_stream(o, oc, source);
            break;
        case AVMEDIA_TYPE_DATA:
            ost = create_data_stream(o, oc, source);
            break;
        case AVMEDIA_TYPE_ATTACHMENT:
            ost = create_output_stream(o, oc, AVMEDIA_TYPE_ATTACHMENT, source);
            // An attachment copied from an input is marked as copied and already finished when it
            // is created.
            ost->stream_copy = 1;
            ost->finished = 1;
            break;
        default:
            // Unknown streams are copied only when copy_unknown_streams is set. Otherwise they are
            // logged, and skipped with ignore_unknown_streams or fatal without it.
            if (type == AVMEDIA_TYPE_UNKNOWN && copy_unknown_streams) {
                ost = create_output_stream(o, oc, AVMEDIA_TYPE_UNKNOWN, source);
                if (!ost->stream_copy)
                    fatal_error("Unknown stream encoding not supported yet (only streamcopy)\n");
                break;
            }
            av_log(nullptr, ignore_unknown_streams ? AV_LOG_WARNING : AV_LOG_FATAL,
                   "Cannot map stream #%d:%d - unsupported type.\n", map.file_index, map.stream_index);
            if (!ignore_unknown_streams)
                fatal_error("If you want unsupported types ignored instead of failing, please use the "
                            "-ignore_unknown option\nIf you want them copied, please use -copy_unknown\n");
            // ost is still null here, so no sync stream is recorded.
            break;
        }
        // A graph output has no input stream to keep pace with, so only a
        // mapping of an input stream carries a sync pair.
        if (ost)
            ost->sync_stream =
                input_streams[input_files[map.sync_file_index]->stream_base + map.sync_stream_index];
    }
}

void add_attachments(FileOptions *o, AVFormatContext *oc)
{
    for (int i = 0; i < o->attachment_count; i++) {
        const char *name = o->attachments[i];
        IoContextOwner in;
        if (avio_open2(out_pointer(in), name, AVIO_FLAG_READ, &interrupt_callback, nullptr) < 0)
            fatal_error("Could not open attachment file %s.\n", name);
        const int64_t size = avio_size(in.get());
        // A size of 0 or a negative (unknown) size is fatal, so empty files cannot be attached.
        if (size <= 0)
            fatal_error("Could not get size of the attachment %s.\n", name);
        AvOwned<uint8_t> data;
        // The guard keeps size plus padding within an int. A larger file leaves data empty and is
        // reported as too large.
        if (size <= INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
            data.reset(static_cast<uint8_t *>(av_malloc(size + AV_INPUT_BUFFER_PADDING_SIZE)));
        if (!data)
            fatal_error("Attachment %s too large to fit into memory.\n", name);
        // A short read is fatal, so the buffer always holds exactly size bytes.
        const int read = avio_read(in.get(), data.get(), static_cast<int>(size));
        if (read != size)
            fatal_error("Could not read the attachment %s.\n", name);
        // The padding after the bytes is zeroed, as libavcodec expects of extradata buffers.
        memset(data.get() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);

        // Source index -1 marks a stream that comes from no input. create_simple_graphs and
        // copy_automatic_metadata skip such streams.
        OutputStream *ost = create_output_stream(o, oc, AVMEDIA_TYPE_ATTACHMENT, -1);
        ost->stream_copy = 0;
        ost->finished = 1;
        ost->attachment_name = av_strdup(name);
        if (!ost->attachment_name)
            exit_engine(1);
        // Ownership of the buffer moves to codecpar here, so the local owner no longer frees it.
        ost->stream->codecpar->extradata = data.release();
        ost->stream->codecpar->extradata_size = static_cast<int>(size);
        const char *slash = strrchr(name, '/');
        // Uses the last path component, or the whole name when there is no slash or the name ends
        // in one. A filename already present is kept.
        av_dict_set(&ost->stream->metadata, "filename", slash && slash[1] ? slash + 1 : name,
                    AV_DICT_DONT_OVERWRITE);
    }
}

// The "flags" codec option (plain or with a stream specifier) also applies
// to copied streams and attachments, whose codec context nothing else sets.
void apply_flags_to_copied_streams(FileOptions *o, OutputFile *of, AVFormatContext *oc)
{
    const AVDictionaryEntry *flags = nullptr;
    // With AV_DICT_IGNORE_SUFFIX any key starting with "flags" is returned. The loop accepts only
    // "flags" or "flags:<spec>" and stops at the first such entry.
    while ((flags = av_dict_get(o->group->codec_options, "flags", flags, AV_DICT_IGNORE_SUFFIX)))
        if (flags->key[5] == '\0' || flags->key[5] == ':')
            break;
    if (!flags)
        return;
    for (int i = of->stream_base; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        // Only copied streams and attachments take this step.
        if (!ost->stream_copy && !ost->attachment_name)
            continue;
        // key + 6 is the specifier after "flags:". For example, "flags:v" applies only to streams
        // matching "v".
        if (flags->key[5] && !match_stream_spec(oc, ost->stream, flags->key + 6))
            continue;
        if (av_opt_set(ost->encoder_context, "flags", flags->value, 0) < 0)
            exit_engine(1);
    }
}

// Copies a list ended by end into a new array with the end value.
template <typename T, typename U> T *copy_list(const U *list, U end)
{
    int count = 0;
    // The list must contain end. count excludes it, and the terminator is written separately
    // below.
    while (list[count] != end)
        count++;
    auto *copy = static_cast<T *>(av_malloc_array(count + 1, sizeof(T)));
    if (!copy)
        exit_engine(1);
    for (int i = 0; i < count; i++)
        copy[i] = static_cast<T>(list[i]);
    copy[count] = static_cast<T>(end);
    return copy;
}

uint64_t *copy_layout_masks(const AVChannelLayout *layouts)
{
    int count = 0;
    // Counting stops at the first layout with zero channels, which ends the encoder's list.
    while (layouts[count].nb_channels)
        count++;
    auto *copy = static_cast<uint64_t *>(av_malloc_array(count + 1, sizeof(uint64_t)));
    if (!copy)
        exit_engine(1);
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (uint64_t mask = mask_of(layouts[i]))
            copy[kept++] = mask;
    copy[kept] = 0;
    return copy;
}

// What the encoder of stream should receive from its graph.
void set_graph_output_wishes(OutputStream *ost)
{
    OutputFilter *f = ost->graph_output;
    const AVCodecContext *enc = ost->encoder_context;
    const AVCodec *encoder = ost->encoder;
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        f->frame_rate = ost->frame_rate;
        f->width = enc->width;
        f->height = enc->height;
        // A fixed encoder format wins. Failing that, the encoder's supported list is offered. If
        // neither exists, the filter output is left unconstrained.
        if (enc->pix_fmt != AV_PIX_FMT_NONE)
            f->format = enc->pix_fmt;
        else if (encoder && encoder->pix_fmts)
            f->formats = copy_list<int>(encoder->pix_fmts, AV_PIX_FMT_NONE);
        break;
    case AVMEDIA_TYPE_AUDIO:
        if (enc->sample_fmt != AV_SAMPLE_FMT_NONE)
            f->format = enc->sample_fmt;
        else if (encoder && encoder->sample_fmts)
            f->formats = copy_list<int>(encoder->sample_fmts, AV_SAMPLE_FMT_NONE);
        if (enc->sample_rate)
            f->sample_rate = enc->sample_rate;
        else if (encoder && encoder->supported_samplerates)
            f->sample_rates = copy_list<int>(encoder->supported_samplerates, 0);
        if (enc->ch_layout.nb_channels) {
            // The encoder's own layout: FFmpeg's default for the count would
            // turn 3.0 (FL+FR+FC) into 2.1 (FL+FR+LFE) and lose the centre.
            uint64_t mask = mask_of(enc->ch_layout);
            // When the layout has no usable mask, the default layout for the same channel count is
            // used instead.
            if (!mask) {
                AVChannelLayout layout{};
                av_channel_layout_default(&layout, enc->ch_layout.nb_channels);
                mask = mask_of(layout);
            }
            f->channel_layout = mask;
        } else if (encoder && encoder->ch_layouts) {
            f->channel_layouts = copy_layout_masks(encoder->ch_layouts);
        }
        break;
    default:
        break;
    }
}

void create_simple_graphs(OutputFile *of)
{
    for (int i = of->stream_base; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        // Only encoded streams that come from an input get a simple graph. The input is marked for
        // decoding even for subtitles, which get no graph.
        if (ost->needs_encoding && ost->source_index >= 0) {
            InputStream *ist = input_streams[ost->source_index];
            ist->decode_demand |= DECODE_FOR_OUTPUT;
            const AVMediaType type = ost->stream->codecpar->codec_type;
            if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) &&
                create_simple_graph(ist, ost) < 0) {
                av_log(nullptr, AV_LOG_ERROR,
                       "Error initializing a simple filtergraph between streams %d:%d->%d:%d\n",
                       ist->file_index, ist->stream->index, ost->file_index, ost->index);
                exit_engine(1);
            }
        }
        // Every stream fed by a graph gets its wishes recorded, whether it was bound to a complex
        // graph output or to a simple graph.
        if (ost->graph_output)
            set_graph_output_wishes(ost);
    }
}

void map_chapters(FileOptions *o, OutputFile *of)
{
    // INT_MAX means pick automatically: the first input with chapters, or -1 if none has any. Any
    // other index at or past the input count is fatal. A negative index copies nothing.
    if (o->chapters_input >= input_file_count) {
        if (o->chapters_input != INT_MAX)
            fatal_error("Invalid input file index %d in chapter mapping.\n", o->chapters_input);
        o->chapters_input = -1;
        for (int i = 0; i < input_file_count; i++) {
            if (input_files[i]->context->nb_chapters) {
                o->chapters_input = i;
                break;
            }
        }
    }
    if (o->chapters_input >= 0 &&
        copy_chapters(input_files[o->chapters_input], of, !o->chapter_metadata_manual) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Could not copy the chapters of input file #%d.\n", o->chapters_input);
        exit_engine(1);
    }
}

void copy_automatic_metadata(FileOptions *o, OutputFile *of, AVFormatContext *oc)
{
    if (!o->global_metadata_manual && input_file_count) {
        // Global metadata comes from the first input without replacing keys already set. duration
        // is dropped when the recording time is limited, and creation_time is always dropped.
        av_dict_copy(&oc->metadata, input_files[0]->context->metadata, AV_DICT_DONT_OVERWRITE);
        if (of->recording_time != INT64_MAX)
            av_dict_set(&oc->metadata, "duration", nullptr, 0);
        av_dict_set(&oc->metadata, "creation_time", nullptr, 0);
    }
    if (!o->stream_metadata_manual) {
        for (int i = of->stream_base; i < output_stream_count; i++) {
            OutputStream *ost = output_streams[i];
            if (ost->source_index < 0)
                continue;
            // Each stream taken from an input inherits that input stream's metadata without
            // overwriting. Streams with no source are skipped.
            av_dict_copy(&ost->stream->metadata, input_streams[ost->source_index]->stream->metadata,
                         AV_DICT_DONT_OVERWRITE);
            if (!ost->stream_copy)
                av_dict_set(&ost->stream->metadata, "encoder", nullptr, 0);
        }
    }
}

// One "key=value" item of a -program text; key null at the end of the text.
struct ProgramItem {
    // The owned text before '=' (the whole item when there is no '='). It is null only at the end
    // of the text.
    AvText key;
    const char *value;  // after '=', or null when the item has none
    // Owns the whole item text; value points into this buffer, so value is valid only while item
    // lives.
    AvText item;
};

ProgramItem next_program_item(const char **text)
{
    ProgramItem result{nullptr, nullptr, nullptr};
    // At the end of the text all three parts stay null, which ends the callers' loops.
    if (!**text)
        return result;
    result.item.reset(av_get_token(text, ":"));
    if (!result.item)
        exit_engine(1);
    // Steps over the ':' separator so the next call starts at the following item.
    if (**text)
        ++*text;
    const char *rest = result.item.get();
    result.key.reset(av_get_token(&rest, "="));
    if (!result.key)
        exit_engine(1);
    result.value = *rest == '=' ? rest + 1 : nullptr;
    return result;
}

void create_programs(FileOptions *o, AVFormatContext *oc)
{
    for (int i = 0; i < o->programs.count; i++) {
        const char *text = o->programs.items[i].value.text;
        // The default id is the program's position plus one. The first pass only looks for
        // program_num; for example, "title=A:program_num=7:st=0" gives id 7. That pass stops at
        // the first item without a non-empty value.
        int id = i + 1;
        for (const char *p = text;;) {
            ProgramItem item = next_program_item(&p);
            if (!item.key || !item.value || !*item.value)
                break;
            if (!strcmp(item.key.get(), "program_num"))
                id = static_cast<int>(strtol(item.value, nullptr, 0));
        }
        // The program is created before the second pass, because "st" items add streams to it by
        // id.
        AVProgram *program = av_new_program(oc, id);
        if (!program)
            exit_engine(1);
        for (const char *p = text;;) {
            ProgramItem item = next_program_item(&p);
            if (!item.key)
                break;
            // The second pass checks each item: a missing '=' is fatal with a message, and an
            // empty value ends the program.
            if (!item.value)
                fatal_error("No '=' character in program string %s.\n", item.item.get());
            if (!*item.value)
                exit_engine(1);
            if (!strcmp(item.key.get(), "title"))
                av_dict_set(&program->metadata, "title", item.value, 0);
            else if (!strcmp(item.key.get(), "program_num"))
                continue;
            else if (!strcmp(item.key.get(), "st"))
                av_program_add_stream_index(oc, id, static_cast<unsigned>(strtol(item.value, nullptr, 0)));
            else
                fatal_error("Unknown program key %s.\n", item.key.get());
        }
    }
}

void apply_metadata_options(FileOptions *o, OutputFile *of, AVFormatContext *oc)
{
    for (int i = 0; i < o->metadata.count; i++) {
        const SpecifierOption &entry = o->metadata.items[i];
        // The split happens at the first '=', so the value may itself contain '='. For example,
        // "title=a=b" sets title to "a=b".
        const char *equals = strchr(entry.value.text, '=');
        if (!equals)
            fatal_error("No '=' character in metadata string %s.\n", entry.value.text);
        const std::string key(entry.value.text, static_cast<size_t>(equals - entry.value.text));
        const char *value = equals + 1;
        const MetadataSpecifier parsed = parse_metadata_spec(entry.specifier);

        if (parsed.type == 's') {
            for (unsigned j = 0; j < oc->nb_streams; j++) {
                // A negative match result is an error and ends the program; 0 means the stream
                // does not match.
                int match = match_stream_spec(oc, oc->streams[j], parsed.stream_specifier);
                if (match < 0)
                    exit_engine(1);
                if (!match)
                    continue;
                // "rotate" is not stored as metadata. It is parsed as an angle and used only when
                // the whole value is a number, and oc stream j is taken to be output stream
                // stream_base + j.
                if (key == "rotate") {
                    char *tail = nullptr;
                    double angle = av_strtod(value, &tail);
                    if (!*tail) {
                        OutputStream *ost = output_streams[of->stream_base + static_cast<int>(j)];
                        ost->rotation_overridden = 1;
                        ost->rotation_override = angle;
                    }
                } else {
                    // An empty value passes null, which removes the key instead of setting it.
                    av_dict_set(&oc->streams[j]->metadata, key.c_str(), *value ? value : nullptr, 0);
                }
            }
            continue;
        }
        AVDictionary **target = nullptr;
        switch (parsed.type) {
        case 'g':
            target = &oc->metadata;
            break;
        case 'c':
            // Chapter and program indices are range-checked against what the output context has at
            // this point.
            if (parsed.index < 0 || static_cast<unsigned>(parsed.index) >= oc->nb_chapters)
                fatal_error("Invalid chapter index %d in metadata specifier.\n", parsed.index);
            target = &oc->chapters[parsed.index]->metadata;
            break;
        case 'p':
            if (parsed.index < 0 || static_cast<unsigned>(parsed.index) >= oc->nb_programs)
                fatal_error("Invalid program index %d in metadata specifier.\n", parsed.index);
            target = &oc->programs[parsed.index]->metadata;
            break;
        default:
            fatal_error("Invalid metadata specifier %s.\n", entry.specifier);
        }
        av_dict_set(target, key.c_str(), *value ? value : nullptr, 0);
    }
}

// The answer to the overwrite question: a line starting with y or Y.
bool read_yes()
{
    // Only the first character decides, and EOF counts as no. The rest of the line is consumed so
    // later reads start fresh.
    int c = getchar();
    const bool yes = c == 'y' || c == 'Y';
    while (c != '\n' && c != EOF)
        c = getchar();
    return yes;
}

// The metadata dictionary of a 'g', 'c' or 'p' specifier in context.
AVDictionary **metadata_target(const MetadataSpecifier &parsed, AVFormatContext *context)
{
    switch (parsed.type) {
    case 'g':
        return &context->metadata;
    case 'c':
        if (parsed.index < 0 || static_cast<unsigned>(parsed.index) >= context->nb_chapters)
            fatal_error("Invalid %s index %d while processing metadata maps.\n", "chapter", parsed.index);
        return &context->chapters[parsed.index]->metadata;
    case 'p':
        if (parsed.index < 0 || static_cast<unsigned>(parsed.index) >= context->nb_programs)
            fatal_error("Invalid %s index %d while processing metadata maps.\n", "program", parsed.index);
        return &context->programs[parsed.index]->metadata;
    default:
        // 's' yields null; callers look up stream dictionaries themselves by matching stream
        // specifiers.
        return nullptr;
    }
}

}  // namespace

MetadataSpecifier parse_metadata_spec(const char *text)
{
    // An empty specifier means global metadata.
    MetadataSpecifier parsed{'g', 0, ""};
    if (!*text)
        return parsed;
    parsed.type = *text;
    switch (*text) {
    case 'g':
        break;
    case 's':
        ++text;
        // 's' must be followed by nothing or by ':'. A bare "s" leaves an empty stream specifier.
        if (*text && *text != ':')
            fatal_error("Invalid metadata specifier %s.\n", text);
        parsed.stream_specifier = *text == ':' ? text + 1 : "";
        break;
    case 'c':
    case 'p':
        ++text;
        // Without ':' the index stays 0. For example, "c:2" selects chapter 2 and "c" selects
        // chapter 0.
        if (*text == ':')
            parsed.index = static_cast<int>(strtol(text + 1, nullptr, 0));
        break;
    default:
        fatal_error("Invalid metadata type %c.\n", *text);
    }
    return parsed;
}

void copy_metadata_map(const char *output_specifier, const char *input_specifier, AVFormatContext *output,
                       AVFormatContext *input, FileOptions *o)
{
    const MetadataSpecifier in = parse_metadata_spec(input_specifier);
    const MetadataSpecifier out = parse_metadata_spec(output_specifier);

    // With no input (a negative file index), the map only marks the types named by the output
    // specifier as manual, which turns off automatic copying for them. An empty output specifier
    // marks all three types.
    if (!input) {
        if (out.type == 'g' || !*output_specifier)
            o->global_metadata_manual = 1;
        if (out.type == 's' || !*output_specifier)
            o->stream_metadata_manual = 1;
        if (out.type == 'c' || !*output_specifier)
            o->chapter_metadata_manual = 1;
        return;
    }
    // Any map that touches a type on either side marks that type as manual.
    if (in.type == 'g' || out.type == 'g')
        o->global_metadata_manual = 1;
    if (in.type == 's' || out.type == 's')
        o->stream_metadata_manual = 1;
    if (in.type == 'c' || out.type == 'c')
        o->chapter_metadata_manual = 1;

    AVDictionary **source = metadata_target(in, input);
    AVDictionary **target = metadata_target(out, output);
    if (in.type == 's') {
        // Only the first input stream that matches supplies the metadata.
        for (unsigned i = 0; i < input->nb_streams && !source; i++) {
            int match = match_stream_spec(input, input->streams[i], in.stream_specifier);
            if (match < 0)
                exit_engine(1);
            if (match)
                source = &input->streams[i]->metadata;
        }
        if (!source)
            fatal_error("Stream specifier %s does not match  any streams.\n", in.stream_specifier);
    }
    if (out.type == 's') {
        // The source dictionary is copied into every matching output stream without overwriting
        // existing keys.
        for (unsigned i = 0; i < output->nb_streams; i++) {
            int match = match_stream_spec(output, output->streams[i], out.stream_specifier);
            if (match < 0)
                exit_engine(1);
            if (match)
                av_dict_copy(&output->streams[i]->metadata, *source, AV_DICT_DONT_OVERWRITE);
        }
    } else {
        av_dict_copy(target, *source, AV_DICT_DONT_OVERWRITE);
    }
}

int copy_chapters(InputFile *input, OutputFile *output, bool copy_metadata)
{
    AVFormatContext *is = input->context;
    AVFormatContext *os = output->context;
    // The array grows once for all input chapters. nb_chapters grows only by the chapters actually
    // copied.
    auto *grown = static_cast<AVChapter **>(
        av_realloc_array(os->chapters, size_t{is->nb_chapters} + os->nb_chapters, sizeof(AVChapter *)));
    if (!grown)
        return AVERROR(ENOMEM);
    os->chapters = grown;

    for (unsigned i = 0; i < is->nb_chapters; i++) {
        const AVChapter *in = is->chapters[i];
        const int64_t start_time = output->start_time == AV_NOPTS_VALUE ? 0 : output->start_time;
        // The output start, less the input's applied offset, in the chapter's time base. For
        // example, a start of 10 s in time base 1/1000 gives 10000, so a chapter from 5000 to
        // 15000 becomes 0 to 5000.
        const int64_t offset =
            av_rescale_q(start_time - input->applied_timestamp_offset, AV_TIME_BASE_Q, in->time_base);
        const int64_t limit = output->recording_time == INT64_MAX
                                  ? INT64_MAX
                                  : av_rescale_q(output->recording_time, AV_TIME_BASE_Q, in->time_base);
        // Chapters that end before the output starts are dropped. The loop stops at the first
        // chapter that starts past the recording window, and later chapters are not examined.
        if (in->end < offset)
            continue;
        if (limit != INT64_MAX && in->start > limit + offset)
            break;

        auto *out = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!out)
            return AVERROR(ENOMEM);
        out->id = in->id;
        out->time_base = in->time_base;
        out->start = FFMAX(0, in->start - offset);
        // Start is clamped at 0 and end at the recording length, so the copied chapter fits the
        // output window.
        out->end = FFMIN(limit, in->end - offset);
        if (copy_metadata)
            av_dict_copy(&out->metadata, in->metadata, 0);
        os->chapters[os->nb_chapters++] = out;
    }
    return 0;
}

void check_output_overwrite(const char *file_name)
{
    const char *protocol = avio_find_protocol_name(file_name);
    const bool is_file = protocol && !strcmp(protocol, "file");
    // -y and -n together are rejected before anything is checked.
    if (overwrite_outputs && never_overwrite) {
        fprintf(stderr, "Error, both -y and -n supplied. Exiting.\n");
        exit_engine(1);
    }
    // Only local files are questioned; avio_check returns 0 when the file exists. A prompt appears
    // only on an interactive terminal and without -n; otherwise an existing file is fatal.
    if (!overwrite_outputs && is_file && avio_check(file_name, 0) == 0) {
        if (!terminal_interaction() || never_overwrite)
            fatal_error("File '%s' already exists. Exiting.\n", file_name);
        fprintf(stderr, "File '%s' already exists. Overwrite? [y/N] ", file_name);
        fflush(stderr);
        av_log(nullptr, AV_LOG_QUIET, "%s", "");
        // Default SIGINT handling is restored during the prompt so an interrupt ends the program;
        // the engine's handlers are installed again afterwards.
        if (engine_host().handles_signals)
            signal(SIGINT, SIG_DFL);
        if (!read_yes())
            fatal_error("Not overwriting - exiting\n");
        install_signal_handlers();
    }
    if (!is_file)
        return;
    for (int i = 0; i < input_file_count; i++) {
        const AVFormatContext *input = input_files[i]->context;
        if (input->iformat->flags & AVFMT_NOFILE)
            continue;
        // Names are compared as plain strings against every input that uses a file.
        if (!strcmp(file_name, input->url)) {
            av_log(nullptr, AV_LOG_FATAL, "Output %s same as Input #%d - exiting\n", file_name, i);
            av_log(nullptr, AV_LOG_WARNING, "FFmpeg cannot edit existing files in-place.\n");
            exit_engine(1);
        }
    }
}

int open_output_file(void *context, const char *name)
{
    auto *o = static_cast<FileOptions *>(context);
    std::string file_name = name;

    // Runs before o->duration is copied into the output record below.
    apply_stop_time(o);

    OutputFile *of = append_record(&output_files, &output_file_count);
    // stream_base is the global index of this file's first output stream; every per-file loop
    // starts there.
    of->stream_base = output_stream_count;
    of->recording_time = o->duration;
    of->start_time = o->seek_time;
    of->size_limit = o->size_limit;
    of->shortest = o->shortest;
    av_dict_copy(&of->options, o->group->format_options, 0);

    // "-" is written as the pipe protocol.
    if (file_name == "-")
        file_name = "pipe:";
    const char *filename = file_name.c_str();
    int ret = avformat_alloc_output_context2(&of->context, nullptr, o->format_name, filename);
    if (!of->context) {
        av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", filename,
               error_text(ret < 0 ? ret : AVERROR(ENOMEM)).c_str());
        exit_engine(1);
    }
    AVFormatContext *oc = of->context;
    // An unlimited recording time leaves the context's duration untouched.
    if (of->recording_time != INT64_MAX)
        oc->duration = of->recording_time;
    oc->interrupt_callback = interrupt_callback;
    if (o->bitexact)
        oc->flags |= AVFMT_FLAG_BITEXACT;

    // Unlabelled complex graph outputs go to the first output file.
    for (int i = 0; i < filter_graph_count; i++) {
        FilterGraph *graph = filter_graphs[i];
        for (int j = 0; j < graph->output_count; j++) {
            OutputFilter *output = graph->outputs[j];
            // Each unlabelled pending graph output is bound to this file and disables automatic
            // selection of its type here.
            if (!output->pending_link || output->pending_link->name)
                continue;
            switch (output->media_type) {
            case AVMEDIA_TYPE_VIDEO:
                o->video_disabled = 1;
                break;
            case AVMEDIA_TYPE_AUDIO:
                o->audio_disabled = 1;
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                o->subtitle_disabled = 1;
                break;
            default:
                break;
            }
            bind_graph_output(output, o, oc);
        }
    }

    // Automatic selection happens only when no -map was given; otherwise only the mapped streams
    // are created.
    if (!o->stream_map_count) {
        select_video_automatically(o, oc, filename);
        select_audio_automatically(o, oc, filename);
        select_subtitle_automatically(o, oc);
        select_data_automatically(o, oc, filename);
    } else {
        create_mapped_streams(o, oc);
    }

    add_attachments(o, oc);
    apply_flags_to_copied_streams(o, of, oc);

    // A file with no streams is fatal unless its format needs none.
    if (oc->nb_streams == 0 && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
        av_dump_format(oc, output_file_count - 1, oc->url, 1);
        av_log(nullptr, AV_LOG_ERROR, "Output file #%d does not contain any stream\n", output_file_count - 1);
        exit_engine(1);
    }

    // The encoder options of this file's streams are collected so that codec options used by none
    // of them can be reported.
    std::vector<AVDictionary *> used;
    for (int i = of->stream_base; i < output_stream_count; i++)
        used.push_back(output_streams[i]->encoder_options);
    check_unused_codec_options(o->group->codec_options, used.data(), static_cast<int>(used.size()), true,
                               output_file_count - 1, filename);

    create_simple_graphs(of);

    // Formats that need a number in the name fail when the name has no number pattern.
    if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(oc->url)) {
        av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", oc->url, error_text(AVERROR(EINVAL)).c_str());
        exit_engine(1);
    }
    if (!(oc->oformat->flags & AVFMT_NOSTREAMS) && !input_stream_possible) {
        av_log(nullptr, AV_LOG_ERROR, "No input streams but output needs an input stream\n");
        exit_engine(1);
    }

    // Formats that do their own I/O are not opened here. A single image2 name without a number
    // pattern is still checked for overwriting.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        check_output_overwrite(filename);
        ret = avio_open2(&oc->pb, filename, AVIO_FLAG_WRITE, &oc->interrupt_callback, &of->options);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", filename, error_text(ret).c_str());
            exit_engine(1);
        }
    } else if (!strcmp(oc->oformat->name, "image2") && !av_filename_number_test(filename)) {
        check_output_overwrite(filename);
    }

    if (o->mux_preload != 0)
        av_dict_set_int(&of->options, "preload", static_cast<int64_t>(o->mux_preload * AV_TIME_BASE), 0);
    oc->max_delay = static_cast<int>(o->mux_max_delay * AV_TIME_BASE);

    for (int i = 0; i < o->metadata_maps.count; i++) {
        const SpecifierOption &map = o->metadata_maps.items[i];
        char *rest = nullptr;
        const long index = strtol(map.value.text, &rest, 0);
        if (index >= input_file_count)
            fatal_error("Invalid input file index %d while processing metadata maps\n",
                        static_cast<int>(index));
        copy_metadata_map(map.specifier, *rest ? rest + 1 : rest, oc,
                          index >= 0 ? input_files[index]->context : nullptr, o);
    }

    // Chapters must exist before -metadata can address them with a 'c' specifier.
    map_chapters(o, of);
    copy_automatic_metadata(o, of, oc);
    // Programs are created before -metadata so that 'p' specifiers can reach them.
    create_programs(o, oc);
    apply_metadata_options(o, of, oc);
    return 0;
}
